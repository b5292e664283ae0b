#include "engine/CallRecord.h"

#include <algorithm>

namespace tollmeter {

void CallRecord::sortByDate(std::vector<CallRecord>::iterator first,
                            std::vector<CallRecord>::iterator last) {
    auto earlier = [](const CallRecord& a, const CallRecord& b) { return a.compare(b) < 0; };
    const auto middle = std::is_sorted_until(first, last, earlier);
    if (middle == last) {
        return;
    }
    // A stable merge of two runs keeps the first run's calls of a second
    // before the second run's, as a stable sort of the whole does.
    if (std::is_sorted(middle, last, earlier)) {
        std::inplace_merge(first, middle, last, earlier);
    } else {
        std::stable_sort(first, last, earlier);
    }
}

CallRecord CallRecord::initWithPerson(Person person, std::string number, TimePoint date,
                                      std::int64_t duration, std::int32_t flags) {
    auto party = std::make_shared<CallParty>(CallParty{std::move(person), std::move(number)});
    return CallRecord(std::move(party), date, duration, flags);
}

}  // namespace tollmeter
