// The badge figure: the count since the start point by badge type, its
// conversion to whole minutes, and how it treats exclusions and contacts.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "settings/SettingsCodes.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr std::int32_t kIn = CallRecord::kIncoming;
constexpr std::int32_t kOut = CallRecord::kOutgoing;
constexpr TimePoint kStart = 1'000'000;

// Each test gets a fresh seeded device and puts its calls straight into the call store, so no sync
// takes part in the figures.
class Badge : public ::testing::Test {
protected:
    Badge() : zone("Asia/Singapore") { device.seed(); }

    void store(const std::string& address, TimePoint date, std::int64_t duration,
               std::int32_t flags) {
        device.addStoredCall(address, date, duration, flags);
    }

    // Takes type, quota and plan in the order of the case tables, which is not the order
    // countBadgeFrom wants. A count that failed comes back as -1, not as an empty result.
    static std::int64_t badge(std::int32_t type, std::int32_t quota, std::int32_t plan,
                              std::span<const Period> periods = {},
                              std::span<const Person> entries = {},
                              std::optional<TimePoint> from = kStart) {
        return CallHelper::countBadgeFrom(from, {periods, entries}, plan,
                                          SettingsCodes::badgeType(type), quota)
            .value();
    }

    // Declared before the device, so the zone is set first and given back last.
    ScopedTimeZone zone;
    TestDevice device;
};

// An excluded entry that belongs to no contact: the number doubles as the name. It may also be a
// pattern such as "+4420*".
Person bare(const std::string& number) {
    Person person;
    person.setName(number);
    person.setRecordID(Person::kNoRecord);
    person.addNumber(number);
    return person;
}

// One setting with both expected results: the seconds counted or left, and the whole minutes the
// badge makes of them.
struct TypeCase {
    std::int32_t type;
    std::int32_t quota;
    std::int32_t plan;
    std::int64_t seconds;
    std::int64_t number;
};

}  // namespace

// One outgoing call of 61 seconds after the start point.
TEST_F(Badge, OneOutgoingCallByTypeQuotaAndPlan) {
    store("+442071234567", kStart + 10, 61, kOut);
    // Plan 1 bills 61 s as 120. Types 4 and 6 take the use from the quota: 600 - 61 leaves 539 s,
    // shown as 8 full minutes. A quota of 1 is overdrawn by a second and gives 0, not -1. Types 1
    // and 5 look at incoming calls only, so they see no use: 0 s, and the full 600 s left.
    const TypeCase cases[] = {
        {0, 0, 0, 61, 2},   {0, 0, 1, 120, 2},  {4, 0, 0, 0, 0},     {4, 0, 1, 0, 0},
        {4, 10, 0, 539, 8}, {4, 10, 1, 480, 8}, {4, 1, 0, 0, 0},     {2, 0, 0, 61, 2},
        {6, 10, 0, 539, 8}, {1, 0, 0, 0, 0},    {5, 10, 0, 600, 10},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << c.type << " quota " << c.quota << " plan " << c.plan);
        const std::int64_t seconds = badge(c.type, c.quota, c.plan);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(CallHelper::badgeNumber(seconds, SettingsCodes::badgeType(c.type)), c.number);
    }
}

TEST_F(Badge, TypesCountTheirDirections) {
    // The lengths are powers of ten, so a sum shows which calls went into it. The call with flags
    // 7 is of neither direction, and its 10000 s appear in no result.
    store("+442071234567", kStart + 10, 100, kIn);
    store("+442071234567", kStart + 20, 1000, kOut);
    store("+442071234567", kStart + 30, 10000, 7);
    EXPECT_EQ(badge(0, 0, 0), 1100);
    EXPECT_EQ(badge(1, 0, 0), 100);
    EXPECT_EQ(badge(2, 0, 0), 1000);
    EXPECT_EQ(badge(4, 100, 0), 6000 - 1100);
    EXPECT_EQ(badge(5, 100, 0), 6000 - 100);
    EXPECT_EQ(badge(6, 100, 0), 6000 - 1000);
}

TEST_F(Badge, EveryCallIsBilledOnItsOwn) {
    store("+442071234567", kStart + 10, 61, kOut);
    store("+442071234567", kStart + 20, 31, kIn);
    // Rounded one by one the calls make 120 + 60 s. Rounding their sum of 92 s would give only
    // 120.
    EXPECT_EQ(badge(0, 0, 1), 180);
    EXPECT_EQ(badge(0, 0, 4), 150);
}

TEST_F(Badge, CallAtTheStartPointCountsOneASecondEarlierDoesNot) {
    store("+442071234567", kStart - 1, 1000, kIn);
    store("+442071234567", kStart, 10, kIn);
    store("+442071234567", kStart - 1, 1000, kOut);
    store("+442071234567", kStart, 20, kOut);
    // The range has no end.
    store("+442071234567", 4'000'000'000, 100, kOut);
    // The calls from the start point on give 10 + 20 + 100 s; one counted from before it would add
    // 1000. The last date is too large for a signed 32-bit number and must still count.
    EXPECT_EQ(badge(0, 0, 0), 130);
    EXPECT_EQ(badge(1, 0, 0), 10);
    EXPECT_EQ(badge(2, 0, 0), 120);
}

TEST_F(Badge, ExcludedPeriodDropsTheCallWithOrWithoutEntries) {
    // 2024-01-01 is a Monday.
    const TimePoint start = localTime(2024, 1, 1);
    store("+442071234567", localTime(2024, 1, 1, 10), 60, kOut);
    store("+442071234567", localTime(2024, 1, 2, 10), 7, kOut);
    // Day 0 is Monday. The first call, at 10:00 local time, lies inside the period; the one at the
    // same hour on Tuesday does not.
    const std::vector<Period> monday{Period(DayTime(0, 9, 0), DayTime(0, 17, 0))};
    const std::vector<Person> unrelated{bare("+15551234567")};
    EXPECT_EQ(badge(0, 0, 0, {}, {}, start), 67);
    EXPECT_EQ(badge(0, 0, 0, monday, {}, start), 7);
    // The unrelated entry matches neither call. It is there so that the caller is checked too, and
    // the period must still drop the Monday call.
    EXPECT_EQ(badge(0, 0, 0, monday, unrelated, start), 7);
    // A dropped call uses up no quota either: 600 - 7 s.
    EXPECT_EQ(badge(4, 10, 0, monday, unrelated, start), 593);
}

TEST_F(Badge, ExcludedEntriesDropTheirCalls) {
    const std::int32_t bob = device.addContact("Bob", std::nullopt, std::nullopt, {"+6598765432"});
    store("+442071234567", kStart + 1, 10, kIn);
    store("+6598765432", kStart + 2, 20, kIn);
    store("+33123454567", kStart + 3, 40, kIn);
    Person bobEntry;
    bobEntry.setName("Bob");
    bobEntry.setRecordID(bob);
    bobEntry.addNumber("+6598765432");
    // The pattern takes out the 10 s call and Bob's entry the 20 s one. The third number shares
    // its last four digits with the first, which is not enough to drop it.
    const std::vector<Person> entries{bare("+4420*"), bobEntry};
    EXPECT_EQ(badge(0, 0, 0, {}, entries), 40);
    // Only the 40 s that remain are taken from the quota of 60 s.
    EXPECT_EQ(badge(5, 1, 0, {}, entries), 20);
}

TEST_F(Badge, WithoutEntriesTheAddressBookIsNotConsulted) {
    device.addContact(std::nullopt, std::nullopt, std::nullopt, {"+6591234567"});
    store("+6591234567", kStart + 10, 61, kOut);
    store("", kStart + 20, 30, kOut);
    // Plain SQL, because store() takes a string and so cannot write a NULL address.
    TestDevice::exec(device.storePath(),
                     "insert into call (address, date, duration, flags, id) values "
                     "(NULL, " +
                         std::to_string(kStart + 30) + ", 9, 5, 1)");
    // A contact without a name, an empty and a missing address all count here...
    EXPECT_EQ(badge(0, 0, 0), 100);
    // ...but not in the totals, which always look the caller up.
    EXPECT_EQ(CallHelper::countOutgoingFrom(kStart, kStart + 100, nullptr, {}, 0, nullptr), 0);
    // With entries the caller is looked up, and a nameless contact is dropped;
    // calls without an address still count.
    const std::vector<Person> unrelated{bare("+15551234567")};
    // The 61 s of the nameless contact are gone; the 30 s and 9 s without an address remain.
    EXPECT_EQ(badge(0, 0, 0, {}, unrelated), 39);
}

TEST_F(Badge, NoStartPointGivesZero) {
    store("+442071234567", kStart, 61, kOut);
    EXPECT_EQ(badge(0, 0, 0, {}, {}, std::nullopt), 0);
    // Without a start point even a type that shows what is left gives 0, not the untouched quota
    // of 600 s.
    EXPECT_EQ(badge(4, 10, 0, {}, {}, std::nullopt), 0);
}

TEST_F(Badge, StoreWithoutTableGivesMinusOneAndBadgeZero) {
    TestDevice::exec(device.storePath(), "drop table call");
    for (std::int32_t type : {0, 1, 2, 4, 5, 6}) {
        SCOPED_TRACE(type);
        const std::int64_t seconds = badge(type, 10, 0);
        // The failure mark passes through unchanged for the types that subtract from the quota as
        // well; 600 - (-1) would look like a real figure.
        EXPECT_EQ(seconds, -1);
        EXPECT_EQ(CallHelper::badgeNumber(seconds, SettingsCodes::badgeType(type)), 0);
    }
}

TEST_F(Badge, NegativeAndHugeLengthsNeitherGoNegativeNorWrap) {
    store("+442071234567", kStart + 1, -500, kOut);
    // A negative length counts as nothing. Otherwise it would push the use below zero here, and
    // the rest of the quota up to 1100 s in the next check.
    EXPECT_EQ(badge(0, 0, 0), 0);
    EXPECT_EQ(badge(4, 10, 0), 600);
    store("+442071234567", kStart + 2, 9223372036854775807, kOut);
    store("+442071234567", kStart + 3, 9223372036854775807, kOut);
    // Two lengths of the largest 64-bit value would wrap to a negative sum, and rounding even one
    // up to a full minute would overflow. The count stops at the largest value instead, which
    // leaves nothing of a quota.
    EXPECT_EQ(badge(0, 0, 1), 9223372036854775807);
    EXPECT_EQ(badge(4, 10, 1), 0);
}

TEST(BadgeNumber, WholeMinutesByType) {
    struct Row {
        std::int64_t seconds;
        std::int32_t type;
        std::int64_t number;
    };
    // Types 0, 1 and 2 show minutes used, and a begun minute counts: 59 s give 1. Types 4, 5 and 6
    // show minutes left, and only full ones count: 59 s give 0. Exact minutes agree, and -1 gives
    // 0 both ways.
    const Row rows[] = {
        {61, 0, 2}, {61, 1, 2}, {61, 2, 2}, {61, 4, 1}, {61, 5, 1},  {61, 6, 1},
        {-1, 0, 0}, {-1, 4, 0}, {0, 0, 0},  {0, 4, 0},  {120, 0, 2}, {120, 4, 2},
        {59, 0, 1}, {59, 4, 0}, {60, 0, 1}, {60, 5, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.seconds << " s, type " << row.type);
        EXPECT_EQ(CallHelper::badgeNumber(row.seconds, SettingsCodes::badgeType(row.type)),
                  row.number);
    }
}

}  // namespace tollmeter::test
