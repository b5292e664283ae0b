// Fuzz target: the readers of other programs' SQLite files (an iPhone
// backup's CallHistory.storedata and call_history.db, GNOME Calls'
// records.db) on any bytes taken as a database.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "importers/CoreDataCallReader.h"
#include "importers/GnomeCallsReader.h"
#include "importers/LegacyCallHistoryReader.h"
#include "tests/fuzz/FuzzSink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    // A damaged file may claim anything about itself: keep SQLite defensive.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 24);
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(size == 0 ? 1 : size));
    if (copy == nullptr) {
        sqlite3_close(db);
        return 0;
    }
    std::memcpy(copy, data, size);
    if (sqlite3_deserialize(
            db, "main", copy, static_cast<sqlite3_int64>(size), static_cast<sqlite3_int64>(size),
            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) == SQLITE_OK) {
        tollmeter::fuzz::FuzzSink sink;
        tollmeter::importers::CoreDataCallReader::read(db, sink);
        tollmeter::importers::LegacyCallHistoryReader::read(db, "", sink);
        tollmeter::importers::LegacyCallHistoryReader::read(db, "6.1", sink);
        tollmeter::importers::GnomeCallsReader::read(db);
    }
    sqlite3_close(db);
    return 0;
}
