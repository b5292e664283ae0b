// The report: opened behind the progress display, its rows and their frames,
// over a real device's call store.

#include <gtest/gtest.h>

#include <QDir>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "platform/Clock.h"
#include "reports/ReportViewController.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/TestDevice.h"
#include "toolkit/DelayedCall.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIProgressHUD.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

// The codes for the direction of a stored call: 4 is counted in the report's incoming column and 5
// in the outgoing one.
constexpr std::int32_t kIn = 4;
constexpr std::int32_t kOut = 5;

// Counts the paint events of the widget it filters.
class PaintCounter : public QObject {
public:
    // The counter only borrows the int, which must outlive it; the test that uses it declares the
    // int first, so it is destroyed last.
    explicit PaintCounter(int* paints) : m_paints(paints) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++*m_paints;
        }
        // The event is handed on and the base returns false, so the widget still paints. Returning
        // true would swallow the event and change what is being watched.
        return QObject::eventFilter(watched, event);
    }

private:
    int* m_paints;
};

// The application on a fresh device, the clock at 20 June 2026 in
// Singapore, with the main screen's range from 1 January on.
class ReportTest : public test::LaunchedAppTest {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        device.seed();
    }
    // Holds the clock at the same moment that launch() sets as the end of the range, so the tests
    // do not depend on the day they run.
    std::optional<TimePoint> pinnedNow() const override { return localTime(2026, 6, 20, 10); }

    // Hides the base's launch() and adds the range. If the base fails with a fatal failure this
    // returns before rv is touched; the caller, however, goes on.
    void launch() {
        ASSERT_NO_FATAL_FAILURE(LaunchedAppTest::launch());
        rv->state().from = localTime(2026, 1, 1);
        rv->state().to = localTime(2026, 6, 20, 10);
    }

    // Presses "Report" and lets the deferred generation run.
    ReportViewController* openReport() {
        // The tap only queues the work, and runDelayedCalls() then carries it out. The result is
        // null if another screen is on top afterwards.
        EXPECT_TRUE(UITestSupport::tap(rv->btnReport()));
        UITestSupport::runDelayedCalls();
        return dynamic_cast<ReportViewController*>(navigation->topViewController());
    }

    // Each row as "label | first | second" (rows by their top edge).
    static QStringList rows(const ReportViewController* report) {
        // The map sorts by the top edge, so rows come out from top to bottom whatever the order of
        // the labels, while the cells of one row keep the order of rowLabels().
        std::map<double, QStringList> byTop;
        for (const auto& label : report->rowLabels()) {
            // Labels that are not in the scroll view are passed over, so leftovers would not show
            // up in this text. The test of the repeated report counts rowLabels() as well for that
            // reason.
            if (label->superview() == report->scrollView()) {
                byTop[label->frame().y] << label->text();
            }
        }
        QStringList out;
        for (const auto& [top, cells] : byTop) {
            out << cells.join(QStringLiteral(" | "));
        }
        return out;
    }

    // Needs launch() first, which sets both ends of the range. The dates are written by the main
    // screen's own formatter, so the report must use the same form; the spacer's two empty cells
    // join to a bare bar.
    QStringList fixedRows() const {
        return {QStringLiteral("From | ") + rv->dates().text(*rv->state().from),
                QStringLiteral("To | ") + rv->dates().text(*rv->state().to), QStringLiteral(" | "),
                QStringLiteral("Month | Incoming (count) | Outgoing (count)")};
    }
};

TEST_F(ReportTest, TheProgressDisplayShowsFirstAndIsGoneBeforeTheReportSlidesIn) {
    launch();
    ASSERT_TRUE(UITestSupport::tap(rv->btnReport()));
    UITestSupport::processEvents();
    // The display is up and the work waits for the event loop.
    ASSERT_NE(UITestSupport::currentHUD(), nullptr);
    EXPECT_EQ(UITestSupport::currentHUD()->text(),
              QStringLiteral("Generating Report. Please wait."));
    EXPECT_TRUE(UITestSupport::currentHUD()->isShowing());
    // One pending call is the report that waits. The count must still be one after the second
    // press, otherwise two reports would be made.
    EXPECT_EQ(ui::DelayedCall::pendingCount(), 1);
    EXPECT_EQ(navigation->topViewController(), rv);
    // A second press while it waits makes no second report.
    UITestSupport::tap(rv->btnReport());
    EXPECT_EQ(ui::DelayedCall::pendingCount(), 1);

    UITestSupport::runDelayedCalls();
    EXPECT_EQ(UITestSupport::currentHUD(), nullptr);
    EXPECT_EQ(rv->aHUD(), nullptr);
    ASSERT_NE(rv->rvController(), nullptr);
    EXPECT_EQ(navigation->topViewController(), rv->rvController());
    // Two screens on the stack are the main screen and a single report.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Report"));
}

// With the real event loop (no shortcut through the delayed calls): the
// display is drawn at least once before the report's counting takes the
// loop, and it is gone when the report is on top.
TEST_F(ReportTest, TheProgressDisplayIsDrawnBeforeTheCountingBlocksTheLoop) {
    launch();
    ASSERT_TRUE(UITestSupport::tap(rv->btnReport()));
    ui::UIProgressHUD* hud = UITestSupport::currentHUD();
    ASSERT_NE(hud, nullptr);
    int paints = 0;
    PaintCounter counter(&paints);
    // The filter is installed before the event loop runs again, so the first paint is counted too.
    hud->widget()->installEventFilter(&counter);
    // The display is only hidden by generateReport, which does not return to
    // the event loop before: every paint it got came before the counting.
    ASSERT_TRUE(UITestSupport::processEventsUntil(
        [&] { return navigation->topViewController() == rv->rvController(); }));
    EXPECT_GT(paints, 0);
    EXPECT_EQ(UITestSupport::currentHUD(), nullptr);
}

TEST_F(ReportTest, NoCallsShowTheFourFixedRowsAndNoTotal) {
    launch();
    const ReportViewController* report = openReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(rows(report), fixedRows());
    // The content is a margin of 10 and 30 for each row: 10 + 30 * 4 = 130, which leaves no space
    // for a total.
    EXPECT_DOUBLE_EQ(report->scrollView()->contentSize().height, 130);
    EXPECT_DOUBLE_EQ(report->scrollView()->contentSize().width, 320);
}

TEST_F(ReportTest, RowsSitAtTheirFramesInTheBoldTwelvePointFont) {
    device.addStoredCall("+6591234567", localTime(2026, 3, 5, 9), 125, kIn);
    launch();
    const ReportViewController* report = openReport();
    ASSERT_NE(report, nullptr);
    // From, To and the spacer have two cells, the header, March and Total three.
    const auto& labels = report->rowLabels();
    ASSERT_EQ(labels.size(), 15u);
    std::size_t i = 0;
    for (int row = 0; row < 6; ++row) {
        const int cells = row < 3 ? 2 : 3;
        // The index i runs on through all rows, so the labels must be stored row by row and from
        // left to right.
        for (int cell = 0; cell < cells; ++cell, ++i) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", cell " << cell);
            const ui::CGRect frame = labels[i]->frame();
            // The first column reaches from 10 to 85, where the second begins. The second ends at
            // 190, which leaves a gap of 5 before the third at 195.
            EXPECT_DOUBLE_EQ(frame.x, cell == 0 ? 10 : cell == 1 ? 85 : 195);
            EXPECT_DOUBLE_EQ(frame.width, cell == 0 ? 75 : 105);
            EXPECT_DOUBLE_EQ(frame.y, 10 + 30 * row);
            EXPECT_DOUBLE_EQ(frame.height, 30);
            EXPECT_EQ(labels[i]->font(), ui::UIFont::boldSystemFontOfSize(12));
            EXPECT_TRUE(labels[i]->backgroundColor().isClear());
        }
    }
    EXPECT_DOUBLE_EQ(report->scrollView()->contentSize().height, 10 + 30 * 6);
    EXPECT_FALSE(report->scrollView()->showsHorizontalScrollIndicator());
    EXPECT_TRUE(report->scrollView()->showsVerticalScrollIndicator());
    EXPECT_FALSE(report->scrollView()->isPagingEnabled());
}

TEST_F(ReportTest, SeparatedMonthsGetTheirRowsInOrderAndAnIncomingOnlyMonthReadsZeroOutgoing) {
    // The calls are added out of order, May before March, and two lie at the very edge of their
    // month: the last second of 31 March and the first of 1 May. A month cut in another time zone
    // would move them.
    device.addStoredCall("+6591234567", localTime(2026, 5, 2, 12), 45, kOut);
    device.addStoredCall("+6591234567", localTime(2026, 3, 5, 9), 125, kIn);
    device.addStoredCall("+6591234567", localTime(2026, 3, 31, 23, 59, 59), 60, kIn);
    device.addStoredCall("+6591234567", localTime(2026, 5, 1, 0, 0, 0), 59, kIn);
    launch();
    const ReportViewController* report = openReport();
    ASSERT_NE(report, nullptr);
    QStringList expected = fixedRows();
    // March has 125 + 60 = 185 seconds, or 3m 5s; with the 59 of May the total is 244, or 4m 4s.
    // April has no calls and gets no row.
    expected << QStringLiteral("Mar 2026 | 3m 5s (2) | 0m (0)")
             << QStringLiteral("May 2026 | 59s (1) | 45s (1)")
             << QStringLiteral("Total | 4m 4s (3) | 45s (1)");
    EXPECT_EQ(rows(report), expected);
    EXPECT_DOUBLE_EQ(report->scrollView()->contentSize().height, 10 + 30 * 7);
}

// One billing plan with the lengths of its calls in seconds, and the incoming figure that April
// must show.
struct BillingCase {
    const char* name;
    std::int32_t plan;
    std::vector<std::int64_t> durations;
    const char* figure;
};

class ReportBillingTest : public ReportTest, public ::testing::WithParamInterface<BillingCase> {};

TEST_P(ReportBillingTest, EachCallIsBilledByItself) {
    // The plan is stored as the text of an integer element and must be there before launch(), so
    // that the application starts with it.
    device.writeSettings(
        {{"billingplan", "<integer>" + std::to_string(GetParam().plan) + "</integer>"}});
    int minute = 0;
    for (const std::int64_t duration : GetParam().durations) {
        // Each call starts a minute after the one before it, so that calls of equal length still
        // differ.
        device.addStoredCall("+6591234567", localTime(2026, 4, 3, 10, minute++), duration, kIn);
    }
    launch();
    const ReportViewController* report = openReport();
    ASSERT_NE(report, nullptr);
    const QStringList shown = rows(report);
    // Four fixed rows, April and the total make six, so April is at index 4.
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[4], QStringLiteral("Apr 2026 | %1 | 0m (0)").arg(GetParam().figure));
}

// Under plan 0 the seconds are simply added: 100 + 20 + 5 = 125, or 2m 5s. Under plan 1 each call
// is rounded up to a full minute before adding, so two calls of 10 seconds make 2m; rounding their
// sum of 20 would give 1m.
INSTANTIATE_TEST_SUITE_P(
    Plans, ReportBillingTest,
    ::testing::Values(BillingCase{"PerSecond59", 0, {59}, "59s (1)"},
                      BillingCase{"PerSecond60", 0, {60}, "1m (1)"},
                      BillingCase{"PerSecond125Over3", 0, {100, 20, 5}, "2m 5s (3)"},
                      BillingCase{"RoundUpTwoTenSecondCalls", 1, {10, 10}, "2m (2)"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(ReportTest, ARepeatedReportShowsTheSameRows) {
    device.addStoredCall("+6591234567", localTime(2026, 3, 5, 9), 125, kIn);
    device.addStoredCall("+6591234567", localTime(2026, 4, 5, 9), 30, kOut);
    launch();
    const ReportViewController* first = openReport();
    ASSERT_NE(first, nullptr);
    const QStringList once = rows(first);
    // The report must leave the stack first, as openReport() presses a button of the main screen.
    navigation->popViewControllerAnimated(false);
    UITestSupport::processEvents();
    const ReportViewController* second = openReport();
    EXPECT_EQ(second, first) << "the screen is kept";
    EXPECT_EQ(rows(second), once);
    // Three rows of two cells and four of three (header, March, April, total) make 6 + 12 = 18.
    // Labels kept from the first report would double that.
    EXPECT_EQ(second->rowLabels().size(), 18u) << "the old rows are gone";
}

TEST_F(ReportTest, TheMainScreensContactAndCallTypeFiltersDoNotApply) {
    device.addContact("Mei", "Tan", std::nullopt, {"+6591234567"});
    device.addStoredCall("+6591234567", localTime(2026, 3, 5, 9), 60, kIn);
    device.addStoredCall("+6598765432", localTime(2026, 3, 6, 9), 120, kOut);
    launch();
    Person mei;
    mei.setName("Mei Tan");
    mei.addNumber("+6591234567");
    // Together the two filters would leave only Mei's incoming call. The report must still count
    // the other number's outgoing call of 120 seconds, which reads 2m (1).
    rv->state().selectedPerson = mei;
    rv->state().messageType = 1;
    const ReportViewController* report = openReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(rows(report).at(4), QStringLiteral("Mar 2026 | 1m (1) | 2m (1)"));
}

TEST_F(ReportTest, HugeDurationsAreSummedWithoutWrapping) {
    // Two calls of about 95 years each: their sum overflows 32 bits.
    device.addStoredCall("+6591234567", localTime(2026, 3, 5, 9), 3'000'000'000, kOut);
    // Both calls are in March, so they meet in the month's sum as well as in the total:
    // 6,000,000,000 seconds, or 100,000,000 minutes. That is beyond a 32-bit number, signed or
    // unsigned.
    device.addStoredCall("+6591234567", localTime(2026, 3, 6, 9), 3'000'000'000, kOut);
    launch();
    const ReportViewController* report = openReport();
    ASSERT_NE(report, nullptr);
    const QStringList shown = rows(report);
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[4], QStringLiteral("Mar 2026 | 0m (0) | 100000000m (2)"));
    EXPECT_EQ(report->totalDurationOutgoing(), 6'000'000'000);
}

TEST_F(ReportTest, RendersTheReport) {
    device.addContact("Mei", "Tan", std::nullopt, {"+6591234567"});
    int day = 1;
    // April is left out, so the picture shows a gap between months. A month has month + 2 calls,
    // from 3 in January to 8 in June; the last is on 8 June, before the end of the range.
    for (const int month : {1, 2, 3, 5, 6}) {
        for (int k = 0; k < month + 2; ++k, ++day) {
            device.addStoredCall("+6591234567", localTime(2026, month, 1 + k, 9 + k % 8),
                                 37 * k + 20 * month + day % 7, k % 3 == 0 ? kOut : kIn);
        }
    }
    launch();
    ASSERT_NE(openReport(), nullptr);
    UITestSupport::processEvents();
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(), QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                               .filePath(QStringLiteral("ReportViewController.png"))));
}

}  // namespace
}  // namespace tollmeter
