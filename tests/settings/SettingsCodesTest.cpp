// The codes of the settings file read as the engine's types: every code
// keeps its value across the boundary, also one the pickers never write (a
// damaged or hand-edited file), and the counts give such a code the meaning
// the programs always gave it.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "engine/CallHelper.h"
#include "engine/CountedCallStream.h"
#include "engine/PlanComparison.h"
#include "settings/DaemonSettings.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr TimePoint kFrom = 1'000'000;
constexpr TimePoint kTo = 2'000'000;
// One incoming call of one minute and one outgoing call of two.
constexpr std::int64_t kIncomingSeconds = 60;
constexpr std::int64_t kOutgoingSeconds = 120;

class StoredCodes : public ::testing::Test {
protected:
    StoredCodes() {
        device.seed();
        device.addStoredCall("+6591234567", kFrom + 10, kIncomingSeconds, CallRecord::kIncoming);
        device.addStoredCall("+6591234567", kFrom + 20, kOutgoingSeconds, CallRecord::kOutgoing);
    }

    TestDevice device;
};

struct CallTypeCase {
    std::int32_t code;
    // Billed seconds of the totals (incoming, outgoing) and of the plan
    // comparison's plan 0, and the calls the call stream visits.
    std::int64_t totalsIncoming;
    std::int64_t totalsOutgoing;
    std::int64_t comparedTotal;
    std::size_t streamed;
};

void PrintTo(const CallTypeCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class CallTypeCodes : public StoredCodes, public ::testing::WithParamInterface<CallTypeCase> {};

}  // namespace

TEST_P(CallTypeCodes, EveryCountReadsTheDirectionsItAlwaysRead) {
    const CallTypeCase& c = GetParam();
    const CallType type = SettingsCodes::callType(c.code);
    EXPECT_EQ(SettingsCodes::code(type), c.code);

    const auto totals = CallHelper::countCallsFrom(type, kFrom, kTo, nullptr, {}, 0, nullptr);
    ASSERT_TRUE(totals.has_value());
    EXPECT_EQ(totals->incoming, c.totalsIncoming);
    EXPECT_EQ(totals->outgoing, c.totalsOutgoing);

    const PlanComparison::Result compared = PlanComparison::compare(kFrom, kTo, nullptr, type, {});
    ASSERT_EQ(compared.status, StoreStatus::OK);
    EXPECT_EQ(compared.plans[0].total(), c.comparedTotal);

    std::size_t streamed = 0;
    EXPECT_TRUE(CountedCallStream::forEach(type, kFrom, kTo, nullptr, {},
                                           [&](const CallRecord&, std::int64_t) {
                                               ++streamed;
                                               return true;
                                           }));
    EXPECT_EQ(streamed, c.streamed);
}

// The totals and the call stream read any code but 1 and 2 as both
// directions; the plan comparison (and with it the forecast) any code but 0
// and 1 as the outgoing calls.
INSTANTIATE_TEST_SUITE_P(
    Codes, CallTypeCodes,
    ::testing::Values(CallTypeCase{0, kIncomingSeconds, kOutgoingSeconds,
                                   kIncomingSeconds + kOutgoingSeconds, 2},
                      CallTypeCase{1, kIncomingSeconds, 0, kIncomingSeconds, 1},
                      CallTypeCase{2, 0, kOutgoingSeconds, kOutgoingSeconds, 1},
                      CallTypeCase{3, kIncomingSeconds, kOutgoingSeconds, kOutgoingSeconds, 2},
                      CallTypeCase{-1, kIncomingSeconds, kOutgoingSeconds, kOutgoingSeconds, 2},
                      CallTypeCase{7, kIncomingSeconds, kOutgoingSeconds, kOutgoingSeconds, 2}),
    [](const ::testing::TestParamInfo<CallTypeCase>& param) {
        const std::int32_t code = param.param.code;
        return code < 0 ? "Minus" + std::to_string(-code) : std::to_string(code);
    });

namespace {

struct BadgeCase {
    std::int32_t code;
    bool off;
    std::int64_t seconds;  // with a quota of 10 minutes
    std::int64_t number;
};

void PrintTo(const BadgeCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class BadgeTypeCodes : public StoredCodes, public ::testing::WithParamInterface<BadgeCase> {};

}  // namespace

// The daemon reads the stored code, keeps it in the file as it was, and
// counts it: a code it does not know is a "Total" of both directions.
TEST_P(BadgeTypeCodes, TheDaemonsBadgeOfAStoredCode) {
    const BadgeCase& c = GetParam();
    device.writeSettings(
        {{SettingsKeys::kBadgeType, "<integer>" + std::to_string(c.code) + "</integer>"},
         {SettingsKeys::kLastFromDate, "<real>1000000</real>"}});
    SettingsFile settings = SettingsFile::load();
    const DaemonSettings read = DaemonSettings::read(settings, kTo);
    EXPECT_EQ(SettingsCodes::code(read.badgeType), c.code);
    EXPECT_EQ(read.badgeType == BadgeType::Off, c.off);
    EXPECT_TRUE(settings.save());
    EXPECT_EQ(SettingsFile::load().integerValue(SettingsKeys::kBadgeType), c.code);
    if (c.off) {
        return;
    }
    const auto seconds =
        CallHelper::countBadgeFrom(read.start, {read.excludedPeriods, read.excludedEntries},
                                   read.billingPlan, read.badgeType, 10);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_EQ(*seconds, c.seconds);
    EXPECT_EQ(CallHelper::badgeNumber(*seconds, read.badgeType), c.number);
}

INSTANTIATE_TEST_SUITE_P(Codes, BadgeTypeCodes,
                         ::testing::Values(BadgeCase{0, false, 180, 3}, BadgeCase{1, false, 60, 1},
                                           BadgeCase{2, false, 120, 2}, BadgeCase{3, true, 0, 0},
                                           BadgeCase{4, false, 420, 7}, BadgeCase{5, false, 540, 9},
                                           BadgeCase{6, false, 480, 8}, BadgeCase{7, false, 180, 3},
                                           BadgeCase{-1, false, 180, 3}),
                         [](const ::testing::TestParamInfo<BadgeCase>& param) {
                             const std::int32_t code = param.param.code;
                             return code < 0 ? "Minus" + std::to_string(-code)
                                             : std::to_string(code);
                         });

}  // namespace tollmeter::test
