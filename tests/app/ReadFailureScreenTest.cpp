// The screens over a call store that cannot be read to its end: the main
// screen keeps the figures of its last count and its call list, the report,
// the charts and the plans are not shown with the figures of a part of the
// calls, and the notice says why.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QString>

#include <cstdint>
#include <string>

#include "app/RootViewController.h"
#include "platform/BadgeStore.h"
#include "platform/SqliteFailure.h"
#include "reports/ReportViewController.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/HeldLock.h"
#include "tests/support/StoreDamage.h"
#include "tests/support/TestDevice.h"
#include "toolkit/DisplayText.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIButton.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

// Three thousand calls of the billing cycle, a minute apart from 2 March on:
// enough for the date index of the call store to span many pages.
class ReadFailureScreenTest : public test::LaunchedAppTest {
protected:
    static constexpr int kCalls = 3000;

    ReadFailureScreenTest() : LaunchedAppTest("Asia/Singapore", usEnglish()) {}

    void SetUp() override {
        LaunchedAppTest::SetUp();
        device.seed();
        test::TestDevice::exec(
            device.storePath(),
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < " +
                std::to_string(kCalls - 1) +
                ") insert into call (address, date, duration, flags, id) select '+6591' || "
                "(100000 + i % 50), " +
                std::to_string(localTime(2026, 3, 2)) + " + i * 60, 60, 4 + i % 2, i from n");
        launch();
        ASSERT_EQ(rv->msgCount(), kCalls * 60);
        ASSERT_EQ(UITestSupport::currentAlert(), nullptr);
    }

    void damageStore() { test::StoreDamage::zeroMiddleLeafPage(device.storePath(), "call_date"); }

    static QString damagedText() {
        return DisplayText::readFailureText({SQLITE_CORRUPT, "database disk image is malformed"});
    }

    // The notice on top: "title | message", or "" when none is up.
    static QString notice() {
        ui::UIAlertView* alert = UITestSupport::currentAlert();
        return alert != nullptr ? alert->title() + QStringLiteral(" | ") + alert->message()
                                : QString();
    }

    QString durationRow() { return rowText(rv->filterTableView(), 2, 0); }
};

}  // namespace

TEST_F(ReadFailureScreenTest, TheMainScreenKeepsItsLastFiguresAndSaysWhy) {
    const QString shown = durationRow();
    ASSERT_EQ(shown, QStringLiteral("Call Duration | ") +
                         DisplayText::durationText(std::int64_t{kCalls} * 60));
    damageStore();
    UITestSupport::enterBackground();
    UITestSupport::becomeActive();
    UITestSupport::processEvents();
    EXPECT_EQ(notice(), QStringLiteral("ERROR! | ") + damagedText());
    EXPECT_EQ(rv->msgCount(), kCalls * 60);
    EXPECT_EQ(rv->tmpData().size(), static_cast<std::size_t>(kCalls));
    EXPECT_EQ(durationRow(), shown);
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(), QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                               .filePath(QStringLiteral("RootViewController-read-failure.png"))));
}

TEST_F(ReadFailureScreenTest, TheNoticeTellsTheOwnerWhatWentWrongInWords) {
    EXPECT_EQ(damagedText(),
              QStringLiteral("The call store is damaged: its calls cannot be read.\n\nThe figures "
                             "shown are those of the last count."));
    EXPECT_EQ(DisplayText::readFailureText({SQLITE_BUSY, "database is locked"}),
              QStringLiteral("The call store is locked by another program. Try again in a "
                             "moment.\n\nThe figures shown are those of the last count."));
    EXPECT_EQ(DisplayText::readFailureText({SQLITE_IOERR_READ, "disk I/O error"}),
              QStringLiteral("The calls cannot be read from the disk.\n\nThe figures shown are "
                             "those of the last count."));
    EXPECT_EQ(DisplayText::readFailureText({SQLITE_MISMATCH, "datatype mismatch"}),
              QStringLiteral("The calls cannot be read (datatype mismatch).\n\nThe figures shown "
                             "are those of the last count."));
}

// Another program holds the store past the busy timeout: the count fails
// and says so; once a later count succeeds the notice is taken down.
TEST_F(ReadFailureScreenTest, ALockIsSaidAndTheNoticeGoesOnceACountSucceeds) {
    test::HeldLock lock(device.storePath());
    rv->updateMessageCount();
    EXPECT_EQ(notice(), QStringLiteral("ERROR! | ") +
                            DisplayText::readFailureText({SQLITE_BUSY, "database is locked"}));
    EXPECT_EQ(rv->msgCount(), kCalls * 60);
    lock.release();
    device.addStoredCall("5550001", localTime(2026, 3, 19, 9), 60, 4);
    rv->updateMessageCount();
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(rv->msgCount(), (kCalls + 1) * 60);
}

// Leaving the foreground sets the badge from a count of its own: one that
// fails leaves the badge set last.
TEST_F(ReadFailureScreenTest, LeavingKeepsTheBadgeItSetLastWhenTheStoreCannotBeRead) {
    UITestSupport::enterBackground();
    const std::string minutes = std::to_string(kCalls);
    ASSERT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), minutes);
    UITestSupport::becomeActive();
    UITestSupport::processEvents();
    damageStore();
    UITestSupport::enterBackground();
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), minutes);
    EXPECT_EQ(ui::UIApplication::sharedApplication()->applicationIconBadgeNumber(), kCalls);
}

TEST_F(ReadFailureScreenTest, NoReportOfAPartOfTheCalls) {
    damageStore();
    ASSERT_TRUE(UITestSupport::tap(rv->btnReport()));
    UITestSupport::runDelayedCalls();
    UITestSupport::processEvents();
    EXPECT_EQ(UITestSupport::currentHUD(), nullptr);
    EXPECT_EQ(navigation->topViewController(), rv);
    EXPECT_EQ(notice(), QStringLiteral("ERROR! | ") + damagedText());
}

TEST_F(ReadFailureScreenTest, NoChartOfAPartOfTheCalls) {
    damageStore();
    ASSERT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
    UITestSupport::runDelayedCalls();
    UITestSupport::processEvents();
    EXPECT_EQ(UITestSupport::currentHUD(), nullptr);
    EXPECT_EQ(navigation->topViewController(), rv);
    EXPECT_EQ(rv->cvController(), nullptr);
    EXPECT_EQ(notice(), QStringLiteral("ERROR! | ") + damagedText());
    EXPECT_EQ(rv->tmpData().size(), static_cast<std::size_t>(kCalls)) << "the call list stays";
}

TEST_F(ReadFailureScreenTest, NoPlansOfAPartOfTheCalls) {
    ASSERT_TRUE(UITestSupport::tap(rv->btnReport()));
    UITestSupport::runDelayedCalls();
    UITestSupport::processEvents();
    auto* report = dynamic_cast<ReportViewController*>(navigation->topViewController());
    ASSERT_NE(report, nullptr);
    damageStore();
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    UITestSupport::processEvents();
    EXPECT_EQ(navigation->topViewController(), report) << "the report stays on screen";
    EXPECT_EQ(notice(), QStringLiteral("ERROR! | ") + damagedText());
}

// A history that cannot be read to its end is the sync's error, and nothing
// of it is copied.
TEST_F(ReadFailureScreenTest, AHistoryThatCannotBeReadIsTheSyncsError) {
    test::TestDevice::exec(
        device.historyPath(),
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 2999) insert "
        "into call (address, date, duration, flags, id) select '+6592' || (100000 + i % 50), " +
            std::to_string(localTime(2026, 3, 10)) + " + i * 60, 30, i % 2, i + 1 from n");
    test::StoreDamage::zeroMiddleLeafPage(device.historyPath(), "call");
    UITestSupport::enterBackground();
    UITestSupport::becomeActive();
    UITestSupport::processEvents();
    EXPECT_EQ(notice(), QStringLiteral("ERROR! | error code : 6"));
    EXPECT_EQ(rv->msgCount(), kCalls * 60);
}

}  // namespace tollmeter
