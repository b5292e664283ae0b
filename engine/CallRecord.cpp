/*
 * Builds a call record around a newly allocated CallParty, moving the person and number in rather
 * than sharing an existing one.
 */
#include "CallRecord.h"

namespace tollmeter {

CallRecord CallRecord::initWithPerson(Person person, std::string number, TimePoint date,
                                      std::int64_t duration, std::int32_t flags) {
    auto party = std::make_shared<CallParty>(CallParty{std::move(person), std::move(number)});
    return CallRecord(std::move(party), date, duration, flags);
}

}  // namespace tollmeter
