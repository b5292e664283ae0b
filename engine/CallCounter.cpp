/*
 * Adds up billed seconds from the call store, as one total, per person, or as the figure for the
 * icon badge. Each public query opens the store for itself, selects calls by direction and date,
 * drops those that the excluded periods or persons cover, and bills each remaining call on its own
 * before adding it. The grouped totals and the list of persons share groupSelect, while total
 * leaves its filtering to CountedCalls and badge runs its own loop. Columns are read by position,
 * so each query text is tied to the loop that reads it.
 */
#include "CallCounter.h"

#include <algorithm>
#include <limits>
#include <string>

#include "AddressBook.h"
#include "CallHelper.h"
#include "CallerCache.h"
#include "CountedCalls.h"
#include "DevicePaths.h"
#include "ExclusionMatcher.h"
#include "PersonGroups.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

namespace tollmeter {

namespace {

// Any direction other than incoming selects the outgoing calls here; there is no query for both,
// unlike in groupQuery. Both ends of the date range are inclusive.
const char* totalQuery(std::int32_t direction) {
    return direction == CallRecord::kIncoming
               ? "select duration, date, address from call where flags = 4 and date >= ? and "
                 "date <= ?"
               : "select duration, date, address from call where flags = 5 and date >= ? and "
                 "date <= ?";
}

// The column order address, duration, date is what groupSelect reads by index; it differs from the
// order in the other two query functions.
const char* groupQuery(std::int32_t direction) {
    switch (direction) {
        case CallRecord::kIncoming:
            return "select address, duration, date from call where flags = 4 and date >= ? and "
                   "date <= ?";
        case CallRecord::kOutgoing:
            return "select address, duration, date from call where flags = 5 and date >= ? and "
                   "date <= ?";
        default:
            return "select address, duration, date from call where date >= ? and date <= ? and "
                   "(flags = 4 or flags = 5)";
    }
}

// Types 2 and 6 count outgoing calls, 1 and 5 incoming ones, and every other type both. There is
// only a lower date bound, so just one parameter is bound.
const char* badgeQuery(std::int32_t badgeType) {
    switch (badgeType) {
        case 2:
        case 6:
            return "select duration, date, address from call where flags = 5 and date >= ?";
        case 1:
        case 5:
            return "select duration, date, address from call where flags = 4 and date >= ?";
        default:
            return "select duration, date, address from call where (flags = 4 OR flags = 5) and "
                   "date >= ?";
    }
}

bool openStore(SqliteDatabase& store) {
    return store.open(DevicePaths::callStore(), SqliteDatabase::Mode::ReadWriteCreate);
}

// The entry test of one call: the plan is worked out once per number.
bool entryExcludes(ExclusionMatcher& matcher, CallerInfo& info, const Person* contactCaller,
                   std::string_view number, TimePoint start) {
    // The plan is kept in the caller's cache entry, so later calls from the same number only
    // repeat the time test below.
    if (!info.plan) {
        info.plan = contactCaller != nullptr ? matcher.planForContact(*contactCaller)
                                             : matcher.planForUnknown(number);
    }
    return matcher.planExcludes(*info.plan, start);
}

}  // namespace

std::int64_t CallCounter::saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // A sum can overflow only when both operands have the same sign, so the sign of b tells which
    // limit was passed: the largest value plus 1 stays the largest value.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::int64_t CallCounter::total(std::int32_t direction, std::optional<TimePoint> from,
                                std::optional<TimePoint> to, const Person* forPerson,
                                std::span<const Period> excludedPeriod,
                                std::span<const Person> excludedPerson, std::int32_t billingPlan,
                                std::vector<CallRecord>* records) {
    if (!from || !to) {
        // A missing bound gives 0 for incoming calls but -1 for any other direction, so callers
        // must not take the result for a plain sum of seconds.
        return direction == CallRecord::kIncoming ? 0 : -1;
    }
    SqliteDatabase store;
    if (!openStore(store)) {
        return 0;
    }
    SqliteStatement query =
        CountedCalls::prepare(store.get(), totalQuery(direction), *from, *to, forPerson);
    if (!query.prepared()) {
        return 0;
    }
    CountedCalls counted(excludedPeriod, excludedPerson);
    std::int64_t sum = 0;
    counted.forEach(query, [&](const CallerInfo& info, TimePoint start, std::int64_t duration) {
        sum = saturatingAdd(sum, CallHelper::calculateBillingSec(duration, billingPlan));
        // Calls without a positive length go through the sum but are not listed, so `records` can
        // hold fewer calls than were visited. New records are appended to what the vector already
        // holds.
        if (records != nullptr && duration > 0) {
            records->emplace_back(info.party, start, duration, direction);
        }
    });
    return sum;
}

void CallCounter::group(std::int32_t direction, std::optional<TimePoint> from,
                        std::optional<TimePoint> to, std::vector<Person>& personArray,
                        std::vector<std::int64_t>& countArray,
                        std::span<const Period> excludedPeriod,
                        std::span<const Person> excludedPerson, std::int32_t billingPlan) {
    if (!from || !to) {
        return;
    }
    SqliteDatabase store;
    if (!openStore(store)) {
        return;
    }
    SqliteStatement query(store.get(), groupQuery(direction));
    if (!query.prepared()) {
        return;
    }
    // groupSelect binds nothing itself, so both ends of the range must be bound before it steps
    // the query.
    query.bindInt64(1, *from);
    query.bindInt64(2, *to);
    groupSelect(query, personArray, countArray, excludedPeriod, excludedPerson, billingPlan);
}

// Expects a prepared query with its parameters bound and the address in column 0, the duration in
// 1 and the date in 2. The groups are built over the caller's two arrays, which therefore have to
// be passed as a pair.
void CallCounter::groupSelect(SqliteStatement& query, std::vector<Person>& personArray,
                              std::vector<std::int64_t>& countArray,
                              std::span<const Period> excludedPeriod,
                              std::span<const Person> excludedPerson, std::int32_t billingPlan) {
    ExclusionMatcher matcher(excludedPeriod, excludedPerson);
    CallerCache callers;
    PersonGroups groups(personArray, countArray);
    while (query.step() == SQLITE_ROW) {
        const TimePoint start = query.columnInt64(2);
        // The period test needs only the date, so it comes first and spares excluded calls the
        // caller lookup.
        if (matcher.hasPeriods() && matcher.periodExcludes(start)) {
            continue;
        }
        bool isNull = false;
        const std::string_view number = query.columnText(0, &isNull);
        if (isNull || number.empty()) {
            continue;
        }
        CallerInfo& info = callers.lookup(number);
        // A number that has an address book record but no name is left out of the groups; a number
        // without any record goes on as an unknown caller.
        if (info.record != nullptr && !info.name) {
            continue;
        }
        const Person* contactCaller = nullptr;
        if (info.record != nullptr) {
            // The pointer refers to the person held by the cache, not to a copy, so it must not
            // outlive `callers`.
            contactCaller = &callers.party(number, info, Person::kNoRecord).person;
        }
        if (matcher.hasEntries() && entryExcludes(matcher, info, contactCaller, number, start)) {
            continue;
        }
        groups.add(number, contactCaller, info,
                   CallHelper::calculateBillingSec(query.columnInt64(1), billingPlan));
    }
}

void CallCounter::uniquePersons(std::vector<Person>& personArray) {
    SqliteDatabase store;
    if (!openStore(store)) {
        return;
    }
    SqliteStatement query(store.get(),
                          "SELECT DISTINCT address FROM call WHERE (flags = 4 OR flags = 5) AND "
                          "duration > 0 ORDER BY  address");
    if (query.prepared()) {
        // The query has no duration or date columns: they read as 0 and the
        // scratch counts are thrown away.
        std::vector<std::int64_t> scratch;
        groupSelect(query, personArray, scratch, {}, {}, 0);
    }
    // The sort covers the whole array, including persons the caller had put in before. Being
    // stable, it leaves persons that compare equal in the order they were in.
    std::stable_sort(personArray.begin(), personArray.end(),
                     [](const Person& a, const Person& b) { return a.comparePerson(b) < 0; });
}

std::int64_t CallCounter::badge(std::optional<TimePoint> from,
                                std::span<const Period> excludedPeriod,
                                std::span<const Person> excludedPerson, std::int32_t billingPlan,
                                std::int32_t badgeType, std::int32_t quota) {
    if (!from) {
        return 0;
    }
    SqliteDatabase store;
    if (!openStore(store)) {
        return 0;
    }
    SqliteStatement query(store.get(), badgeQuery(badgeType));
    if (!query.prepared()) {
        // A query that cannot be prepared gives -1, whereas a missing start date or a store that
        // does not open gives 0.
        return -1;
    }
    query.bindInt64(1, *from);

    ExclusionMatcher matcher(excludedPeriod, excludedPerson);
    CallerCache callers;
    std::int64_t sum = 0;
    while (query.step() == SQLITE_ROW) {
        const TimePoint start = query.columnInt64(1);
        // Numbers are looked up only when there are excluded entries to test against. A call with
        // a null or empty number skips that test and still counts unless a period excludes it,
        // while groupSelect drops such a call.
        if (matcher.hasEntries()) {
            bool isNull = false;
            const std::string_view number = query.columnText(2, &isNull);
            if (!isNull && !number.empty()) {
                CallerInfo& info = callers.lookup(number);
                if (info.record != nullptr && !info.name) {
                    continue;
                }
                const Person* contactCaller =
                    info.record != nullptr ? &callers.party(number, info, 0).person : nullptr;
                if (entryExcludes(matcher, info, contactCaller, number, start)) {
                    continue;
                }
            }
        }
        if (matcher.hasPeriods() && matcher.periodExcludes(start)) {
            continue;
        }
        sum =
            saturatingAdd(sum, CallHelper::calculateBillingSec(query.columnInt64(0), billingPlan));
    }
    if (badgeType == 4 || badgeType == 5 || badgeType == 6) {
        // The quota is in minutes and the sum in seconds; widening before the multiplication
        // avoids a 32-bit overflow. With a quota of 100 and 5400 s used, 6000 - 5400 leaves 600 s;
        // with 6100 s used the result is held at 0 instead of -100.
        const std::int64_t left = static_cast<std::int64_t>(quota) * 60 - sum;
        return left < 0 ? 0 : left;
    }
    return sum;
}

}  // namespace tollmeter
