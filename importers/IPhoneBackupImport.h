#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "importers/HistoryImport.h"

namespace tollmeter::importers {

// The import of an iPhone backup into the device: its call history
// (CallHistory.storedata from iOS 8 on, call_history.db before) into the
// system call history, and its address book (AddressBook.sqlitedb, the same
// schema as the device's) into the device's address book. Contacts are
// taken as the vCard import takes them: those without a name or
// organisation, or without a plausible phone number, are skipped, and so
// are those the address book already holds (ContactIdentity). The calls
// and the contacts are each written in one transaction, and the contacts
// are committed only after the calls were: a failure anywhere before
// leaves both as they were.
class IPhoneBackupImport {
public:
    struct Result {
        bool ok = false;
        std::string error;        // one line, when !ok
        std::string folder;       // of the backup, once found
        std::string version;      // the backup's iOS version; may be empty
        std::string historyFile;  // "CallHistory.storedata" or "call_history.db"
        HistoryImport::Summary calls;
        bool hasAddressBook = false;
        std::size_t contactsAdded = 0;
        std::size_t contactsPresent = 0;   // already in the device's book
        std::size_t contactsUnusable = 0;  // no name or no plausible number
    };

    static Result run(const std::filesystem::path& folder, const std::filesystem::path& historyPath,
                      std::string_view deviceVersion, const std::filesystem::path& addressBookPath);
};

}  // namespace tollmeter::importers
