#include "platform/CallHistoryStore.h"

#include <cerrno>
#include <cstring>

#include "platform/DevicePaths.h"
#include "platform/DeviceRoot.h"
#include "platform/OwnFile.h"
#include "platform/PrivateFile.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"
#include "platform/SystemVersion.h"

namespace tollmeter {

namespace {

bool openHistory(SqliteDatabase& db, const std::filesystem::path& path, SqliteDatabase::Mode mode,
                 std::string& error) {
    if (!db.open(path, mode)) {
        error = db.errorMessage();
        return false;
    }
    return true;
}

}  // namespace

// Version 4.0 itself already belongs to the later path.
std::string_view CallHistoryStore::devicePathFor(std::string_view version) {
    return SystemVersion::leadingNumber(version) < 4.0f ? DevicePaths::kCallHistoryBefore4
                                                        : DevicePaths::kCallHistoryFrom4;
}

std::filesystem::path CallHistoryStore::pathFor(std::string_view version) {
    return DeviceRoot::resolve(devicePathFor(version));
}

// The two encodings do not mix: LegacyCallHistoryReader takes only 5 as outgoing below 7.0, but
// anything except 0 as outgoing from 7.0 on, so an incoming 4 in a 7.0 history would read as
// outgoing.
std::int64_t CallHistoryStore::rawFlags(std::string_view version, bool outgoing) {
    if (SystemVersion::leadingNumber(version) < 7.0f) {
        return outgoing ? 5 : 4;
    }
    return outgoing ? 1 : 0;
}

bool CallHistoryStore::create(const std::filesystem::path& path, std::string_view version,
                              std::string& error) {
    if (!PrivateFile::createFolders(path.parent_path())) {
        error =
            "cannot create the folder " + path.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    SqliteDatabase db;
    if (!openHistory(db, path, SqliteDatabase::Mode::ReadWriteCreate, error)) {
        return false;
    }
    const bool faceTime = SystemVersion::leadingNumber(version) >= 7.0f;
    std::string sql =
        "CREATE TABLE IF NOT EXISTS call (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, "
        "date INTEGER, duration INTEGER, flags INTEGER, id INTEGER";
    sql += faceTime ? ", face_time_data BLOB)" : ")";
    if (!db.exec(sql.c_str())) {
        error = db.errorMessage();
        return false;
    }
    return true;
}

namespace {

// Inserts `call` through the open connection; its ROWID, or nullopt with
// `error` set.
std::optional<std::int64_t> insertCall(SqliteDatabase& db, const CallHistoryStore::Call& call,
                                       std::string& error) {
    // face_time_data exists from 7.0 on; ask the table rather than the version.
    bool hasFaceTime = false;
    {
        SqliteStatement info(db.get(), "PRAGMA table_info(call)");
        const bool read = info.forEachRow(
            [&] { hasFaceTime = hasFaceTime || info.columnText(1) == "face_time_data"; });
        if (!read) {
            error = info.errorMessage();
            return std::nullopt;
        }
    }
    const char* sql =
        hasFaceTime
            ? "INSERT INTO call (address, date, duration, flags, id, face_time_data) "
              "VALUES (?, ?, ?, ?, ?, ?)"
            : "INSERT INTO call (address, date, duration, flags, id) VALUES (?, ?, ?, ?, ?)";
    SqliteStatement insert(db.get(), sql);
    if (!insert.prepared()) {
        error = db.errorMessage();
        return std::nullopt;
    }
    if (call.address) {
        insert.bindText(1, *call.address);
    } else {
        insert.bindNull(1);
    }
    insert.bindInt64(2, call.date);
    if (call.duration) {
        insert.bindInt64(3, *call.duration);
    } else {
        insert.bindNull(3);
    }
    insert.bindInt64(4, call.flags);
    insert.bindInt64(5, call.id);
    if (hasFaceTime) {
        if (call.faceTime) {
            static const unsigned char kFaceTimeData[] = {1};
            sqlite3_bind_blob(insert.get(), 6, kFaceTimeData, 1, SQLITE_STATIC);
        } else {
            insert.bindNull(6);
        }
    }
    if (!insert.run()) {
        error = insert.errorMessage();
        return std::nullopt;
    }
    return sqlite3_last_insert_rowid(db.get());
}

bool openExisting(SqliteDatabase& db, const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        const std::string problem = ec ? OwnFile::accessProblem(path) : std::string();
        error = problem.empty() ? "no call history at " + path.string()
                                : "cannot read the call history " + path.string() + ": " + problem;
        return false;
    }
    return openHistory(db, path, SqliteDatabase::Mode::ReadWrite, error);
}

}  // namespace

std::optional<std::int64_t> CallHistoryStore::append(const std::filesystem::path& path,
                                                     const Call& call, std::string& error) {
    SqliteDatabase db;
    if (!openExisting(db, path, error)) {
        return std::nullopt;
    }
    return insertCall(db, call, error);
}

std::optional<CallHistoryStore::Recorded> CallHistoryStore::record(
    const std::filesystem::path& path, Call call, std::string& error) {
    SqliteDatabase db;
    if (!openExisting(db, path, error)) {
        return std::nullopt;
    }
    // IMMEDIATE takes the write lock before the id is read: no other writer
    // can insert between the read and the insert.
    if (!db.exec("BEGIN IMMEDIATE")) {
        error = db.errorMessage();
        return std::nullopt;
    }
    const std::optional<std::int64_t> id = nextCallId(db.get(), error);
    if (!id) {
        return std::nullopt;
    }
    call.id = *id;
    const std::optional<std::int64_t> rowid = insertCall(db, call, error);
    if (!rowid) {
        return std::nullopt;
    }
    if (!db.exec("COMMIT")) {
        error = db.errorMessage();
        return std::nullopt;
    }
    return Recorded{*rowid, *id};
}

std::optional<std::int64_t> CallHistoryStore::nextCallId(sqlite3* db, std::string& error) {
    // Past the largest ROWID ever used too, so that ids keep increasing after
    // the history was pruned (the phone's table counts its rows with
    // AUTOINCREMENT; a history without that has no sqlite_sequence).
    SqliteStatement query(
        db,
        "SELECT MAX(COALESCE((SELECT MAX(id) FROM call), 0), "
        "COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'call'), 0)) + 1");
    if (!query.prepared()) {
        query = SqliteStatement(db, "SELECT COALESCE(MAX(id), 0) + 1 FROM call");
    }
    std::int64_t next = 1;
    if (!query.forEachRow([&] { next = query.columnInt64(0); })) {
        error = query.errorMessage();
        return std::nullopt;
    }
    return next;
}

}  // namespace tollmeter
