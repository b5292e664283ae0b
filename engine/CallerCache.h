#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "CallRecord.h"
#include "ExclusionMatcher.h"

namespace tollmeter {

class AddressBook;
struct ABRecord;

// What one count knows about the number of a call, worked out the first time
// the number appears: its contact, its caller Person and its exclusion plan.
struct CallerInfo {
    const ABRecord* record = nullptr;  // null: not in the address book
    std::optional<std::string> name;   // contact name; nullopt drops a contact's calls
    std::shared_ptr<const CallParty> party;
    std::optional<ExclusionMatcher::EntryPlan> plan;
    // In a grouping: the index of the first person the caller equals, −1
    // while that is not known; and the person the number was last added to.
    std::int64_t groupIndex = -1;
    std::int64_t addedTo = -1;
};

// The per-number memo of one count.
class CallerCache {
public:
    // The process's address book is read on the first lookup, so a count
    // that looks nobody up never reads it.
    CallerCache() = default;

    // The number's entry, looked up in the address book on first sight.
    CallerInfo& lookup(std::string_view number);

    // The caller's Person for the totals and the badge: the contact name with
    // the contact's record identifier, or the number as name with identifier
    // `unknownRecordID`.
    const CallParty& party(std::string_view number, CallerInfo& info, std::int32_t unknownRecordID);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    AddressBook* m_book = nullptr;
    std::unordered_map<std::string, CallerInfo, Hash, std::equal_to<>> m_entries;
};

}  // namespace tollmeter
