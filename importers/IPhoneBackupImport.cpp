#include "importers/IPhoneBackupImport.h"

#include <memory>
#include <set>
#include <vector>

#include "importers/BackupFileCopy.h"
#include "importers/CallFieldCheck.h"
#include "importers/CoreDataCallReader.h"
#include "importers/IPhoneBackup.h"
#include "importers/LegacyCallHistoryReader.h"
#include "importers/SqliteSource.h"
#include "platform/AddressBook.h"
#include "platform/AddressBookBulkWriter.h"
#include "platform/ContactIdentity.h"
#include "platform/PhoneNumberText.h"
#include "platform/SqliteDatabase.h"

namespace tollmeter::importers {

namespace {

std::optional<std::string> named(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view trimmed = CallFieldCheck::trimmed(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

// A private copy of the backup's `found` copy of `relativePath`, with the
// log the backup holds beside it (a separate file of the phone, "...-wal").
bool copyOf(const IPhoneBackup& backup, std::string_view domain, std::string_view relativePath,
            const std::filesystem::path& found, BackupFileCopy& copy, std::string& error) {
    const std::optional<std::filesystem::path> wal =
        backup.find(domain, std::string(relativePath) + "-wal", error);
    if (!error.empty()) {
        return false;
    }
    return copy.make(found, wal, error);
}

}  // namespace

IPhoneBackupImport::Result IPhoneBackupImport::run(const std::filesystem::path& folder,
                                                   const std::filesystem::path& historyPath,
                                                   std::string_view deviceVersion,
                                                   const std::filesystem::path& addressBookPath) {
    Result result;
    std::string error;
    std::optional<IPhoneBackup> backup = IPhoneBackup::open(folder, error);
    if (!backup) {
        result.error = error;
        return result;
    }
    result.folder = backup->folder().string();
    result.version = backup->productVersion();
    if (backup->encrypted()) {
        result.error = IPhoneBackup::encryptedMessage(backup->folder());
        return result;
    }

    // The history: the Core Data store of iOS 8 on, else the old database.
    std::optional<std::filesystem::path> history =
        backup->find(IPhoneBackup::kHomeDomain, IPhoneBackup::kCallHistoryStore, error);
    bool coreData = history.has_value();
    std::string_view historyDomain = IPhoneBackup::kHomeDomain;
    // Before iOS 8 the history is call_history.db, kept in WirelessDomain
    // (and by some in HomeDomain).
    for (const std::string_view domain :
         {IPhoneBackup::kWirelessDomain, IPhoneBackup::kHomeDomain}) {
        if (history || !error.empty()) {
            break;
        }
        history = backup->find(domain, IPhoneBackup::kCallHistoryBefore8, error);
        historyDomain = domain;
    }
    if (!error.empty()) {
        result.error = error;
        return result;
    }
    if (!history) {
        result.error = "the backup holds no call history (neither " +
                       std::string(IPhoneBackup::kCallHistoryStore) + " nor " +
                       std::string(IPhoneBackup::kCallHistoryBefore8) + ")";
        return result;
    }
    result.historyFile = coreData ? "CallHistory.storedata" : "call_history.db";
    BackupFileCopy historyCopy;
    if (!copyOf(*backup, historyDomain,
                coreData ? IPhoneBackup::kCallHistoryStore : IPhoneBackup::kCallHistoryBefore8,
                *history, historyCopy, error)) {
        result.error = "the backup's " + result.historyFile + ": " + error;
        return result;
    }

    // The contacts, read whole first (an address book is small).
    std::vector<AddressBookWriter::Contact> contacts;
    const std::optional<std::filesystem::path> book =
        backup->find(IPhoneBackup::kHomeDomain, IPhoneBackup::kAddressBook, error);
    if (!error.empty()) {
        result.error = error;
        return result;
    }
    BackupFileCopy bookCopy;
    if (book && !copyOf(*backup, IPhoneBackup::kHomeDomain, IPhoneBackup::kAddressBook, *book,
                        bookCopy, error)) {
        result.error = "the backup's AddressBook.sqlitedb: " + error;
        return result;
    }
    if (book) {
        result.hasAddressBook = true;
        SqliteDatabase db;
        std::vector<std::string> people;
        std::vector<std::string> values;
        if (!db.open(bookCopy.path(), SqliteDatabase::Mode::Reading) ||
            !SqliteSource::columns(db.get(), "ABPerson", people, error) ||
            !SqliteSource::columns(db.get(), "ABMultiValue", values, error)) {
            result.error =
                "the backup's AddressBook.sqlitedb: " + (db.isOpen() ? error : db.errorMessage());
            return result;
        }
        if (people.empty() || values.empty()) {
            result.error = "the backup's AddressBook.sqlitedb has no table " +
                           std::string(people.empty() ? "ABPerson" : "ABMultiValue");
            return result;
        }
        db.close();
        const std::string region = AddressBook::deviceRegion();
        const std::unique_ptr<AddressBook> theirs = AddressBook::load(bookCopy.path(), region);
        const std::unique_ptr<AddressBook> ours = AddressBook::load(addressBookPath, region);
        std::set<std::string> known;
        for (const ABRecord& person : ours->allPeople()) {
            known.insert(ContactIdentity::of(person.firstName, person.lastName, person.organization,
                                             person.phoneNumbers));
        }
        for (const ABRecord& person : theirs->allPeople()) {
            AddressBookWriter::Contact contact;
            contact.firstName = named(person.firstName);
            contact.lastName = named(person.lastName);
            contact.organization = named(person.organization);
            for (const std::string& number : person.phoneNumbers) {
                if (std::optional<std::string> plausible = PhoneNumberText::plausible(number)) {
                    contact.phoneNumbers.push_back(std::move(*plausible));
                }
            }
            if ((!contact.firstName && !contact.lastName && !contact.organization) ||
                contact.phoneNumbers.empty()) {
                ++result.contactsUnusable;
            } else if (!known
                            .insert(ContactIdentity::of(contact.firstName, contact.lastName,
                                                        contact.organization, contact.phoneNumbers))
                            .second) {
                ++result.contactsPresent;
            } else {
                contacts.push_back(std::move(contact));
            }
        }
    }

    HistoryImport import;
    if (!import.open(historyPath, deviceVersion, error)) {
        result.error = "cannot write the call history: " + error;
        return result;
    }
    SqliteDatabase store;
    if (!store.open(historyCopy.path(), SqliteDatabase::Mode::Reading)) {
        result.error = "the backup's " + result.historyFile + ": " + store.errorMessage();
        return result;
    }
    std::string readError;
    if (coreData) {
        const CoreDataCallReader::Outcome read = CoreDataCallReader::read(store.get(), import);
        readError = read.ok ? "" : read.error;
    } else {
        const LegacyCallHistoryReader::Outcome read =
            LegacyCallHistoryReader::read(store.get(), result.version, import);
        readError = read.ok ? "" : read.error;
    }
    if (!readError.empty()) {
        result.error = import.writeError().empty()
                           ? "the backup's " + result.historyFile + ": " + readError
                           : "cannot write the call history: " + import.writeError();
        return result;
    }

    const HistoryImport::Summary& calls = import.summary();
    if (calls.added + calls.alreadyThere == 0 && calls.unreadable > 0) {
        result.calls = calls;
        result.error = "no call of the backup's " + result.historyFile +
                       " could be read; nothing was imported";
        return result;
    }

    AddressBookBulkWriter contactWriter;
    if (!contacts.empty()) {
        if (!contactWriter.open(addressBookPath, error)) {
            result.error = "cannot write the address book: " + error;
            return result;
        }
        for (const AddressBookWriter::Contact& contact : contacts) {
            if (!contactWriter.add(contact, error)) {
                result.error = "cannot write the address book: " + error;
                return result;
            }
        }
    }
    if (!import.commit(error)) {
        result.error = "cannot write the call history: " + error;
        return result;
    }
    if (!contacts.empty() && !contactWriter.commit(error)) {
        result.error = "the calls were imported, but the contacts cannot be written: " + error;
        result.calls = import.summary();
        return result;
    }
    result.calls = import.summary();
    result.contactsAdded = contacts.size();
    result.ok = true;
    return result;
}

}  // namespace tollmeter::importers
