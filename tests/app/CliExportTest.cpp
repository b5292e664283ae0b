// tollmeter-cli's `calls --csv` against the call list's own export: the real
// executable on the application's device writes the same bytes.

#include <gtest/gtest.h>

#include <string>

#include "engine/CallCsv.h"
#include "platform/PrivateFile.h"
#include "reports/RecordViewController.h"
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

}  // namespace tollmeter
