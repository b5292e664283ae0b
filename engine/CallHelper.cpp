#include "engine/CallHelper.h"

#include "engine/BillingPlan.h"
#include "engine/CallCounter.h"
#include "engine/CallStoreSync.h"
#include "engine/LocalWeekClock.h"
#include "platform/AddressBook.h"
#include "platform/CallHistoryStore.h"
#include "platform/SystemVersion.h"

namespace tollmeter {

std::filesystem::path CallHelper::getDBPath() {
    return CallHistoryStore::pathFor(SystemVersion::systemVersion());
}

// The dates are appended, so a caller that reuses its vector finds this run's pair in the last two
// places.
int CallHelper::copyRCallFrom(TimePoint received, TimePoint sCallFrom,
                              std::vector<TimePoint>& returnValue) {
    return CallStoreSync::copyFrom(received, sCallFrom, returnValue);
}

int CallHelper::syncFromWatermarks(const CallStoreSync::Watermarks& stored,
                                   CallStoreSync::Watermarks& next, std::string* reason) {
    return CallStoreSync::syncFrom(stored, next, reason);
}

bool CallHelper::clearDB(std::string* reason) {
    return CallStoreSync::clear(reason);
}

// CallExplanation::explain bills through this as well, so a change here also alters the
// explanations.
std::int64_t CallHelper::calculateBillingSec(std::int64_t length, std::int32_t billingPlan) {
    return BillingPlan::billedSeconds(length, billingPlan);
}

// Works out the week position afresh on each call. To test one date against several windows, take
// the position once and reuse it, as CallExplanation::explain does.
bool CallHelper::dateIsWithinPeriod(TimePoint date, const Period& period) {
    LocalWeekClock clock;
    return LocalWeekClock::isWithin(clock.positionOf(date), period);
}

std::optional<std::int64_t> CallHelper::countIncomingFrom(
    std::optional<TimePoint> from, std::optional<TimePoint> to, const Person* forPerson,
    const CountFilter& filter, std::int32_t billingPlan, std::vector<CallRecord>* records,
    SqliteFailure* failure) {
    return CallCounter::total(CallRecord::kIncoming, from, to, forPerson, filter, billingPlan,
                              records, failure);
}

std::optional<std::int64_t> CallHelper::countOutgoingFrom(
    std::optional<TimePoint> from, std::optional<TimePoint> to, const Person* forPerson,
    const CountFilter& filter, std::int32_t billingPlan, std::vector<CallRecord>* records,
    SqliteFailure* failure) {
    return CallCounter::total(CallRecord::kOutgoing, from, to, forPerson, filter, billingPlan,
                              records, failure);
}

std::optional<CallCounter::Totals> CallHelper::countCallsFrom(
    CallType messageType, std::optional<TimePoint> from, std::optional<TimePoint> to,
    const Person* forPerson, const CountFilter& filter, std::int32_t billingPlan,
    std::vector<CallRecord>* records, SqliteFailure* failure) {
    return CallCounter::totals(messageType, from, to, forPerson, filter, billingPlan, records,
                               failure);
}

bool CallHelper::countIncomingGroupFrom(std::optional<TimePoint> from, std::optional<TimePoint> to,
                                        std::vector<Person>& personArray,
                                        std::vector<std::int64_t>& countArray,
                                        const CountFilter& filter, std::int32_t billingPlan,
                                        SqliteFailure* failure) {
    return CallCounter::group(CallType::Incoming, from, to, personArray, countArray, filter,
                              billingPlan, failure);
}

bool CallHelper::countOutgoingGroupFrom(std::optional<TimePoint> from, std::optional<TimePoint> to,
                                        std::vector<Person>& personArray,
                                        std::vector<std::int64_t>& countArray,
                                        const CountFilter& filter, std::int32_t billingPlan,
                                        SqliteFailure* failure) {
    return CallCounter::group(CallType::Outgoing, from, to, personArray, countArray, filter,
                              billingPlan, failure);
}

bool CallHelper::countGroupFrom(std::optional<TimePoint> from, std::optional<TimePoint> to,
                                std::vector<Person>& personArray,
                                std::vector<std::int64_t>& countArray, const CountFilter& filter,
                                std::int32_t billingPlan, SqliteFailure* failure) {
    return CallCounter::group(CallType::Both, from, to, personArray, countArray, filter,
                              billingPlan, failure);
}

bool CallHelper::countGroupSelect(SqliteStatement& query, std::vector<Person>& personArray,
                                  std::vector<std::int64_t>& countArray, const CountFilter& filter,
                                  std::int32_t billingPlan) {
    return CallCounter::groupSelect(query, personArray, countArray, filter, billingPlan);
}

bool CallHelper::getUniquePerson(std::vector<Person>& personArray, SqliteFailure* failure) {
    return CallCounter::uniquePersons(personArray, failure);
}

// The text carries placeholders only; the caller binds `count` numbers in their place. For 3 it is
// "(address = ? OR address = ?  OR address = ? )".
std::string CallHelper::generateAddressOrSQL(std::int32_t count) {
    if (count <= 0) {
        // Empty text is no condition at all, so a caller must then also leave out the AND that
        // would join it.
        return {};
    }
    if (count == 1) {
        return "address = ?";
    }
    // AND binds tighter than OR in SQL. Without the parentheses, a date condition joined to the
    // clause would apply to just one of the numbers.
    std::string clause = "(address = ?";
    for (std::int32_t i = 1; i < count; ++i) {
        clause += " OR address = ? ";
    }
    clause += ")";
    return clause;
}

std::optional<std::int64_t> CallHelper::countBadgeFrom(std::optional<TimePoint> from,
                                                       const CountFilter& filter,
                                                       std::int32_t billingPlan,
                                                       BadgeType badgeType, std::int32_t quota,
                                                       SqliteFailure* failure) {
    return CallCounter::badge(from, filter, billingPlan, badgeType, quota, failure);
}

std::int64_t CallHelper::badgeNumber(std::int64_t seconds, BadgeType badgeType) {
    std::int64_t minutes = seconds / 60;
    if (!countsMinutesLeft(badgeType) && seconds % 60 > 0) {
        ++minutes;
    }
    return minutes;
}

AddressBook& CallHelper::initAddressBook() {
    return AddressBook::shared();
}

std::optional<std::string> CallHelper::contactName(const ABRecord& record, bool withOrganization) {
    // An empty string counts as missing, so an empty first name with the last name "Tan" gives
    // "Tan" without a leading space. A name made only of spaces is still usable.
    auto usable = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    if (usable(record.firstName) && usable(record.lastName)) {
        return *record.firstName + " " + *record.lastName;
    }
    if (usable(record.firstName)) {
        return record.firstName;
    }
    if (usable(record.lastName)) {
        return record.lastName;
    }
    // Without the flag, a contact that has just an organization ends up with no name.
    if (withOrganization && usable(record.organization)) {
        return record.organization;
    }
    return std::nullopt;
}

}  // namespace tollmeter
