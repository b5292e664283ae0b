#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/AddressBookWriter.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter {

// Adds many contacts to the address book in one transaction, into the tables
// that AddressBookWriter creates. Nothing is visible to readers before
// commit(); a writer destroyed without commit() adds nothing.
class AddressBookBulkWriter {
public:
    // Creates the book's tables when they are missing and starts the
    // transaction. False with `error` set when it cannot.
    bool open(const std::filesystem::path& path, std::string& error);

    // The new contact's record identifier, or nullopt with `error` set.
    std::optional<std::int64_t> add(const AddressBookWriter::Contact& contact, std::string& error);

    bool commit(std::string& error);

    // Adds every contact of `contacts` in one transaction: open(), add() and
    // commit(). False with `error` set, and nothing added, when one fails.
    static bool addAll(const std::filesystem::path& path,
                       const std::vector<AddressBookWriter::Contact>& contacts, std::string& error);

private:
    SqliteDatabase m_db;
    SqliteStatement m_person;
    SqliteStatement m_phone;
};

}  // namespace tollmeter
