#include "CallHistoryStore.h"

#include <sqlite3.h>

#include <memory>

#include "DevicePaths.h"
#include "DeviceRoot.h"
#include "PrivateFile.h"
#include "SystemVersion.h"

namespace tollmeter {

namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

std::unique_ptr<sqlite3, DbCloser> openHistory(const std::filesystem::path& path,
                                               std::string& error) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    if (rc != SQLITE_OK) {
        error = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
        return nullptr;
    }
    sqlite3_busy_timeout(raw, 5000);
    return db;
}

}  // namespace

std::string_view CallHistoryStore::devicePathFor(std::string_view version) {
    return SystemVersion::leadingNumber(version) < 4.0f ? DevicePaths::kCallHistoryBefore4
                                                        : DevicePaths::kCallHistoryFrom4;
}

std::filesystem::path CallHistoryStore::pathFor(std::string_view version) {
    return DeviceRoot::resolve(devicePathFor(version));
}

std::int64_t CallHistoryStore::rawFlags(std::string_view version, bool outgoing) {
    if (SystemVersion::leadingNumber(version) < 7.0f) {
        return outgoing ? 5 : 4;
    }
    return outgoing ? 1 : 0;
}

bool CallHistoryStore::create(const std::filesystem::path& path, std::string_view version,
                              std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    PrivateFile::createIfAbsent(path);
    auto db = openHistory(path, error);
    if (!db) {
        return false;
    }
    const bool faceTime = SystemVersion::leadingNumber(version) >= 7.0f;
    std::string sql =
        "CREATE TABLE IF NOT EXISTS call (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, "
        "date INTEGER, duration INTEGER, flags INTEGER, id INTEGER";
    sql += faceTime ? ", face_time_data BLOB)" : ")";
    char* message = nullptr;
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = message != nullptr ? message : "cannot create table call";
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::optional<std::int64_t> CallHistoryStore::append(const std::filesystem::path& path,
                                                     const Call& call, std::string& error) {
    if (!std::filesystem::exists(path)) {
        error = "no call history at " + path.string();
        return std::nullopt;
    }
    auto db = openHistory(path, error);
    if (!db) {
        return std::nullopt;
    }
    // face_time_data exists from 7.0 on; ask the table rather than the version.
    bool hasFaceTime = false;
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db.get(), "PRAGMA table_info(call)", -1, &raw, nullptr) ==
            SQLITE_OK) {
            std::unique_ptr<sqlite3_stmt, StmtFinalizer> info(raw);
            while (sqlite3_step(raw) == SQLITE_ROW) {
                const auto* name = sqlite3_column_text(raw, 1);
                if (name != nullptr &&
                    std::string_view(reinterpret_cast<const char*>(name)) == "face_time_data") {
                    hasFaceTime = true;
                }
            }
        }
    }
    const char* sql =
        hasFaceTime
            ? "INSERT INTO call (address, date, duration, flags, id, face_time_data) "
              "VALUES (?, ?, ?, ?, ?, ?)"
            : "INSERT INTO call (address, date, duration, flags, id) VALUES (?, ?, ?, ?, ?)";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db.get());
        return std::nullopt;
    }
    std::unique_ptr<sqlite3_stmt, StmtFinalizer> insert(raw);
    if (call.address) {
        sqlite3_bind_text(raw, 1, call.address->c_str(), -1, SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(raw, 1);
    }
    sqlite3_bind_int64(raw, 2, call.date);
    if (call.duration) {
        sqlite3_bind_int64(raw, 3, *call.duration);
    } else {
        sqlite3_bind_null(raw, 3);
    }
    sqlite3_bind_int64(raw, 4, call.flags);
    sqlite3_bind_int64(raw, 5, call.id);
    if (hasFaceTime) {
        if (call.faceTime) {
            static const unsigned char kFaceTimeData[] = {1};
            sqlite3_bind_blob(raw, 6, kFaceTimeData, 1, SQLITE_STATIC);
        } else {
            sqlite3_bind_null(raw, 6);
        }
    }
    if (sqlite3_step(raw) != SQLITE_DONE) {
        error = sqlite3_errmsg(db.get());
        return std::nullopt;
    }
    return sqlite3_last_insert_rowid(db.get());
}

}  // namespace tollmeter
