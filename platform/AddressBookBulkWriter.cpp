#include "platform/AddressBookBulkWriter.h"

namespace tollmeter {

namespace {

void bindOptional(SqliteStatement& statement, int index, const std::optional<std::string>& text) {
    if (text) {
        statement.bindText(index, *text);
    } else {
        sqlite3_bind_null(statement.get(), index);
    }
}

}  // namespace

bool AddressBookBulkWriter::open(const std::filesystem::path& path, std::string& error) {
    if (!AddressBookWriter::create(path, error)) {
        return false;
    }
    if (!m_db.open(path, SqliteDatabase::Mode::ReadWriteCreate)) {
        error = "cannot open " + path.string();
        return false;
    }
    if (!m_db.exec("BEGIN IMMEDIATE")) {
        error = sqlite3_errmsg(m_db.get());
        return false;
    }
    m_person = SqliteStatement(m_db.get(),
                               "INSERT INTO ABPerson (First, Last, Organization) VALUES (?, ?, ?)");
    m_phone = SqliteStatement(m_db.get(),
                              "INSERT INTO ABMultiValue (record_id, property, identifier, value) "
                              "VALUES (?, ?, ?, ?)");
    if (!m_person.prepared() || !m_phone.prepared()) {
        error = sqlite3_errmsg(m_db.get());
        return false;
    }
    return true;
}

std::optional<std::int64_t> AddressBookBulkWriter::add(const AddressBookWriter::Contact& contact,
                                                       std::string& error) {
    bindOptional(m_person, 1, contact.firstName);
    bindOptional(m_person, 2, contact.lastName);
    bindOptional(m_person, 3, contact.organization);
    if (!m_person.run()) {
        error = m_person.errorMessage();
        return std::nullopt;
    }
    const std::int64_t id = sqlite3_last_insert_rowid(m_db.get());
    std::int64_t identifier = 0;
    for (const std::string& number : contact.phoneNumbers) {
        m_phone.bindInt64(1, id);
        m_phone.bindInt64(2, AddressBookWriter::kPhoneProperty);
        m_phone.bindInt64(3, identifier++);
        m_phone.bindText(4, number);
        if (!m_phone.run()) {
            error = m_phone.errorMessage();
            return std::nullopt;
        }
    }
    return id;
}

bool AddressBookBulkWriter::commit(std::string& error) {
    m_person = SqliteStatement();
    m_phone = SqliteStatement();
    if (!m_db.exec("COMMIT")) {
        error = sqlite3_errmsg(m_db.get());
        return false;
    }
    m_db.close();
    return true;
}

bool AddressBookBulkWriter::addAll(const std::filesystem::path& path,
                                   const std::vector<AddressBookWriter::Contact>& contacts,
                                   std::string& error) {
    AddressBookBulkWriter writer;
    if (!writer.open(path, error)) {
        return false;
    }
    for (const AddressBookWriter::Contact& contact : contacts) {
        if (!writer.add(contact, error)) {
            return false;
        }
    }
    return writer.commit(error);
}

}  // namespace tollmeter
