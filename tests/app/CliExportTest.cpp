// tollmeter-cli's `calls --csv` against the call list's own export: the real
// executable on the application's device writes the same bytes, and under
// the call type and contact that the main screen saved, `totals` is the
// main screen's figure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CallCsv.h"
#include "platform/PrivateFile.h"
#include "reports/RecordViewController.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/reports/InsightScreenTest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "toolkit/UITableView.h"

namespace tollmeter {
namespace {

using ui::UITestSupport;

class CliExportTest : public test::InsightScreenTest {};

}  // namespace

TEST_F(CliExportTest, CallsAsCsvAreTheCallListsExport) {
    // A name that needs quotes, and a call of the other direction.
    device.addContact("Tan, Mei", "\"Junior\"", std::nullopt, {"+65 8222 3333"});
    device.addStoredCall("+6582223333", test::localTime(2026, 3, 12, 14, 5, 9), 75, kIn);
    launch();
    ASSERT_TRUE(UITestSupport::tapRow(rv->filterTableView(), 2, 0));
    UITestSupport::processEvents();
    auto* list = dynamic_cast<RecordViewController*>(navigation->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 4);
    list->exportData();
    const std::string exported = PrivateFile::read(CallCsv::exportPath()).value_or("(none)");

    // The child reads the zone from TZ, as every program of the device does.
    test::ScopedEnvironment zoneOfTheChild({{"TZ", std::string("Asia/Singapore")}});
    const test::ChildProcess::Finished cli =
        test::ChildProcess::run(test::ChildProcess::binary("tollmeter-cli"),
                                {"calls", "--csv", "--from", "2026-03-01", "--to", "2026-03-20"});
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(cli.out, exported);
    EXPECT_NE(exported.find("\"Tan, Mei \"\"Junior\"\"\""), std::string::npos) << exported;
}

TEST_F(CliExportTest, UnderTheSavedCallTypeAndContactTotalsAndCallsAreTheMainScreens) {
    // Mei's incoming call on a weekday, so that the call type chooses.
    device.addStoredCall("+6591234567", test::localTime(2026, 3, 12, 14), 75, kIn);
    {
        SettingsFile settings = SettingsFile::load();
        settings.setText(SettingsKeys::kMessageType, "2");
        settings.setText(SettingsKeys::kLastRecordNumber, "+6591234567");
        ASSERT_TRUE(settings.save()) << settings.failure();
    }
    launch();
    // Mei's outgoing calls: 61 s billed 90 s, and 1200 s.
    EXPECT_EQ(rv->msgCount(), 1290);
    ASSERT_TRUE(UITestSupport::tapRow(rv->filterTableView(), 2, 0));
    UITestSupport::processEvents();
    auto* list = dynamic_cast<RecordViewController*>(navigation->topViewController());
    ASSERT_NE(list, nullptr);
    list->exportData();
    const std::string exported = PrivateFile::read(CallCsv::exportPath()).value_or("(none)");

    // The child's clock is the machine's: the range is the main screen's
    // cycle so far, given.
    test::ScopedEnvironment zoneOfTheChild({{"TZ", std::string("Asia/Singapore")}});
    const std::vector<std::string> range{"--from", "2026-03-01", "--to", "2026-03-20"};
    // The seconds of the last line of `totals`: "total     21m 30s (1290 s)".
    auto totalSeconds = [](const test::ChildProcess::Finished& run) {
        const std::size_t open = run.out.rfind("total     ");
        const std::size_t from = run.out.find('(', open);
        return open == std::string::npos || from == std::string::npos
                   ? std::string("(none)")
                   : run.out.substr(from + 1, run.out.find(' ', from) - from - 1);
    };
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), range.begin(), range.end());
        return test::ChildProcess::run(test::ChildProcess::binary("tollmeter-cli"), args);
    };
    const test::ChildProcess::Finished totals = run({"totals"});
    ASSERT_EQ(totals.status, 0) << totals.err;
    EXPECT_EQ(totalSeconds(totals), std::to_string(rv->msgCount())) << totals.out;
    const test::ChildProcess::Finished calls = run({"calls", "--csv"});
    EXPECT_EQ(calls.status, 0) << calls.err;
    EXPECT_EQ(calls.out, exported);
    // The options choose over them: every call of the cycle.
    const test::ChildProcess::Finished every = run({"totals", "--type", "both", "--person", "all"});
    EXPECT_EQ(totalSeconds(every), std::to_string(1440 + 90)) << every.out;
}

}  // namespace tollmeter
