// The explanation of one call: its contact, its billing under the plan in
// words, and the rule that drops it, one case per rule; and, over random
// stores, that the explanations of all rows add up to the totals.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/BillingPlan.h"
#include "engine/CallExplanation.h"
#include "engine/CallHelper.h"
#include "tests/engine/RandomWorld.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr std::int32_t kIn = CallRecord::kIncoming;
constexpr std::int32_t kOut = CallRecord::kOutgoing;
using Drop = CallExplanation::Drop;

// An entry given by number or pattern alone. Its name equals its number, and the reason texts then
// show the number once, as in "excluded entry +65*".
Person bare(const std::string& number, std::optional<Period> window = std::nullopt) {
    Person person;
    person.setName(number);
    person.setRecordID(Person::kNoRecord);
    person.addNumber(number);
    person.setPeriod(std::move(window));
    return person;
}

// An entry tied to a contact by record. Name and number differ, so the reason text shows both, as
// in "Mei Tan (+6591234567)".
Person contactEntry(std::int32_t recordID, const std::string& name, const std::string& number,
                    std::optional<Period> window = std::nullopt) {
    Person person;
    person.setName(name);
    person.setRecordID(recordID);
    person.addNumber(number);
    person.setPeriod(std::move(window));
    return person;
}

// Monday 09:00 to Friday 17:30, and Saturday all day.
const Period kOfficeHours(DayTime(0, 9, 0), DayTime(4, 17, 30));
// Days count from Monday as 0, so 5 is Saturday. Both periods have to stay above kRules, since
// namespace-scope objects in one source file are initialised in order of definition and the rows
// copy them.
const Period kSaturday(DayTime(5, 0, 0), DayTime(5, 23, 59));

// One stored call, the exclusions in force, and what explain() should report. The rows are plain
// aggregates, so the order of the fields is the order of the values in kRules.
struct RuleCase {
    const char* name;
    // The call: its number (nullopt NULL), Monday-based day and hour, length, flags.
    std::optional<std::string> address;
    // Added to Monday 1 January 2024, so 2 is Wednesday the 3rd and 5 is Saturday the 6th.
    int day;
    int hour;
    // Only 0 and 61 fit the test body, which expects 90 billed seconds for 61 and 0 for anything
    // else.
    std::int64_t duration;
    std::int32_t flags;
    // Exclusions: entries (contact entries name the device's contact "Mei
    // Tan" by record 0, its number +6591234567) and periods.
    std::vector<Person> entries;
    std::vector<Period> periods;
    // What the explanation says.
    Drop drop;
    // Whether the call enters the totals. It goes with Drop::None, also for a call of 0 s.
    bool counts;
    // Stricter than counts: a call of 0 s is in the totals but produces no record.
    bool listed;
    // Points into entries when an entry or its window dropped the call, and into periods when a
    // period did. It is empty when no list item was responsible, as for a call without a number.
    std::optional<std::size_t> ruleIndex;
    // Indexes of entries that matched the number while their own window did not cover the call.
    // They are reported even if a later entry drops it.
    std::vector<std::size_t> windowMissed;
    const char* reason;
};

// The table exists before the device assigns an identifier, so the test body swaps this value for
// the real one in its copy of the entries.
constexpr std::int32_t kMei = 0;  // replaced by the contact's record identifier

// Calls on day 5 fall outside kOfficeHours and inside kSaturday; the one on day 2 falls inside
// kOfficeHours. The last two entry rows show the difference in searching: with an unknown caller
// the missed window of entry 0 leads on to 555*, while for a contact the equal entry 0 settles it,
// and +65* is not consulted although it would match.
const RuleCase kRules[] = {
    {"CountsAndIsListed",
     "5550001",
     0,
     10,
     61,
     kOut,
     {},
     {},
     Drop::None,
     true,
     true,
     std::nullopt,
     {},
     "counts"},
    {"ZeroSecondsCountButAreNotListed",
     "5550001",
     0,
     10,
     0,
     kIn,
     {},
     {},
     Drop::None,
     true,
     false,
     std::nullopt,
     {},
     "counts, but bills 0 s and is not listed (a call of 0 s)"},
    {"OtherDirectionCodes",
     "5550001",
     0,
     10,
     61,
     6,
     {},
     {},
     Drop::NotACall,
     false,
     false,
     std::nullopt,
     {},
     "dropped: direction code 6 is neither incoming (4) nor outgoing (5)"},
    {"NullNumber",
     std::nullopt,
     0,
     10,
     61,
     kIn,
     {},
     {},
     Drop::NoNumber,
     false,
     false,
     std::nullopt,
     {},
     "dropped: the call has no number"},
    {"EmptyNumber",
     "",
     0,
     10,
     61,
     kIn,
     {},
     {},
     Drop::NoNumber,
     false,
     false,
     std::nullopt,
     {},
     "dropped: the call has no number"},
    {"ContactWithoutAName",
     "+6581110000",
     0,
     10,
     61,
     kIn,
     {},
     {},
     Drop::UnnamedContact,
     false,
     false,
     std::nullopt,
     {},
     "dropped: its contact has no name"},
    {"ExcludedPattern",
     "+6555501234",
     0,
     10,
     61,
     kOut,
     {bare("5550001"), bare("+65*")},
     {},
     Drop::ExcludedEntry,
     false,
     false,
     1,
     {},
     "dropped: excluded entry +65*"},
    {"ExcludedContact",
     "+6591234567",
     0,
     10,
     61,
     kOut,
     {contactEntry(kMei, "Mei Tan", "+6591234567")},
     {},
     Drop::ExcludedEntry,
     false,
     false,
     0,
     {},
     "dropped: excluded entry Mei Tan (+6591234567)"},
    {"TheEntrysOwnWindow",
     "5550001",
     2,
     10,
     61,
     kIn,
     {bare("5550001", kOfficeHours)},
     {},
     Drop::EntryWindow,
     false,
     false,
     0,
     {},
     "dropped: excluded entry 5550001 within its window Mon 0900 hrs - Fri 1730 hrs"},
    {"OutsideTheEntrysWindow",
     "5550001",
     5,
     10,
     61,
     kIn,
     {bare("5550001", kOfficeHours)},
     {},
     Drop::None,
     true,
     true,
     std::nullopt,
     {0},
     "counts"},
    // A caller not in the address book: the search goes on past a window
    // that misses the call.
    {"UnknownCallerSearchGoesOn",
     "5550001",
     5,
     10,
     61,
     kIn,
     {bare("5550001", kOfficeHours), bare("555*")},
     {},
     Drop::ExcludedEntry,
     false,
     false,
     1,
     {0},
     "dropped: excluded entry 555*"},
    // A contact: the first equal entry alone decides.
    {"FirstEqualContactEntryDecides",
     "+6591234567",
     5,
     10,
     61,
     kIn,
     {contactEntry(kMei, "Mei Tan", "+6591234567", kOfficeHours), bare("+65*")},
     {},
     Drop::None,
     true,
     true,
     std::nullopt,
     {0},
     "counts"},
    {"ExcludedPeriod",
     "5550001",
     5,
     10,
     61,
     kOut,
     {},
     {kOfficeHours, kSaturday},
     Drop::ExcludedPeriod,
     false,
     false,
     1,
     {},
     "dropped: excluded period Sat 0000 hrs - Sat 2359 hrs"},
};

// Provides the address book the rows refer to: one named contact, Mei Tan, and one contact that
// has only a number.
class ExplanationRuleTest : public ::testing::TestWithParam<RuleCase> {
protected:
    ExplanationRuleTest() : zone("Asia/Singapore") {
        mei = device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
        // A contact with neither first nor last name, for the UnnamedContact row. The number is
        // stored with spaces and called without, so the lookup must not depend on formatting.
        device.addContact(std::nullopt, std::nullopt, std::nullopt, {"+65 8111 0000"});
        device.seed();
    }

    // Declared before the device, so Singapore time is set before the device is built and lasts
    // until after it is destroyed.
    ScopedTimeZone zone;
    TestDevice device;
    // Assigned in the constructor body, once the device has handed out the identifier.
    std::int32_t mei = 0;
};

}  // namespace

TEST_P(ExplanationRuleTest, NamesTheRuleThatDropsTheCall) {
    const RuleCase& c = GetParam();
    std::vector<Person> entries = c.entries;
    for (Person& entry : entries) {
        if (entry.recordID() == kMei) {
            entry.setRecordID(mei);
        }
    }
    CallExplanation::StoredCall call;
    call.address = c.address;
    call.date = localTime(2024, 1, 1 + c.day, c.hour, 15);  // 2024-01-01 is a Monday
    call.duration = c.duration;
    call.flags = c.flags;
    const CallExplanation explanation = CallExplanation::explain(call, {c.periods, entries}, 4);
    EXPECT_EQ(explanation.drop, c.drop);
    EXPECT_EQ(explanation.counts, c.counts);
    EXPECT_EQ(explanation.listed, c.listed);
    EXPECT_EQ(explanation.ruleIndex, c.ruleIndex);
    EXPECT_EQ(explanation.windowMissed, c.windowMissed);
    EXPECT_EQ(explanation.reasonText(), c.reason);
    EXPECT_EQ(explanation.billedSeconds, c.duration == 61 ? 90 : 0);
    EXPECT_EQ(explanation.billingPlan, 4);

    // And the totals agree: the call is in them exactly when it counts.
    if (c.flags == kIn || c.flags == kOut) {
        TestDevice::exec(device.storePath(),
                         "insert into call (address, date, duration, flags, id) values (" +
                             (c.address ? "'" + *c.address + "'" : std::string("NULL")) + ", " +
                             std::to_string(call.date) + ", " + std::to_string(c.duration) + ", " +
                             std::to_string(c.flags) + ", 1)");
        std::vector<CallRecord> records;
        const std::optional<std::int64_t> billed =
            c.flags == kIn ? CallHelper::countIncomingFrom(call.date, call.date, nullptr,
                                                           {c.periods, entries}, 4, &records)
                           : CallHelper::countOutgoingFrom(call.date, call.date, nullptr,
                                                           {c.periods, entries}, 4, &records);
        EXPECT_EQ(billed, c.counts ? explanation.billedSeconds : 0);
        EXPECT_EQ(records.size(), c.listed ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ExplanationRuleTest, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<RuleCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ExplanationContact, NamesTheCallersContactOrNone) {
    ScopedTimeZone zone("Asia/Singapore");
    TestDevice device;
    const std::int32_t id = device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
    device.seed();
    CallExplanation::StoredCall call;
    call.address = "+6591234567";
    call.flags = kIn;
    call.duration = 5;
    CallExplanation explanation = CallExplanation::explain(call, {}, 0);
    EXPECT_TRUE(explanation.inAddressBook);
    EXPECT_EQ(explanation.recordID, id);
    EXPECT_EQ(explanation.contactName, "Mei Tan");
    call.address = "5550001";
    explanation = CallExplanation::explain(call, {}, 0);
    EXPECT_FALSE(explanation.inAddressBook);
    EXPECT_FALSE(explanation.contactName.has_value());
}

struct PlanRuleCase {
    std::int32_t plan;
    std::int64_t length;
    const char* text;
};

class PlanRuleTextTest : public ::testing::TestWithParam<PlanRuleCase> {};

// ruleText works from the plan and the length alone, so neither a device nor a stored call is
// needed.
TEST_P(PlanRuleTextTest, TellsThePlanInWordsWithTheCallsFigures) {
    EXPECT_EQ(BillingPlan::ruleText(GetParam().plan, GetParam().length), GetParam().text);
}

// The second figure in each text is the billed length, so these rows also check that the words
// agree with the arithmetic: plan 6 takes 31 s to 30 + 6 = 36. Code 13 is worded as per second,
// matching how codes outside the plans are billed.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanRuleTextTest,
    ::testing::Values(PlanRuleCase{0, 45, "per second: 45 s bills 45 s"},
                      PlanRuleCase{1, 61, "first 60 s, then 60 s steps: 61 s bills 120 s"},
                      PlanRuleCase{2, 61, "first 60 s, then per second: 61 s bills 61 s"},
                      PlanRuleCase{4, 61, "first 60 s, then 30 s steps: 61 s bills 90 s"},
                      PlanRuleCase{6, 31, "first 30 s, then 6 s steps: 31 s bills 36 s"},
                      PlanRuleCase{10, 45,
                                   "first 60 s free, then the whole length per second: 45 s "
                                   "bills 0 s"},
                      PlanRuleCase{10, 61,
                                   "first 60 s free, then the whole length per second: 61 s "
                                   "bills 61 s"},
                      PlanRuleCase{12, 0, "first 10 s, then 10 s steps: 0 s bills 0 s"},
                      PlanRuleCase{13, 61, "per second: 61 s bills 61 s"}),
    [](const ::testing::TestParamInfo<PlanRuleCase>& param) {
        // The length is part of the name because plan 10 appears twice, below and above its free
        // minute.
        return "Plan" + std::to_string(param.param.plan) + "_" +
               std::to_string(param.param.length) + "s";
    });

// The explanations of every row of random stores add up to the totals, and
// the calls they list are the totals' records.
TEST(ExplanationTotals, TheExplainedCallsAreTheCountedOnes) {
    ScopedTimeZone zone("Asia/Singapore");
    TestDevice device;
    device.seed();
    constexpr TimePoint kFrom = World::kWeekStart;
    constexpr TimePoint kTo = World::kWeekStart + 7 * 86400;
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        World world(device, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + world.summary());
        std::vector<CallExplanation::StoredCall> calls;
        ASSERT_EQ(CallExplanation::callsStartingIn(kFrom, kTo, calls), StoreStatus::OK);
        std::int64_t billed[2] = {0, 0};
        std::size_t listed = 0;
        for (const CallExplanation::StoredCall& call : calls) {
            const CallExplanation explanation =
                CallExplanation::explain(call, {world.periods(), world.entries()}, world.plan());
            EXPECT_EQ(explanation.counts, explanation.drop == Drop::None);
            if (explanation.counts) {
                billed[call.flags == kIn ? 0 : 1] += explanation.billedSeconds;
                listed += explanation.listed ? 1 : 0;
            }
        }
        std::vector<CallRecord> records;
        EXPECT_EQ(billed[0], CallHelper::countIncomingFrom(kFrom, kTo, nullptr,
                                                           {world.periods(), world.entries()},
                                                           world.plan(), &records));
        EXPECT_EQ(billed[1], CallHelper::countOutgoingFrom(kFrom, kTo, nullptr,
                                                           {world.periods(), world.entries()},
                                                           world.plan(), &records));
        EXPECT_EQ(listed, records.size());
    }
}

TEST(ExplanationRows, RowsAreFoundByIdOrStartAndTheStoreIsNeverMade) {
    ScopedTimeZone zone("Asia/Singapore");
    TestDevice device;
    device.seed();
    device.addStoredCall("5550002", localTime(2024, 1, 2, 10), 30, kOut);
    device.addStoredCall("5550001", localTime(2024, 1, 2, 9), 20, kIn);
    std::vector<CallExplanation::StoredCall> calls;
    ASSERT_EQ(CallExplanation::callsStartingIn(localTime(2024, 1, 2), localTime(2024, 1, 3), calls),
              StoreStatus::OK);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].address, "5550001");
    EXPECT_EQ(calls[0].id, 2);
    EXPECT_EQ(calls[1].duration, 30);

    CallExplanation::StoredCall call;
    EXPECT_EQ(CallExplanation::callWithId(1, call), StoreStatus::OK);
    EXPECT_EQ(call.address, "5550002");
    EXPECT_EQ(call.flags, kOut);
    EXPECT_EQ(CallExplanation::callWithId(3, call), StoreStatus::NotFound);

    TestDevice::exec(device.storePath(), "DROP TABLE call");
    EXPECT_EQ(CallExplanation::callWithId(1, call), StoreStatus::QueryFailed);
    std::filesystem::remove(device.storePath());
    EXPECT_EQ(CallExplanation::callWithId(1, call), StoreStatus::StoreUnavailable);
    EXPECT_FALSE(std::filesystem::exists(device.storePath()));
}

}  // namespace tollmeter::test
