/*
 * Remembers, per phone number, the address book match and the caller built from it, so that a
 * number's further calls cost one hash lookup. lookup() makes the entry, also for a number without
 * a contact, and party() completes it on the first request.
 */
#include "CallerCache.h"

#include "AddressBook.h"
#include "CallHelper.h"

namespace tollmeter {

CallerInfo& CallerCache::lookup(std::string_view number) {
    auto found = m_entries.find(number);
    if (found != m_entries.end()) {
        return found->second;
    }
    CallerInfo info;
    if (m_book == nullptr) {
        m_book = &CallHelper::initAddressBook();
    }
    info.record = m_book->findPersonMatchingPhoneNumber(number);
    if (info.record != nullptr) {
        info.name = CallHelper::contactName(*info.record, true);
    }
    // The reference outlives later insertions: a rehash of an unordered_map moves no elements.
    return m_entries.emplace(std::string(number), std::move(info)).first->second;
}

const CallParty& CallerCache::party(std::string_view number, CallerInfo& info,
                                    std::int32_t unknownRecordID) {
    // The first request fixes the party; a later one with another `unknownRecordID` gets the same
    // object.
    if (!info.party) {
        auto party = std::make_shared<CallParty>();
        party->number = std::string(number);
        if (info.record != nullptr) {
            party->person.setName(info.name.value_or(std::string()));
            party->person.setRecordID(info.record->recordID);
        } else {
            party->person.setName(std::string(number));
            party->person.setRecordID(unknownRecordID);
        }
        party->person.addNumber(number);
        info.party = std::move(party);
    }
    return *info.party;
}

}  // namespace tollmeter
