#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CallRecord.h"
#include "engine/ExclusionMatcher.h"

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
    const CallParty& party(std::string_view number, CallerInfo& info,
                           std::int32_t unknownRecordID) {
        return info.party ? *info.party : makeParty(number, info, unknownRecordID);
    }

private:
    struct Entry {
        std::string number;
        CallerInfo info;
    };
    // A slot of the open-addressing index: the number's hash and its entry,
    // null while the slot is free.
    struct Slot {
        std::size_t hash = 0;
        Entry* entry = nullptr;
    };

    // Looked up for every row of a count: an index of its own (a power of
    // two of slots, probed one after another, at most half of them taken)
    // costs a hash and, mostly, one comparison, where a node map also
    // divides and follows pointers. The entries live in a deque, so that the
    // references handed out stay valid while the index grows.
    Slot* findSlot(std::string_view number, std::size_t hash);
    const CallParty& makeParty(std::string_view number, CallerInfo& info,
                               std::int32_t unknownRecordID);
    void grow();

    AddressBook* m_book = nullptr;
    std::deque<Entry> m_entries;
    std::vector<Slot> m_slots = std::vector<Slot>(64);
};

}  // namespace tollmeter
