#include "AddressBookWriter.h"

#include <sqlite3.h>

#include <memory>

#include "PrivateFile.h"

namespace tollmeter {

namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

Db open(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    PrivateFile::createIfAbsent(path);
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        error = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
        return nullptr;
    }
    sqlite3_busy_timeout(raw, 5000);
    char* message = nullptr;
    if (sqlite3_exec(raw,
                     "CREATE TABLE IF NOT EXISTS ABPerson (ROWID INTEGER PRIMARY KEY "
                     "AUTOINCREMENT, First TEXT, Last TEXT, Organization TEXT);"
                     "CREATE TABLE IF NOT EXISTS ABMultiValue (UID INTEGER PRIMARY KEY, "
                     "record_id INTEGER, property INTEGER, identifier INTEGER, label INTEGER, "
                     "value TEXT);",
                     nullptr, nullptr, &message) != SQLITE_OK) {
        error = message != nullptr ? message : "cannot create the address book";
        sqlite3_free(message);
        return nullptr;
    }
    return db;
}

void bindOptional(sqlite3_stmt* stmt, int index, const std::optional<std::string>& text) {
    if (text) {
        sqlite3_bind_text(stmt, index, text->c_str(), -1, SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(stmt, index);
    }
}

}  // namespace

bool AddressBookWriter::create(const std::filesystem::path& path, std::string& error) {
    return open(path, error) != nullptr;
}

std::optional<std::int32_t> AddressBookWriter::add(const std::filesystem::path& path,
                                                   const Contact& contact, std::string& error) {
    Db db = open(path, error);
    if (!db) {
        return std::nullopt;
    }
    sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db.get(), "INSERT INTO ABPerson (First, Last, Organization) VALUES (?,?,?)",
                       -1, &raw, nullptr);
    Stmt person(raw);
    if (!person) {
        error = sqlite3_errmsg(db.get());
        return std::nullopt;
    }
    bindOptional(raw, 1, contact.firstName);
    bindOptional(raw, 2, contact.lastName);
    bindOptional(raw, 3, contact.organization);
    if (sqlite3_step(raw) != SQLITE_DONE) {
        error = sqlite3_errmsg(db.get());
        return std::nullopt;
    }
    const auto id = static_cast<std::int32_t>(sqlite3_last_insert_rowid(db.get()));
    sqlite3_prepare_v2(db.get(),
                       "INSERT INTO ABMultiValue (record_id, property, identifier, value) VALUES "
                       "(?, 3, ?, ?)",
                       -1, &raw, nullptr);
    Stmt phone(raw);
    if (!phone) {
        error = sqlite3_errmsg(db.get());
        return std::nullopt;
    }
    int identifier = 0;
    for (const std::string& number : contact.phoneNumbers) {
        sqlite3_bind_int(raw, 1, id);
        sqlite3_bind_int(raw, 2, identifier++);
        sqlite3_bind_text(raw, 3, number.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(raw) != SQLITE_DONE) {
            error = sqlite3_errmsg(db.get());
            return std::nullopt;
        }
        sqlite3_reset(raw);
    }
    if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db.get());
        return std::nullopt;
    }
    return id;
}

}  // namespace tollmeter
