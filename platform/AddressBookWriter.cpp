#include "platform/AddressBookWriter.h"

#include <cerrno>
#include <cstring>

#include "platform/PrivateFile.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter {

namespace {

bool open(SqliteDatabase& db, const std::filesystem::path& path, std::string& error) {
    if (!PrivateFile::createFolders(path.parent_path())) {
        error =
            "cannot create the folder " + path.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    if (!db.open(path, SqliteDatabase::Mode::ReadWriteCreate)) {
        error = db.errorMessage();
        return false;
    }
    if (!db.exec("CREATE TABLE IF NOT EXISTS ABPerson (ROWID INTEGER PRIMARY KEY "
                 "AUTOINCREMENT, First TEXT, Last TEXT, Organization TEXT);"
                 "CREATE TABLE IF NOT EXISTS ABMultiValue (UID INTEGER PRIMARY KEY, "
                 "record_id INTEGER, property INTEGER, identifier INTEGER, label INTEGER, "
                 "value TEXT);")) {
        error = db.errorMessage();
        return false;
    }
    return true;
}

// A missing field is stored as NULL, which AddressBook::load reads back as nullopt.
void bindOptional(SqliteStatement& statement, int index, const std::optional<std::string>& text) {
    if (text) {
        statement.bindText(index, *text);
    } else {
        statement.bindNull(index);
    }
}

}  // namespace

bool AddressBookWriter::create(const std::filesystem::path& path, std::string& error) {
    SqliteDatabase db;
    return open(db, path, error);
}

std::optional<std::int32_t> AddressBookWriter::add(const std::filesystem::path& path,
                                                   const Contact& contact, std::string& error) {
    SqliteDatabase db;
    if (!open(db, path, error)) {
        return std::nullopt;
    }
    db.exec("BEGIN IMMEDIATE");
    SqliteStatement person(db.get(),
                           "INSERT INTO ABPerson (First, Last, Organization) VALUES (?,?,?)");
    if (!person.prepared()) {
        error = db.errorMessage();
        return std::nullopt;
    }
    bindOptional(person, 1, contact.firstName);
    bindOptional(person, 2, contact.lastName);
    bindOptional(person, 3, contact.organization);
    if (!person.run()) {
        error = person.errorMessage();
        return std::nullopt;
    }
    const auto id = static_cast<std::int32_t>(sqlite3_last_insert_rowid(db.get()));
    SqliteStatement phone(db.get(),
                          "INSERT INTO ABMultiValue (record_id, property, identifier, value) "
                          "VALUES (?, 3, ?, ?)");
    if (!phone.prepared()) {
        error = db.errorMessage();
        return std::nullopt;
    }
    int identifier = 0;
    for (const std::string& number : contact.phoneNumbers) {
        phone.bindInt64(1, id);
        phone.bindInt64(2, identifier++);
        phone.bindText(3, number);
        if (!phone.run()) {
            error = phone.errorMessage();
            return std::nullopt;
        }
    }
    if (!db.exec("COMMIT")) {
        error = db.errorMessage();
        return std::nullopt;
    }
    return id;
}

}  // namespace tollmeter
