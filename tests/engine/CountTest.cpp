// The counting queries over the call store: the totals with their call
// lists, the per-person totals, the persons of the store and the address
// clause of the person filter.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/CallHelper.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Fills the call table of a TestDevice, through store() or raw SQL, asks the CallHelper queries
// for totals, groups or persons, and compares sums, lists and their order. Lengths are mostly
// powers of two or ten, or doubling values, so a sum tells which calls went into it. The plain
// totals go through total(), the grouped ones through a Groups value, which keeps what earlier
// queries put there. The excluded entries run against both kinds of query, because the two must
// drop the same calls.
constexpr std::int32_t kIn = CallRecord::kIncoming;
constexpr std::int32_t kOut = CallRecord::kOutgoing;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Builds an entry for a number outside the contacts: the name is the number itself and the record
// is kNoRecord. As an excluded entry the number may hold a wildcard and also reaches contacts:
// "+4420*" covers the unknown +442071234567 and Carol's +442079999999. Without a window the entry
// applies at any time.
Person bare(const std::string& number, std::optional<Period> window = std::nullopt) {
    Person person;
    person.setName(number);
    person.setRecordID(Person::kNoRecord);
    person.addNumber(number);
    person.setPeriod(std::move(window));
    return person;
}

// Builds an excluded entry tied to a contact by its record. The name "entry" belongs to no contact
// here, so a match cannot come from the name. The number counts as well as the record: Bob's
// record with a number unrelated to the caller's leaves his calls in.
Person contactEntry(std::int32_t recordID, const std::string& number,
                    std::optional<Period> window = std::nullopt) {
    Person person;
    person.setName("entry");
    person.setRecordID(recordID);
    person.addNumber(number);
    person.setPeriod(std::move(window));
    return person;
}

// Days run from Monday as 0 to Sunday as 6, so (0, 9, 0, 4, 17, 30) is Monday 09:00 to Friday
// 17:30. The end minute belongs to the period up to its last second.
Period window(int day, int hour, int min, int endDay, int endHour, int endMin) {
    return Period(DayTime(day, hour, min), DayTime(endDay, endHour, endMin));
}

// Sends kIn to the incoming query and any other direction to the outgoing one. The defaults mean
// no person filter, nothing excluded and plan 0, which adds up raw seconds. The result is
// unwrapped without a check, so use it where the query is expected to give a total.
std::int64_t total(std::int32_t direction, std::optional<TimePoint> from,
                   std::optional<TimePoint> to, const Person* forPerson = nullptr,
                   std::span<const Period> periods = {}, std::span<const Person> entries = {},
                   std::int32_t plan = 0, std::vector<CallRecord>* records = nullptr) {
    return (direction == kIn ? CallHelper::countIncomingFrom(from, to, forPerson,
                                                             {periods, entries}, plan, records)
                             : CallHelper::countOutgoingFrom(from, to, forPerson,
                                                             {periods, entries}, plan, records))
        .value();
}

// Two parallel lists as the grouped queries fill them: counts[i] belongs to persons[i]. The
// queries add to what is already there, so a test that wants fresh numbers needs a new Groups.
struct Groups {
    std::vector<Person> persons;
    std::vector<std::int64_t> counts;

    // Adds the groups up again, to be held against the ungrouped total of the same calls.
    std::int64_t sum() const {
        std::int64_t s = 0;
        for (std::int64_t c : counts) {
            s += c;
        }
        return s;
    }
};

// Keeps the order and the duplicates of the list, so comparing the names also checks how the
// persons are sorted and whether two of them share a name.
std::vector<std::string> names(const std::vector<Person>& persons) {
    std::vector<std::string> out;
    for (const Person& p : persons) {
        out.push_back(p.name());
    }
    return out;
}

// Runs in a fixed zone because periods are read as local wall time. The zone is declared before
// the device, so it is set before the device is built and undone after the device is gone.
class Count : public ::testing::Test {
protected:
    Count() : zone("Asia/Singapore") { device.seed(); }

    void store(const std::string& address, TimePoint date, std::int64_t duration,
               std::int32_t flags) {
        device.addStoredCall(address, date, duration, flags);
    }

    // 2024-01-01 is a Monday.
    static TimePoint weekday(int day, int hour, int min = 0, int sec = 0) {
        // Day 0 is Monday, the same numbering as in window(). Larger days run on into the next
        // week: weekday(7, 0) is the midnight that ends Sunday.
        return localTime(2024, 1, 1 + day, hour, min, sec);
    }

    ScopedTimeZone zone;
    TestDevice device;
};

}  // namespace

// --- Totals ------------------------------------------------------------------------

TEST_F(Count, RangeEndsAreInclusive) {
    for (std::int32_t direction : {kIn, kOut}) {
        SCOPED_TRACE(direction);
        // Both directions use the same store, so the rows of the first pass have to go before the
        // second.
        TestDevice::exec(device.storePath(), "delete from call");
        store("+442071234567", 999, 1, direction);
        store("+442071234567", 1000, 10, direction);
        store("+442071234567", 1500, 100, direction);
        store("+442071234567", 2000, 1000, direction);
        store("+442071234567", 2001, 10000, direction);
        // Inside the range but of the other direction; counting it would add 100000 to the sum.
        store("+442071234567", 1500, 100000, direction == kIn ? kOut : kIn);
        std::vector<CallRecord> records;
        // 10 + 100 + 1000: the calls at 1000 and 2000 count, while those one second outside, at
        // 999 and 2001, do not.
        EXPECT_EQ(total(direction, 1000, 2000, nullptr, {}, {}, 0, &records), 1110);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records.front().date(), 1000);
        EXPECT_EQ(records.back().date(), 2000);
    }
}

// A missing start or end stops the count before it looks at the stored calls, and the list stays
// empty. The directions answer differently: incoming gives 0, while outgoing gives -1, which is a
// marker and not a number of seconds.
TEST_F(Count, WithoutStartOrEndIncomingIsZeroAndOutgoingMinusOne) {
    store("+442071234567", 1000, 10, kIn);
    store("+442071234567", 1000, 10, kOut);
    std::vector<CallRecord> records;
    EXPECT_EQ(total(kIn, std::nullopt, 2000, nullptr, {}, {}, 0, &records), 0);
    EXPECT_EQ(total(kIn, 0, std::nullopt, nullptr, {}, {}, 0, &records), 0);
    EXPECT_EQ(total(kOut, std::nullopt, 2000, nullptr, {}, {}, 0, &records), -1);
    EXPECT_EQ(total(kOut, 0, std::nullopt, nullptr, {}, {}, 0, &records), -1);
    EXPECT_TRUE(records.empty());
}

// A store without its call table is treated as an empty one, not as a failure: the totals are 0,
// and the grouped and person queries return true with empty lists.
TEST_F(Count, StoreWithoutTableCountsNothing) {
    TestDevice::exec(device.storePath(), "drop table call");
    EXPECT_EQ(total(kIn, 0, 2000), 0);
    EXPECT_EQ(total(kOut, 0, 2000), 0);
    Groups groups;
    EXPECT_TRUE(CallHelper::countGroupFrom(0, 2000, groups.persons, groups.counts, {}, 0));
    EXPECT_TRUE(groups.persons.empty());
    std::vector<Person> persons;
    EXPECT_TRUE(CallHelper::getUniquePerson(persons));
    EXPECT_TRUE(persons.empty());
}

TEST_F(Count, EveryCallIsBilledOnItsOwn) {
    store("+442071234567", 1000, 61, kOut);
    store("+442071234567", 1001, 31, kOut);
    EXPECT_EQ(total(kOut, 0, 2000, nullptr, {}, {}, 0), 92);
    // Plan 1 rounds up to whole minutes call by call: 61 becomes 120 and 31 becomes 60, together
    // 180. Rounding the sum of 92 instead would give 120.
    EXPECT_EQ(total(kOut, 0, 2000, nullptr, {}, {}, 1), 180);
    EXPECT_EQ(total(kOut, 0, 2000, nullptr, {}, {}, 4), 150);
    EXPECT_EQ(total(kOut, 0, 2000, nullptr, {}, {}, 10), 61);
    std::vector<CallRecord> records;
    total(kOut, 0, 2000, nullptr, {}, {}, 1, &records);
    ASSERT_EQ(records.size(), 2u);
    // The lists hold raw lengths.
    EXPECT_EQ(records[0].duration(), 61);
    EXPECT_EQ(records[1].duration(), 31);
}

TEST_F(Count, ZeroLengthCallBillsNothingAndIsNotListed) {
    store("+442071234567", 1000, 0, kIn);
    store("+442071234567", 1001, 1, kIn);
    std::vector<CallRecord> records;
    // The call of one second is billed as a full minute. The call of zero seconds must not be
    // rounded up with it, or the total would be 120.
    EXPECT_EQ(total(kIn, 0, 2000, nullptr, {}, {}, 1, &records), 60);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].duration(), 1);
}

TEST_F(Count, UnknownCallerIsNamedByItsNumberWithRecordZero) {
    store("+442071234567", 1000, 42, kOut);
    std::vector<CallRecord> records;
    EXPECT_EQ(total(kOut, 0, 2000, nullptr, {}, {}, 0, &records), 42);
    ASSERT_EQ(records.size(), 1u);
    const CallRecord& r = records[0];
    EXPECT_EQ(r.person().name(), "+442071234567");
    // Call lists give an unknown caller record 0, whereas the grouped totals and the unique
    // persons use kNoRecord. Code that asks whether a person is a contact has to know which query
    // the person came from.
    EXPECT_EQ(r.person().recordID(), 0);
    EXPECT_EQ(r.person().numSet(), (std::vector<std::string>{"+442071234567"}));
    EXPECT_FALSE(r.person().period().has_value());
    EXPECT_EQ(r.number(), "+442071234567");
    EXPECT_EQ(r.date(), 1000);
    EXPECT_EQ(r.duration(), 42);
    EXPECT_EQ(r.flags(), kOut);
}

// The name is built from first and last name, and the company stands in when both are empty. A
// contact with none of the three counts as nameless whether its fields are NULL or empty strings.
TEST_F(Count, ContactCallersAreNamedAndNamelessContactsDropped) {
    const std::int32_t alice = device.addContact("Alice", "Tan", "Acme", {"+6591234567"});
    const std::int32_t lim = device.addContact(std::nullopt, "Lim", std::nullopt, {"+6592222222"});
    const std::int32_t acme = device.addContact("", "", "Acme", {"+6593333333"});
    device.addContact(std::nullopt, std::nullopt, std::nullopt, {"+6594444444"});
    device.addContact("", "", "", {"+6595555555"});
    store("+65 9123 4567", 1000, 1, kIn);
    store("+6592222222", 1001, 2, kIn);
    store("+6593333333", 1002, 4, kIn);
    store("+6594444444", 1003, 8, kIn);
    store("+6595555555", 1004, 16, kIn);
    std::vector<CallRecord> records;
    // 1 + 2 + 4. The calls of 8 and 16 seconds belong to the nameless contacts and are left out
    // entirely, rather than being counted under their numbers.
    EXPECT_EQ(total(kIn, 0, 2000, nullptr, {}, {}, 0, &records), 7);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].person().name(), "Alice Tan");
    EXPECT_EQ(records[0].person().recordID(), alice);
    // The number as the call store holds it.
    EXPECT_EQ(records[0].number(), "+65 9123 4567");
    EXPECT_EQ(records[1].person().name(), "Lim");
    EXPECT_EQ(records[1].person().recordID(), lim);
    EXPECT_EQ(records[2].person().name(), "Acme");
    EXPECT_EQ(records[2].person().recordID(), acme);
}

TEST_F(Count, NullAndEmptyAddressesAndOtherFlagsAreSkipped) {
    // Written as raw SQL because the std::string address of store() cannot stand for NULL. Flags 4
    // is an incoming call and 7 is neither direction, so of 1, 2, 4 and 8 seconds just the last is
    // counted.
    TestDevice::exec(device.storePath(),
                     "insert into call (address, date, duration, flags, id) values "
                     "(NULL, 1000, 1, 4, 1), ('', 1000, 2, 4, 1), ('+442071234567', 1000, 4, 7, "
                     "1), ('+442071234567', 1000, 8, 4, 1)");
    std::vector<CallRecord> records;
    EXPECT_EQ(total(kIn, 0, 2000, nullptr, {}, {}, 0, &records), 8);
    EXPECT_EQ(records.size(), 1u);
    Groups groups;
    EXPECT_TRUE(CallHelper::countGroupFrom(0, 2000, groups.persons, groups.counts, {}, 0));
    EXPECT_EQ(names(groups.persons), (std::vector<std::string>{"+442071234567"}));
    EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{8}));
}

TEST_F(Count, PersonFilterMatchesExactAddressesOfAnyNumberOfNumbers) {
    // Gives +44207000100 up to +44207000139 for the 40 calls, all of one length, so that a total
    // of 10 * k means k calls were found.
    auto number = [](int i) { return "+44207000" + std::to_string(100 + i); };
    for (int i = 0; i < 40; ++i) {
        store(number(i), 1000 + i, 10, kIn);
    }
    for (int k : {1, 2, 30}) {
        SCOPED_TRACE(k);
        Person filter;
        for (int i = 0; i < k; ++i) {
            filter.addNumber(number(i));
        }
        std::vector<CallRecord> records;
        EXPECT_EQ(total(kIn, 0, 5000, &filter, {}, {}, 0, &records), 10 * k);
        ASSERT_EQ(records.size(), static_cast<std::size_t>(k));
        for (int i = 0; i < k; ++i) {
            // The calls were stored with rising dates, so the list in date order follows the
            // numbering.
            EXPECT_EQ(records[static_cast<std::size_t>(i)].number(), number(i));
        }
        EXPECT_EQ(total(kOut, 0, 5000, &filter), 0);
    }
    // In the person filter the asterisk is an ordinary character. Read as a wildcard, as the
    // excluded entries read it, this would cover the ten numbers ending in 100 to 109 and give
    // 100.
    Person wildcard;
    wildcard.addNumber("+4420700010*");
    EXPECT_EQ(total(kIn, 0, 5000, &wildcard), 0);
    // The filter compares the stored text as it is, so a space is enough to miss the call to
    // +44207000100.
    Person spaced;
    spaced.addNumber("+44 207000100");
    EXPECT_EQ(total(kIn, 0, 5000, &spaced), 0);
    // A filter without numbers restricts nothing, rather than matching nothing: all 40 calls of 10
    // seconds are counted.
    Person noNumbers;
    EXPECT_EQ(total(kIn, 0, 5000, &noNumbers), 400);
}

TEST_F(Count, ExcludedPeriodsDropTheCallsThatStartInside) {
    store("+442071234567", weekday(0, 8, 59), 1, kIn);
    store("+442071234567", weekday(0, 9, 0), 10, kIn);
    store("+442071234567", weekday(4, 17, 30, 59), 100, kIn);
    store("+442071234567", weekday(4, 17, 31), 1000, kIn);
    store("+442071234567", weekday(5, 12, 0), 10000, kIn);
    const std::vector<Period> workdays{window(0, 9, 0, 4, 17, 30)};
    const std::vector<Period> both{window(0, 9, 0, 4, 17, 30), window(5, 0, 0, 6, 23, 59)};
    const TimePoint from = weekday(0, 0);
    const TimePoint to = weekday(7, 0);
    std::vector<CallRecord> records;
    // 1 + 1000 + 10000. Monday 09:00 is already inside the period, and Friday 17:30:59 is still
    // inside because the end minute counts in full; 17:31 is out.
    EXPECT_EQ(total(kIn, from, to, nullptr, workdays, {}, 0, &records), 11001);
    EXPECT_EQ(records.size(), 3u);
    // The second period covers the weekend and takes away Saturday's 10000 as well; a call is
    // dropped if it starts in one of the periods.
    EXPECT_EQ(total(kIn, from, to, nullptr, both, {}, 0), 1001);
    Groups groups;
    EXPECT_TRUE(
        CallHelper::countIncomingGroupFrom(from, to, groups.persons, groups.counts, {both, {}}, 0));
    EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{1001}));
}

// Calls every quarter hour from Saturday to Monday 00:00 UTC around a change of
// the clocks, stored in no particular order; the windows are local wall time.
TEST_F(Count, ExcludedPeriodsFollowTheLocalClockAcrossDaylightSaving) {
    // Takes the place of the fixture's zone for this test, since Singapore has no change of the
    // clocks here.
    ScopedTimeZone london("Europe/London");
    // Removes an index that could hand the rows over in date order, so that the mixed order in
    // which they are inserted can reach the counting code.
    TestDevice::exec(device.storePath(), "drop index if exists call_date");
    struct Case {
        const char* name;
        TimePoint sundayUTC;  // 00:00 UTC of the Sunday of the change
        Period excluded;
        std::int64_t expected;
    };
    // 192 is two days of 96 quarter hours. Spring loses the five calls at 01:00, 01:15, 01:30,
    // 01:45 and 02:00 UTC, the last because the end minute 03:00 local is included. Autumn loses
    // four calls in each of the two passes through 01:xx, from 00:00 to 01:45 UTC.
    const Case cases[] = {
        // 01:00 UTC the clocks go from 01:00 to 02:00: 02:00 to 03:00 local is
        // 01:00 to 02:00 UTC.
        {"Spring", 1711843200, window(6, 2, 0, 6, 3, 0), 192 - 5},
        // 01:00 UTC the clocks go back from 02:00 to 01:00: 01:xx local happens twice.
        {"Autumn", 1729987200, window(6, 1, 0, 6, 1, 59), 192 - 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDevice::exec(device.storePath(), "delete from call");
        std::string sql = "insert into call (address, date, duration, flags, id) values ";
        for (int i = 0; i < 192; ++i) {
            // 7 and 192 have no common factor, so the 192 steps reach each slot exactly once, in
            // jumps: 0, 7, 14 and so on to 189, then 4.
            const int slot = i * 7 % 192;
            // Slot 0 is Saturday 00:00 UTC and slot 96 is Sunday 00:00. The calls last one second,
            // which makes the total equal to the number of calls.
            const TimePoint date = c.sundayUTC - 86400 + slot * 900;
            sql += std::string(i == 0 ? "" : ", ") + "('+442071234567', " + std::to_string(date) +
                   ", 1, 4, 1)";
        }
        TestDevice::exec(device.storePath(), sql);
        const std::vector<Period> periods{c.excluded};
        EXPECT_EQ(total(kIn, c.sundayUTC - 86400, c.sundayUTC + 86400, nullptr, periods),
                  c.expected);
        // The same window, now as the period of an excluded entry, must drop the same calls as the
        // general period above.
        const std::vector<Person> entries{bare("+442071234567", c.excluded)};
        EXPECT_EQ(total(kIn, c.sundayUTC - 86400, c.sundayUTC + 86400, nullptr, {}, entries),
                  c.expected);
    }
}

// --- Excluded entries, in the totals and the grouped totals alike ---------------------

namespace {

struct EntryCase {
    const char* name;
    // A function rather than a ready list, because Bob's record is not known until the fixture has
    // added him to the contacts.
    std::vector<Person> (*entries)(std::int32_t bob);
    std::int64_t expected;
};

// GoogleTest finds this by its parameter type and prints the case name; without it a failure would
// show the bytes of the struct.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

// Calls of the fixture below (incoming, seconds):
//   +442071234567 (unknown) Mon 10:00 10     +33123454567 (unknown) Tue 10:00 20
//   Bob +6598765432         Mon 10:00 40     Bob                    Tue 10:00 80
//   Carol +442079999999     Wed 10:00 160
const EntryCase kEntryCases[] = {
    {"NoEntries", [](std::int32_t) { return std::vector<Person>{}; }, 310},
    {"UnrelatedEntry", [](std::int32_t) { return std::vector<Person>{bare("+15551234567")}; }, 310},
    {"TrailingWildcardCoversUnknownAndContact",
     [](std::int32_t) { return std::vector<Person>{bare("+4420*")}; }, 140},
    {"LeadingWildcard", [](std::int32_t) { return std::vector<Person>{bare("*4567")}; }, 280},
    {"BareNumberWithWindow",
     [](std::int32_t) {
         // The number's one call, Tuesday 10:00, lies in the window: 310 - 20 = 290.
         return std::vector<Person>{bare("+33123454567", window(1, 9, 0, 1, 11, 0))};
     },
     290},
    {"ContactEntryWithWindowCoversOnlyCallsInside",
     [](std::int32_t bob) {
         // The window holds Bob's call of Monday 10:00 but not the one on Tuesday: 310 - 40 = 270.
         return std::vector<Person>{contactEntry(bob, "+6598765432", window(0, 9, 0, 0, 17, 0))};
     },
     270},
    {"ContactEntryWithOverlappingNumber",
     [](std::int32_t bob) { return std::vector<Person>{contactEntry(bob, "98765432")}; }, 190},
    {"ContactEntryOfAnotherNumberOfTheContact",
     [](std::int32_t bob) { return std::vector<Person>{contactEntry(bob, "+6511112222")}; }, 310},
    {"UnknownNumberSearchGoesPastAMissedWindow",
     [](std::int32_t) {
         // Both entries match the number, but the window of the first is on Tuesday and the call
         // is on Monday. The search goes on to the second entry, which has no window and drops the
         // call: 310 - 10 = 300.
         return std::vector<Person>{bare("+442071234567", window(1, 9, 0, 1, 17, 0)),
                                    bare("+442071234567")};
     },
     300},
    {"FirstEqualContactEntryAloneDecides",
     [](std::int32_t bob) {
         // With a contact the search ends at the first entry that matches, even if its window is
         // missed. The Tuesday window drops the 80 seconds, and the Monday call stays although the
         // second entry would cover it: 310 - 80 = 230, not 190. The order of a contact's entries
         // therefore matters.
         return std::vector<Person>{contactEntry(bob, "+6598765432", window(1, 0, 0, 1, 23, 59)),
                                    contactEntry(bob, "+6598765432")};
     },
     230},
};

// The lengths double from 10 to 160, so each selection of the five calls has a sum of its own, and
// the expected value of a case shows exactly which calls were dropped from the full 310.
class CountEntries : public ::testing::TestWithParam<EntryCase> {
protected:
    CountEntries() : zone("Asia/Singapore") {
        device.seed();
        bob = device.addContact("Bob", std::nullopt, std::nullopt, {"+6598765432"});
        device.addContact("Carol", std::nullopt, std::nullopt, {"+442079999999"});
        add("+442071234567", 0, 10);
        add("+33123454567", 1, 20);
        add("+6598765432", 0, 40);
        add("+6598765432", 1, 80);
        add("+442079999999", 2, 160);
    }

    // Stores an incoming call at 10:00 local time, with day 0 as Monday, so a window covers the
    // calls of a day when it includes that minute.
    void add(const std::string& number, int day, std::int64_t duration) {
        TestDevice::exec(device.storePath(),
                         "insert into call (address, date, duration, flags, id) values ('" +
                             number + "', " + std::to_string(localTime(2024, 1, 1 + day, 10)) +
                             ", " + std::to_string(duration) + ", 4, 1)");
    }

    ScopedTimeZone zone;
    TestDevice device;
    std::int32_t bob = 0;
};

}  // namespace

// The plain total, the incoming groups and the groups of both directions must come to one value.
// The store holds incoming calls alone, which is why the last query may be compared with the same
// number.
TEST_P(CountEntries, TotalsAndGroupsDropTheSameCalls) {
    const std::vector<Person> entries = GetParam().entries(bob);
    const TimePoint from = localTime(2024, 1, 1);
    const TimePoint to = localTime(2024, 1, 8);
    EXPECT_EQ(CallHelper::countIncomingFrom(from, to, nullptr, {{}, entries}, 0, nullptr),
              GetParam().expected);
    Groups groups;
    EXPECT_TRUE(CallHelper::countIncomingGroupFrom(from, to, groups.persons, groups.counts,
                                                   {{}, entries}, 0));
    EXPECT_EQ(groups.sum(), GetParam().expected);
    Groups both;
    EXPECT_TRUE(CallHelper::countGroupFrom(from, to, both.persons, both.counts, {{}, entries}, 0));
    EXPECT_EQ(both.sum(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountEntries, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& param) {
                             // The name becomes part of the test's name, so GoogleTest needs it
                             // unique among the cases and made of letters, digits and underscores.
                             return std::string(param.param.name);
                         });

// --- Damaged lengths ---------------------------------------------------------------------

TEST_F(Count, NegativeAndHugeLengthsNeitherGoNegativeNorWrap) {
    store("+442071234567", 1000, -100, kOut);
    // One above the smallest 64-bit value; added to the -100 it would pass the lower end of the
    // range. Negative lengths count as zero, also under a plan that rounds up.
    store("+442071234567", 1001, -9223372036854775807, kOut);
    EXPECT_EQ(total(kOut, 0, 5000, nullptr, {}, {}, 0), 0);
    EXPECT_EQ(total(kOut, 0, 5000, nullptr, {}, {}, 1), 0);

    // Two calls at the maximum would wrap if simply added, so the sum has to stop at kMax.
    store("+442071234567", 1002, kMax, kOut);
    store("+442071234567", 1003, kMax, kOut);
    store("+442071234567", 1004, 5, kOut);
    // Values the column can hold although they are no usable length: a real number beyond 64 bits
    // and a text. Flags 5 makes them outgoing calls.
    TestDevice::exec(device.storePath(),
                     "insert into call (address, date, duration, flags, id) values "
                     "('+442071234567', 1005, 1e30, 5, 1), ('+442071234567', 1006, 'long', 5, 1)");
    // Rounding up a call that is already at the maximum leaves no room either, so the limit has to
    // hold for the billing of a single call as well as for the sum.
    for (std::int32_t plan : {0, 1, 4, 10, 12}) {
        SCOPED_TRACE(plan);
        std::vector<CallRecord> records;
        EXPECT_EQ(total(kOut, 0, 5000, nullptr, {}, {}, plan, &records), kMax);
        // Only calls of positive length are listed, with their raw lengths.
        ASSERT_EQ(records.size(), 4u);
        // The four listed calls are the two at the maximum, the one of 5 seconds and the 1e30 one.
        // The two negative calls and the text do not count as positive.
        EXPECT_EQ(records[0].duration(), kMax);
        EXPECT_EQ(records[2].duration(), 5);
        Groups groups;
        EXPECT_TRUE(
            CallHelper::countOutgoingGroupFrom(0, 5000, groups.persons, groups.counts, {}, plan));
        EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{kMax}));
    }
}

// Calls 0 and 2, and Bob's calls 1 and 4, share a party although other calls lie between them.
// Calls 0 and 3 are both from unknown callers and must still keep separate parties, as record 0
// alone does not identify a person.
TEST_F(Count, RecordsOfOneNumberShareTheirParty) {
    const std::int32_t bob = device.addContact("Bob", std::nullopt, std::nullopt, {"+6598765432"});
    store("+442071234567", 1000, 1, kIn);
    store("+6598765432", 1001, 2, kIn);
    store("+442071234567", 1002, 3, kIn);
    store("+33123454567", 1003, 4, kIn);
    store("+6598765432", 1004, 5, kIn);
    std::vector<CallRecord> records;
    total(kIn, 0, 2000, nullptr, {}, {}, 0, &records);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].party(), records[2].party());
    EXPECT_EQ(records[1].party(), records[4].party());
    EXPECT_NE(records[0].party(), records[1].party());
    EXPECT_NE(records[0].party(), records[3].party());
    EXPECT_EQ(records[1].person().recordID(), bob);
    EXPECT_EQ(records[3].person().name(), "+33123454567");
}

// --- Grouped totals -----------------------------------------------------------------------

TEST_F(Count, UnknownNumberGetsAPersonWithRecordMinusOne) {
    store("+442071234567", 1000, 61, kIn);
    store("+442071234567", 1001, 1, kIn);
    Groups groups;
    EXPECT_TRUE(CallHelper::countIncomingGroupFrom(0, 2000, groups.persons, groups.counts, {}, 1));
    ASSERT_EQ(groups.persons.size(), 1u);
    EXPECT_EQ(groups.persons[0].name(), "+442071234567");
    EXPECT_EQ(groups.persons[0].recordID(), Person::kNoRecord);
    EXPECT_EQ(groups.persons[0].numSet(), (std::vector<std::string>{"+442071234567"}));
    // The groups bill call by call too: 61 gives 120 and 1 gives 60, whereas the sum of 62 rounded
    // once would be 120.
    EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{180}));
}

// Unlike the outgoing total with its -1, a grouped query without a start or end reports success
// and adds nothing, so the return value does not show that no count was made.
TEST_F(Count, GroupsWithoutStartOrEndLeaveTheListsAlone) {
    store("+442071234567", 1000, 61, kIn);
    Groups groups;
    EXPECT_TRUE(CallHelper::countIncomingGroupFrom(std::nullopt, 2000, groups.persons,
                                                   groups.counts, {}, 0));
    EXPECT_TRUE(
        CallHelper::countOutgoingGroupFrom(0, std::nullopt, groups.persons, groups.counts, {}, 0));
    EXPECT_TRUE(CallHelper::countGroupFrom(std::nullopt, std::nullopt, groups.persons,
                                           groups.counts, {}, 0));
    EXPECT_TRUE(groups.persons.empty());
    EXPECT_TRUE(groups.counts.empty());
}

// Grouping goes by matching numbers, not by the contact's record. Dan's two numbers do not
// overlap, so he appears twice, with 10 + 30 and with 20, and a total per contact needs both
// entries.
TEST_F(Count, UnrelatedNumbersOfOneContactGiveTwoEntries) {
    const std::int32_t dan =
        device.addContact("Dan", "Goh", std::nullopt, {"+6591234567", "+6588887777"});
    store("+6591234567", 1000, 10, kOut);
    store("+6588887777", 1001, 20, kOut);
    store("+6591234567", 1002, 30, kOut);
    Groups groups;
    EXPECT_TRUE(CallHelper::countOutgoingGroupFrom(0, 2000, groups.persons, groups.counts, {}, 0));
    EXPECT_EQ(names(groups.persons), (std::vector<std::string>{"Dan Goh", "Dan Goh"}));
    ASSERT_EQ(groups.persons.size(), 2u);
    EXPECT_EQ(groups.persons[0].recordID(), dan);
    EXPECT_EQ(groups.persons[0].numSet(), (std::vector<std::string>{"+6591234567"}));
    EXPECT_EQ(groups.persons[1].numSet(), (std::vector<std::string>{"+6588887777"}));
    EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{40, 20}));
}

// 91234567 is the ending of +6591234567, so the second call joins the person made by the first.
// The person's number list takes each new number once, in the order of the calls, and the count
// becomes 10 + 20 + 40 = 70.
TEST_F(Count, OverlappingNumbersOfOneContactAreMerged) {
    const std::int32_t eve =
        device.addContact("Eve", std::nullopt, std::nullopt, {"+6591234567", "91234567"});
    store("+6591234567", 1000, 10, kIn);
    store("91234567", 1001, 20, kIn);
    store("+6591234567", 1002, 40, kIn);
    Groups groups;
    EXPECT_TRUE(CallHelper::countIncomingGroupFrom(0, 2000, groups.persons, groups.counts, {}, 0));
    ASSERT_EQ(groups.persons.size(), 1u);
    EXPECT_EQ(groups.persons[0].name(), "Eve");
    EXPECT_EQ(groups.persons[0].recordID(), eve);
    EXPECT_EQ(groups.persons[0].numSet(), (std::vector<std::string>{"+6591234567", "91234567"}));
    EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{70}));
}

// A person that gains a number can become the first person that numbers
// seen before now equal: their next call goes to it, and a contact's number
// joins it.
TEST_F(Count, PersonThatGainsAPatternTakesOverTheNumbersItNowMatches) {
    const std::int32_t ann =
        device.addContact("Ann", std::nullopt, std::nullopt, {"+6591234567", "91234567"});
    device.addContact("Bob", std::nullopt, std::nullopt, {"*4567"});
    store("+442071234567", 1000, 10, kIn);  // nobody's: a person of its own
    store("91234567", 1001, 20, kIn);       // Ann: a person of her own
    store("*4567", 1002, 40, kIn);          // Bob's pattern matches the first person's number
    store("91234567", 1003, 80, kIn);       // Ann now equals the first person
    Groups groups;
    EXPECT_TRUE(CallHelper::countIncomingGroupFrom(0, 2000, groups.persons, groups.counts, {}, 0));
    ASSERT_EQ(groups.persons.size(), 2u);
    EXPECT_EQ(groups.persons[0].name(), "+442071234567");
    // The first person keeps its name and gains numbers as calls join it: Bob's pattern with the
    // third call, then Ann's number, which that pattern now matches, with the fourth.
    EXPECT_EQ(groups.persons[0].numSet(),
              (std::vector<std::string>{"+442071234567", "*4567", "91234567"}));
    EXPECT_EQ(groups.persons[1].name(), "Ann");
    EXPECT_EQ(groups.persons[1].recordID(), ann);
    // 10 + 40 + 80 = 130, while Ann keeps the 20 counted before the pattern arrived; earlier calls
    // are not moved. A person remembered for a number must be looked up again once a person gains
    // a number, or the 80 would go to Ann.
    EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{130, 20}));
}

TEST_F(Count, GroupsAddToTheEntriesTheyAreGiven) {
    store("+442071234567", 1000, 10, kOut);
    store("+442071234567", 1001, 20, kIn);
    store("+33123454567", 1002, 40, kIn);
    Groups groups;
    Person earlier = bare("+442071234567");
    // The entry is found by its number, so a different name neither prevents the match nor gets
    // replaced.
    earlier.setName("earlier");
    groups.persons.push_back(earlier);
    groups.counts.push_back(1000);
    EXPECT_TRUE(CallHelper::countOutgoingGroupFrom(0, 2000, groups.persons, groups.counts, {}, 0));
    EXPECT_TRUE(CallHelper::countIncomingGroupFrom(0, 2000, groups.persons, groups.counts, {}, 0));
    EXPECT_EQ(names(groups.persons), (std::vector<std::string>{"earlier", "+33123454567"}));
    // 1000 + 10 outgoing + 20 incoming = 1030; the second number is new and is appended with its
    // 40.
    EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{1030, 40}));
    EXPECT_TRUE(CallHelper::countGroupFrom(0, 2000, groups.persons, groups.counts, {}, 0));
    // The same calls are added once more, 30 and 40, because the query does not know what the
    // lists already include.
    EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{1060, 80}));
}

TEST_F(Count, GroupsOfBothDirectionsShareTheirEntries) {
    const std::int32_t bob = device.addContact("Bob", std::nullopt, std::nullopt, {"+6598765432"});
    store("+6598765432", 1000, 10, kOut);
    store("+6598765432", 1001, 20, kIn);
    // Flags 7 is neither direction, so these 40 seconds stay out and Bob's count is 10 + 20.
    store("+6598765432", 1002, 40, 7);
    store("+442071234567", 1003, 80, kIn);
    Groups groups;
    EXPECT_TRUE(CallHelper::countGroupFrom(0, 2000, groups.persons, groups.counts, {}, 0));
    EXPECT_EQ(names(groups.persons), (std::vector<std::string>{"Bob", "+442071234567"}));
    EXPECT_EQ(groups.persons[0].recordID(), bob);
    EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{30, 80}));
}

// --- Persons of the call store ---------------------------------------------------------------

TEST_F(Count, UniquePersonsOnePerContactGroupAndUnknownNumberSortedByName) {
    // Zed's numbers overlap and give one person, while the two numbers of alice are unrelated and
    // give two.
    device.addContact("Zed", std::nullopt, std::nullopt, {"+6591234567", "91234567"});
    device.addContact("alice", std::nullopt, std::nullopt, {"+6588887777", "+6581112222"});
    device.addContact(std::nullopt, std::nullopt, std::nullopt, {"+6594444444"});
    store("+6591234567", 1000, 10, kIn);
    store("91234567", 1001, 10, kOut);
    store("+6591234567", 1002, 10, kOut);
    store("+6588887777", 1003, 10, kIn);
    store("+6581112222", 1004, 10, kOut);
    store("+442071234567", 1005, 10, kOut);
    store("+33123454567", 1006, 0, kIn);  // no call of positive length
    store("+15551234567", 1007, 10, 7);   // not a call direction
    store("+6594444444", 1008, 10, kIn);  // contact without a name
    std::vector<Person> persons;
    EXPECT_TRUE(CallHelper::getUniquePerson(persons));
    // The order is that of the plain characters: the plus sign before letters, and the capital Z
    // before the small a.
    EXPECT_EQ(names(persons), (std::vector<std::string>{"+442071234567", "Zed", "alice", "alice"}));
    ASSERT_EQ(persons.size(), 4u);
    EXPECT_EQ(persons[0].recordID(), Person::kNoRecord);
    EXPECT_EQ(persons[1].numSet(), (std::vector<std::string>{"+6591234567", "91234567"}));
}

// --- The person filter's address clause ---------------------------------------------------------

TEST(AddressClause, GeneratedForEachCount) {
    // One placeholder for each number of the filter, with the numbers bound separately. Several
    // terms stand in brackets so that the OR stays together beside other conditions. Zero or a
    // negative count gives no clause at all, in line with a filter without numbers restricting
    // nothing. The comparison is exact, down to the double space before the third term.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, ""},
        {1, "address = ?"},
        {2, "(address = ? OR address = ? )"},
        {3, "(address = ? OR address = ?  OR address = ? )"},
        {-1, ""},
    };
    for (const auto& [count, clause] : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(CallHelper::generateAddressOrSQL(count), clause);
    }
}

}  // namespace tollmeter::test
