#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Person.h"
#include "platform/Clock.h"

namespace tollmeter {

// The other party of a counted call: the caller's Person and the number as
// the call store holds it. Counts share one CallParty among all calls of a
// number, which keeps a CallRecord at 40 bytes.
struct CallParty {
    Person person;
    std::string number;
};

// One counted call.
class CallRecord {
public:
    static constexpr std::int32_t kIncoming = 4;
    static constexpr std::int32_t kOutgoing = 5;

    CallRecord(std::shared_ptr<const CallParty> party, TimePoint date, std::int64_t duration,
               std::int32_t flags)
        : m_party(std::move(party)), m_date(date), m_duration(duration), m_flags(flags) {}

    // initWithPerson: number, date, duration (raw seconds), flags (4 or 5).
    static CallRecord initWithPerson(Person person, std::string number, TimePoint date,
                                     std::int64_t duration, std::int32_t flags);

    const Person& person() const { return m_party->person; }
    const std::string& number() const { return m_party->number; }
    const std::shared_ptr<const CallParty>& party() const { return m_party; }
    TimePoint date() const { return m_date; }
    std::int64_t duration() const { return m_duration; }
    std::int32_t flags() const { return m_flags; }

    // Ordering by date, earliest first: <0, 0 or >0.
    int compare(const CallRecord& other) const {
        return m_date < other.m_date ? -1 : (m_date > other.m_date ? 1 : 0);
    }

    // Sorts [first, last) by date, oldest first; calls of the same second
    // keep their order (a stable sort by compare). A list in order already,
    // or made of two runs in order, as the counts append their two
    // directions, is put in order in one pass instead of a sort.
    static void sortByDate(std::vector<CallRecord>::iterator first,
                           std::vector<CallRecord>::iterator last);

private:
    std::shared_ptr<const CallParty> m_party;
    TimePoint m_date;
    std::int64_t m_duration;
    std::int32_t m_flags;
};

}  // namespace tollmeter
