#include "engine/CallerCache.h"

#include <functional>

#include "engine/CallHelper.h"
#include "platform/AddressBook.h"

namespace tollmeter {

CallerCache::Slot* CallerCache::findSlot(std::string_view number, std::size_t hash) {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.entry == nullptr || (slot.hash == hash && slot.entry->number == number)) {
            return &slot;
        }
    }
}

void CallerCache::grow() {
    std::vector<Slot> slots(m_slots.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : m_slots) {
        if (slot.entry == nullptr) {
            continue;
        }
        std::size_t i = slot.hash & mask;
        while (slots[i].entry != nullptr) {
            i = (i + 1) & mask;
        }
        slots[i] = slot;
    }
    m_slots = std::move(slots);
}

CallerInfo& CallerCache::lookup(std::string_view number) {
    const std::size_t hash = std::hash<std::string_view>{}(number);
    Slot* slot = findSlot(number, hash);
    if (slot->entry != nullptr) {
        return slot->entry->info;
    }
    CallerInfo info;
    if (m_book == nullptr) {
        m_book = &CallHelper::initAddressBook();
    }
    info.record = m_book->findPersonMatchingPhoneNumber(number);
    if (info.record != nullptr) {
        info.name = CallHelper::contactName(*info.record, true);
    }
    Entry& entry = m_entries.emplace_back(Entry{std::string(number), std::move(info)});
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        grow();
        slot = findSlot(number, hash);
    }
    *slot = {hash, &entry};
    return entry.info;
}

const CallParty& CallerCache::makeParty(std::string_view number, CallerInfo& info,
                                        std::int32_t unknownRecordID) {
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
    return *info.party;
}

}  // namespace tollmeter
