// tollmeter-cli over the call type and the contact filter that the
// application saved: totals and calls count what the main screen and its
// call list count, the report, the plans, the forecast and explain count
// every call as the application's report and plan comparison do, and
// --type and --person choose over the saved filters.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "settings/MeterState.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/cli/CliTest.h"

namespace tollmeter::test {

namespace {

using Json = nlohmann::json;

Json parsed(const Outcome& outcome) {
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    return Json::parse(outcome.out);
}

// The figures of the fixed device with no filter: every call of the cycle.
constexpr std::int64_t kAllIncoming = 150;
constexpr std::int64_t kAllOutgoing = 1290;

struct SavedFilterCase {
    const char* name;
    std::optional<std::string> messageType;  // "messagetype", absent when unset
    std::optional<std::string> lastNumber;   // "lastrecordnumber"
    const char* type;                        // the call type counted
    std::optional<std::string> person;       // the name of the person counted
    std::int64_t incoming;
    std::int64_t outgoing;
    std::size_t listed;  // the calls of the call list
};

class CliSavedFiltersTest : public CliTest, public ::testing::WithParamInterface<SavedFilterCase> {
protected:
    void SetUp() override {
        const SavedFilterCase& c = GetParam();
        SettingsFile settings = SettingsFile::load();
        if (c.messageType) {
            settings.setText(SettingsKeys::kMessageType, *c.messageType);
        }
        if (c.lastNumber) {
            settings.setText(SettingsKeys::kLastRecordNumber, *c.lastNumber);
        }
        ASSERT_TRUE(settings.save()) << settings.failure();
    }
};

}  // namespace

TEST_P(CliSavedFiltersTest, TotalsAndCallsCountWhatTheMainScreenCounts) {
    const SavedFilterCase& c = GetParam();
    const Json totals = parsed(runInProcess({"totals", "--json"}));
    EXPECT_EQ(totals["type"], c.type);
    if (c.person) {
        EXPECT_EQ(totals["person"]["name"], *c.person);
        EXPECT_EQ(totals["person"]["number"], *c.lastNumber);
    } else {
        EXPECT_TRUE(totals["person"].is_null()) << totals["person"];
    }
    EXPECT_EQ(totals["incoming_s"], c.incoming);
    EXPECT_EQ(totals["outgoing_s"], c.outgoing);
    EXPECT_EQ(totals["total_s"], c.incoming + c.outgoing);
    const Json calls = parsed(runInProcess({"calls", "--json"}));
    EXPECT_EQ(calls.size(), c.listed);

    // The main screen's figure and call list: its state as it launches now,
    // counted as its foreground refresh counts it.
    const SettingsFile settings = SettingsFile::load();
    MeterState state;
    state.load(settings);
    state.loadRange(settings, Clock::now());
    std::vector<CallRecord> records;
    const std::optional<CallCounter::Totals> screen =
        CallHelper::countCallsFrom(state.messageType, state.from, state.to, state.personFilter(),
                                   state.countFilter(), state.billingPlan, &records);
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(totals["total_s"], screen->total());
    ASSERT_EQ(calls.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(calls[i]["duration_s"], records[i].duration()) << i;
        EXPECT_EQ(calls[i]["number"], records[i].number()) << i;
    }
}

TEST_P(CliSavedFiltersTest, TypeAndPersonOnTheCommandLineChooseOverTheSavedFilters) {
    const Json totals =
        parsed(runInProcess({"totals", "--json", "--type", "both", "--person", "all"}));
    EXPECT_EQ(totals["type"], "both");
    EXPECT_TRUE(totals["person"].is_null()) << totals["person"];
    EXPECT_EQ(totals["incoming_s"], kAllIncoming);
    EXPECT_EQ(totals["outgoing_s"], kAllOutgoing);
    EXPECT_EQ(parsed(runInProcess({"calls", "--json", "--type=both", "--person=all"})).size(), 3u);
    const Json other = parsed(runInProcess({"totals", "--json", "--person", "5550002"}));
    EXPECT_EQ(other["person"]["name"], "5550002");
}

TEST_P(CliSavedFiltersTest, ReportPlansForecastAndExplainCountEveryCall) {
    const Json report = parsed(runInProcess({"report", "--json"}));
    EXPECT_EQ(report["type"], "both");
    EXPECT_TRUE(report["person"].is_null());
    EXPECT_EQ(report["total"]["incoming_s"], kAllIncoming);
    EXPECT_EQ(report["total"]["outgoing_s"], kAllOutgoing);
    const Json plans = parsed(runInProcess({"plans", "--json"}));
    EXPECT_EQ(plans["type"], "both");
    EXPECT_EQ(plans["plans"][4]["total_s"], kAllIncoming + kAllOutgoing);
    const Json forecast = parsed(runInProcess({"forecast", "--json"}));
    EXPECT_EQ(forecast["type"], "both");
    EXPECT_TRUE(forecast["person"].is_null());
    EXPECT_EQ(forecast["billed_s"], kAllIncoming + kAllOutgoing);
    // An incoming call of 5550002 and an outgoing one of Jürgen: both found
    // whatever the saved filters.
    for (const char* id : {"2", "8"}) {
        EXPECT_EQ(parsed(runInProcess({"explain", "--json", "--id", id})).size(), 1u) << id;
    }
}

// The cycle so far of the fixed device (CliTest): Jürgen out 90 s and
// 1200 s, 5550002 in 150 s and out 0 s (counted, not listed); the nameless
// contact's call is dropped.
INSTANTIATE_TEST_SUITE_P(
    Saved, CliSavedFiltersTest,
    ::testing::Values(
        SavedFilterCase{"NoneSaved", std::nullopt, std::nullopt, "both", std::nullopt, 150, 1290,
                        3},
        SavedFilterCase{"Incoming", "1", std::nullopt, "in", std::nullopt, 150, 0, 1},
        SavedFilterCase{"OutgoingOfAContact", "2", "+49301234567", "out", "J\u00fcrgen Wei\u00df",
                        0, 1290, 2},
        SavedFilterCase{"IncomingOfANumber", "1", "5550002", "in", "5550002", 150, 0, 1},
        SavedFilterCase{"BothOfANumber", "0", "5550002", "both", "5550002", 150, 0, 1},
        // A contact without a name is no filter: the application shows "All".
        SavedFilterCase{"ANamelessContact", std::nullopt, "+4930555", "both", std::nullopt, 150,
                        1290, 3}),
    [](const ::testing::TestParamInfo<SavedFilterCase>& param) {
        return std::string(param.param.name);
    });

TEST_F(CliTest, TheSavedFiltersAreSaidAndEachOptionReplacesItsOwn) {
    SettingsFile settings = SettingsFile::load();
    settings.setText(SettingsKeys::kMessageType, "2");
    settings.setText(SettingsKeys::kLastRecordNumber, "+49301234567");
    ASSERT_TRUE(settings.save()) << settings.failure();
    EXPECT_EQ(runInProcess({"totals"}).out,
              "range     2026-03-01T00:00:00+01:00 to 2026-03-20T10:00:00+01:00\n"
              "plan      4 (60 / 30)\n"
              "person    J\u00fcrgen Wei\u00df\n"
              "outgoing  21m 30s (1290 s)\n"
              "total     21m 30s (1290 s)\n");
    // --type leaves the saved person, --person the saved type.
    const Json both = parsed(runInProcess({"totals", "--json", "--type", "both"}));
    EXPECT_EQ(both["person"]["name"], "J\u00fcrgen Wei\u00df");
    EXPECT_EQ(both["total_s"], 1290);  // Jürgen's one incoming call is on the weekend
    const Json everyone = parsed(runInProcess({"totals", "--json", "--person", "all"}));
    EXPECT_EQ(everyone["type"], "out");
    EXPECT_TRUE(everyone["person"].is_null());
    EXPECT_EQ(everyone["total_s"], kAllOutgoing);
    const Json number = parsed(runInProcess({"calls", "--json", "--person", "5550002"}));
    EXPECT_EQ(number.size(), 0u);  // its outgoing call lasted 0 s
}

}  // namespace tollmeter::test
