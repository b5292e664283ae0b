#include "engine/CallStoreSchema.h"

#include "engine/HistoryMark.h"
#include "platform/SqliteDatabase.h"

namespace tollmeter {

bool CallStoreSchema::createStore(const std::filesystem::path& path, std::string& error) {
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::Mode::ReadWriteCreate)) {
        error = "cannot create " + path.string();
        return false;
    }
    char* message = nullptr;
    if (sqlite3_exec(db.get(), kCreateSql, nullptr, nullptr, &message) != SQLITE_OK ||
        sqlite3_exec(db.get(), HistoryMark::kCreateSql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message != nullptr ? message : "cannot create table call";
        sqlite3_free(message);
        return false;
    }
    return true;
}

}  // namespace tollmeter
