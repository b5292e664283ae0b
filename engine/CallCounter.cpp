/*
 * Adds up the billed seconds of the calls in the call store, by direction, by person or for the
 * badge. Each count opens the store for itself, runs one query per read, drops the calls that the
 * CountFilter excludes and bills the rest by the plan. The totals go through CountedCalls, while
 * the grouping and the badge walk the rows with an ExclusionMatcher and a CallerCache of their
 * own. A store that cannot be opened or read gives nullopt or false with the reason in `failure`,
 * and the caller's lists stay as they were; a store without the call table is not a failure.
 */
#include "engine/CallCounter.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/CallHelper.h"
#include "engine/CallerCache.h"
#include "engine/CountedCalls.h"
#include "engine/ExclusionMatcher.h"
#include "engine/PersonGroups.h"
#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter {

namespace {

// A direction other than kIncoming reads the outgoing calls. The first three columns stand in the
// same order as in the query of totals(), since CountedCalls reads both.
const char* totalQuery(std::int32_t direction) {
    return direction == CallRecord::kIncoming
               ? "select duration, date, address from call where flags = 4 and date >= ? and "
                 "date <= ?"
               : "select duration, date, address from call where flags = 5 and date >= ? and "
                 "date <= ?";
}

// groupSelect reads these columns by position: 0 the address, 1 the duration, 2 the date. The
// start of the range must stay the first placeholder and its end the second, as group() binds them
// by number.
const char* groupQuery(CallType directions) {
    switch (directions) {
        case CallType::Incoming:
            return "select address, duration, date from call where flags = 4 and date >= ? and "
                   "date <= ?";
        case CallType::Outgoing:
            return "select address, duration, date from call where flags = 5 and date >= ? and "
                   "date <= ?";
        default:
            return "select address, duration, date from call where date >= ? and date <= ? and "
                   "(flags = 4 or flags = 5)";
    }
}

// There is no upper date, so a call dated later than now counts too. badge() reads the columns by
// position: 0 the duration, 1 the date, 2 the address, an order different from groupQuery's.
const char* badgeQuery(BadgeType badgeType) {
    switch (directionsOf(badgeType)) {
        case CallType::Outgoing:
            return "select duration, date, address from call where flags = 5 and date >= ?";
        case CallType::Incoming:
            return "select duration, date, address from call where flags = 4 and date >= ?";
        default:
            return "select duration, date, address from call where (flags = 4 OR flags = 5) and "
                   "date >= ?";
    }
}

// Opens the call store as the counts do (created when missing, as SQLite
// does); false with the reason in `failure` when it cannot be opened.
bool openStore(SqliteDatabase& store, SqliteFailure* failure) {
    // A store created here is empty, so the query that follows fails to prepare for want of its
    // table and ends in schemaMissing as no calls, not as an error.
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::ReadWriteCreate)) {
        SqliteFailure::report(failure, {SQLITE_CANTOPEN, store.errorMessage()});
        return false;
    }
    return true;
}

// What a count does with a query that SQLite would not prepare: a store
// without the table finds no calls (true: give the empty result); any other
// refusal is a failed read (false).
bool schemaMissing(const SqliteStatement& query, SqliteFailure* failure) {
    // `failure` is left untouched here, so the caller sees an ordinary empty result.
    if (SqliteFailure::isSchemaMissing(query)) {
        return true;
    }
    SqliteFailure::report(failure, SqliteFailure::of(query));
    return false;
}

// Drops what a failed count appended to `records` after its first `kept`.
void dropAppended(std::vector<CallRecord>* records, std::size_t kept) {
    // `kept` has to be the size taken before the first row was read; with 3 records there before
    // and 2 appended, the last 2 go and the caller's 3 stay.
    if (records != nullptr) {
        records->erase(records->begin() + static_cast<std::ptrdiff_t>(kept), records->end());
    }
}

// The total of one direction over an open store; on failure `records` is
// left as it was.
std::optional<std::int64_t> totalOver(sqlite3* store, std::int32_t direction, TimePoint from,
                                      TimePoint to, const Person* forPerson,
                                      const CountFilter& filter, std::int32_t billingPlan,
                                      std::vector<CallRecord>* records, SqliteFailure* failure) {
    SqliteStatement query =
        CountedCalls::prepare(store, totalQuery(direction), from, to, forPerson);
    if (!query.prepared()) {
        // Without the table the total is 0; nullopt is kept for real failures.
        return schemaMissing(query, failure) ? std::optional<std::int64_t>(0) : std::nullopt;
    }
    const std::size_t kept = records != nullptr ? records->size() : 0;
    CountedCalls counted(filter);
    std::int64_t sum = 0;
    const bool read =
        counted.forEach(query, [&](const CallerInfo& info, TimePoint start, std::int64_t duration) {
            sum = CallCounter::saturatingAdd(
                sum, CallHelper::calculateBillingSec(duration, billingPlan));
            // A call without a positive duration goes through the sum but is not listed, so the
            // records can be fewer than the rows read.
            if (records != nullptr && duration > 0) {
                records->emplace_back(info.party, start, duration, direction);
            }
        });
    if (!read) {
        SqliteFailure::report(failure, SqliteFailure::of(query));
        dropAppended(records, kept);
        return std::nullopt;
    }
    return sum;
}

// The entry test of one call: the plan is worked out once per number.
bool entryExcludes(ExclusionMatcher& matcher, CallerInfo& info, const Person* contactCaller,
                   std::string_view number, TimePoint start) {
    // The plan is kept in the caller's cache entry, so only the test against the start time runs
    // again for further calls of the same number. A number with a contact is matched as that
    // person, any other by the number itself.
    if (!info.plan) {
        info.plan = contactCaller != nullptr ? matcher.planForContact(*contactCaller)
                                             : matcher.planForUnknown(number);
    }
    return matcher.planExcludes(*info.plan, start);
}

}  // namespace

std::int64_t CallCounter::saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // Two numbers can only overflow when they have the same sign, so the sign of `b` alone tells
    // which limit was passed. A sum at the limit stays there when more seconds are added, instead
    // of wrapping round to a negative total.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::optional<std::int64_t> CallCounter::total(std::int32_t direction,
                                               std::optional<TimePoint> from,
                                               std::optional<TimePoint> to, const Person* forPerson,
                                               const CountFilter& filter, std::int32_t billingPlan,
                                               std::vector<CallRecord>* records,
                                               SqliteFailure* failure) {
    // A missing bound is an answer and not a failure: the store is not opened, `failure` is not
    // set, and the result is 0 for incoming and -1 for outgoing. A caller that adds the two
    // directions has to allow for the -1.
    if (!from || !to) {
        return direction == CallRecord::kIncoming ? 0 : -1;
    }
    SqliteDatabase store;
    if (!openStore(store, failure)) {
        return std::nullopt;
    }
    return totalOver(store.get(), direction, *from, *to, forPerson, filter, billingPlan, records,
                     failure);
}

std::optional<CallCounter::Totals> CallCounter::totals(
    CallType messageType, std::optional<TimePoint> from, std::optional<TimePoint> to,
    const Person* forPerson, const CountFilter& filter, std::int32_t billingPlan,
    std::vector<CallRecord>* records, SqliteFailure* failure) {
    const bool incoming = readsIncoming(messageType);
    const bool outgoing = readsOutgoing(messageType);
    Totals totals;
    if (!from || !to) {
        // The same values as total() gives without a range: -1 for outgoing when that direction is
        // asked for, 0 otherwise.
        totals.outgoing = outgoing ? -1 : 0;
        return totals;
    }
    SqliteDatabase store;
    if (!openStore(store, failure)) {
        return std::nullopt;
    }
    // A single direction takes the same path as total(), and the direction not asked for stays 0
    // in the result.
    if (!incoming || !outgoing) {
        const std::int32_t direction = incoming ? CallRecord::kIncoming : CallRecord::kOutgoing;
        const std::optional<std::int64_t> sum = totalOver(
            store.get(), direction, *from, *to, forPerson, filter, billingPlan, records, failure);
        if (!sum) {
            return std::nullopt;
        }
        (incoming ? totals.incoming : totals.outgoing) = *sum;
        return totals;
    }
    // Both directions in one query, in the call list's order: the calls are
    // read once, the records need no sort, and one statement is one read
    // of the store at one moment, so a sync cannot fall between the two
    // directions.
    SqliteStatement query = CountedCalls::prepare(
        store.get(),
        "select duration, date, address, flags from call where (flags = 4 or flags = 5) and "
        "date >= ? and date <= ?",
        *from, *to, forPerson, CountedCalls::kCallListOrder);
    if (!query.prepared()) {
        return schemaMissing(query, failure) ? std::optional<Totals>(totals) : std::nullopt;
    }
    const std::size_t kept = records != nullptr ? records->size() : 0;
    CountedCalls counted(filter);
    const bool read =
        counted.forEach(query, [&](const CallerInfo& info, TimePoint start, std::int64_t duration) {
            // Column 3 is read while its row is still the current one. The query lets only flags 4
            // and 5 through, so a row that is not kIncoming is outgoing.
            const auto flags = static_cast<std::int32_t>(query.columnInt64(3));
            std::int64_t& sum = flags == CallRecord::kIncoming ? totals.incoming : totals.outgoing;
            sum = saturatingAdd(sum, CallHelper::calculateBillingSec(duration, billingPlan));
            if (records != nullptr && duration > 0) {
                records->emplace_back(info.party, start, duration, flags);
            }
        });
    // Part of the rows may already be in `totals` and `records` here; the nullopt drops the
    // partial sums and dropAppended the partial records.
    if (!read) {
        SqliteFailure::report(failure, SqliteFailure::of(query));
        dropAppended(records, kept);
        return std::nullopt;
    }
    return totals;
}

bool CallCounter::group(CallType directions, std::optional<TimePoint> from,
                        std::optional<TimePoint> to, std::vector<Person>& personArray,
                        std::vector<std::int64_t>& countArray, const CountFilter& filter,
                        std::int32_t billingPlan, SqliteFailure* failure) {
    // Without a range there is nothing to add: the lists stay as they are and the call succeeds.
    if (!from || !to) {
        return true;
    }
    SqliteDatabase store;
    if (!openStore(store, failure)) {
        return false;
    }
    SqliteStatement query(store.get(), groupQuery(directions));
    if (!query.prepared()) {
        // With no call table this returns true and leaves both lists unchanged, as a range without
        // calls would.
        return schemaMissing(query, failure);
    }
    query.bindInt64(1, *from);
    query.bindInt64(2, *to);
    // The grouping works on copies, so that a failed read leaves the lists
    // as they were.
    std::vector<Person> persons = personArray;
    std::vector<std::int64_t> counts = countArray;
    if (!groupSelect(query, persons, counts, filter, billingPlan)) {
        SqliteFailure::report(failure, SqliteFailure::of(query));
        return false;
    }
    // Both lists are replaced only after the last row was read, and together, so that persons and
    // counts cannot come from different reads.
    personArray = std::move(persons);
    countArray = std::move(counts);
    return true;
}

// Adds each row to the person it belongs to, starting from what the two lists already hold. It
// needs a query with the address in column 0, the duration in 1 and the date in 2, already bound.
// The return value only says whether the rows were all read; on false the lists may be partly
// changed, which is why the callers pass copies.
bool CallCounter::groupSelect(SqliteStatement& query, std::vector<Person>& personArray,
                              std::vector<std::int64_t>& countArray, const CountFilter& filter,
                              std::int32_t billingPlan) {
    ExclusionMatcher matcher(filter);
    CallerCache callers;
    PersonGroups groups(personArray, countArray);
    return query.forEachRow([&] {
        const TimePoint start = query.columnInt64(2);
        // The period test needs only the date, so it runs first and spares an excluded call the
        // lookup of its caller.
        if (matcher.hasPeriods() && matcher.periodExcludes(start)) {
            return;
        }
        bool isNull = false;
        const std::string_view number = query.columnText(0, &isNull);
        // A call without a number has nobody to be grouped under and is left out, whereas badge()
        // still counts it. The groups can therefore add up to less than the badge.
        if (isNull || number.empty()) {
            return;
        }
        CallerInfo& info = callers.lookup(number);
        // A number that matches a contact record without a name is skipped entirely. badge() makes
        // this test only when the filter has entries.
        if (info.record != nullptr && !info.name) {
            return;
        }
        // Stays null for a number without a contact record, which makes entryExcludes match by the
        // number.
        const Person* contactCaller = nullptr;
        if (info.record != nullptr) {
            contactCaller = &callers.party(number, info, Person::kNoRecord).person;
        }
        if (matcher.hasEntries() && entryExcludes(matcher, info, contactCaller, number, start)) {
            return;
        }
        groups.add(number, contactCaller, info,
                   CallHelper::calculateBillingSec(query.columnInt64(1), billingPlan));
    });
}

// Lists the callers by running the grouping over the distinct numbers and ignoring its counts, so
// numbers are matched to people in the same way as in group().
bool CallCounter::uniquePersons(std::vector<Person>& personArray, SqliteFailure* failure) {
    SqliteDatabase store;
    if (!openStore(store, failure)) {
        return false;
    }
    SqliteStatement query(store.get(),
                          "SELECT DISTINCT address FROM call WHERE (flags = 4 OR flags = 5) AND "
                          "duration > 0 ORDER BY  address");
    std::vector<Person> persons = personArray;
    if (query.prepared()) {
        // The query has no duration or date columns: they read as 0 and the
        // scratch counts are thrown away.
        std::vector<std::int64_t> scratch;
        // The empty filter leaves no exclusion to test against the missing dates, and plan 0 bills
        // the missing durations as nothing.
        if (!groupSelect(query, persons, scratch, {}, 0)) {
            SqliteFailure::report(failure, SqliteFailure::of(query));
            return false;
        }
    } else if (!schemaMissing(query, failure)) {
        // When only the table is missing, control goes on to the sort, so persons already in the
        // list still come back in order.
        return false;
    }
    // The sort covers the persons that were in the list before as well as the new ones; those that
    // compare equal keep the order in which they were added.
    std::stable_sort(persons.begin(), persons.end(),
                     [](const Person& a, const Person& b) { return a.comparePerson(b) < 0; });
    personArray = std::move(persons);
    return true;
}

// The result is in seconds, for the "Min Left" types too; turning it into minutes is left to the
// caller. Besides a count it can be 0 without a start point, -1 without a call table, or nullopt
// when the store could not be opened or read.
std::optional<std::int64_t> CallCounter::badge(std::optional<TimePoint> from,
                                               const CountFilter& filter, std::int32_t billingPlan,
                                               BadgeType badgeType, std::int32_t quota,
                                               SqliteFailure* failure) {
    if (!from) {
        return 0;
    }
    SqliteDatabase store;
    if (!openStore(store, failure)) {
        return std::nullopt;
    }
    SqliteStatement query(store.get(), badgeQuery(badgeType));
    if (!query.prepared()) {
        // The -1 is returned before the quota is looked at, so a "Min Left" badge gets it as well
        // and not the full quota.
        return schemaMissing(query, failure) ? std::optional<std::int64_t>(-1) : std::nullopt;
    }
    query.bindInt64(1, *from);

    ExclusionMatcher matcher(filter);
    CallerCache callers;
    std::int64_t sum = 0;
    const bool read = query.forEachRow([&] {
        const TimePoint start = query.columnInt64(1);
        // Callers are looked up only when the filter has entries to match them against. A call
        // without a number passes over the entry test but still meets the period test below, and
        // counts if that lets it through.
        if (matcher.hasEntries()) {
            bool isNull = false;
            const std::string_view number = query.columnText(2, &isNull);
            if (!isNull && !number.empty()) {
                CallerInfo& info = callers.lookup(number);
                if (info.record != nullptr && !info.name) {
                    return;
                }
                const Person* contactCaller =
                    info.record != nullptr ? &callers.party(number, info, 0).person : nullptr;
                // Leaves only this row out; the walk goes on with the next call.
                if (entryExcludes(matcher, info, contactCaller, number, start)) {
                    return;
                }
            }
        }
        // groupSelect tests the periods before the entries; the order does not change the sum, as
        // either test alone is enough to leave a call out.
        if (matcher.hasPeriods() && matcher.periodExcludes(start)) {
            return;
        }
        sum =
            saturatingAdd(sum, CallHelper::calculateBillingSec(query.columnInt64(0), billingPlan));
    });
    if (!read) {
        SqliteFailure::report(failure, SqliteFailure::of(query));
        return std::nullopt;
    }
    if (countsMinutesLeft(badgeType)) {
        // The quota is widened before the multiplication, because 32 bits would overflow above
        // 35,791,394 minutes. A quota of 100 with 5,430 s billed leaves 6,000 - 5,430 = 570 s;
        // with 6,100 s billed the difference is -100 and the result is 0, so an overrun does not
        // show as a negative number.
        const std::int64_t left = static_cast<std::int64_t>(quota) * 60 - sum;
        return left < 0 ? 0 : left;
    }
    return sum;
}

}  // namespace tollmeter
