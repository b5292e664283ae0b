// The plan comparison opened from the report: its 13 rows with the owner's
// plan and the cheapest marked, the forecast block above them with its
// chart, a fresh count at each opening, and its render.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

#include "reports/ForecastChartView.h"
#include "reports/PlanComparisonViewController.h"
#include "reports/ReportViewController.h"
#include "tests/reports/InsightScreenTest.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/TextContrast.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationItem.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

// Reaches the plan comparison the way a user does, from the main screen through the report to its
// right bar button. The helpers use EXPECT and return a pointer, since gtest's ASSERT macros work
// only in functions returning void, so a test must check the result for null before going on.
class PlanScreenTest : public test::InsightScreenTest {
protected:
    ReportViewController* openReport() {
        EXPECT_TRUE(UITestSupport::tap(rv->btnReport()));
        // The delayed calls have to run before the navigation stack is read; the cast then gives
        // null if another screen is on top.
        UITestSupport::runDelayedCalls();
        return dynamic_cast<ReportViewController*>(navigation->topViewController());
    }

    PlanComparisonViewController* openPlans() {
        if (openReport() == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(UITestSupport::tapRightBarButton(navigation));
        UITestSupport::processEvents();
        return dynamic_cast<PlanComparisonViewController*>(navigation->topViewController());
    }

    // Every row as "label | detail", scrolled into sight one after another.
    static QStringList rows(PlanComparisonViewController* plans) {
        QStringList out;
        ui::UITableView* table = plans->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            // Only visible cells can be summarised, so each row is scrolled into sight and the
            // events are processed before it is read.
            table->scrollToRowAtIndexPath({0, row}, ui::UITableViewScrollPosition::None, false);
            UITestSupport::processEvents();
            for (const auto& cell : UITestSupport::visibleCells(table)) {
                // Neighbouring rows are visible at the same time. Without this test on the index
                // they would be added again for each row scrolled to.
                if (cell.indexPath.row == row) {
                    out << cell.summary() +
                               (cell.accessory == ui::UITableViewCellAccessoryType::Checkmark
                                    ? QStringLiteral(" ✓")
                                    : QString());
                }
            }
        }
        return out;
    }
};

}  // namespace

TEST_F(PlanScreenTest, ThePlansButtonOfTheReportOpensTheComparisonOfItsRange) {
    launch();
    ReportViewController* report = openReport();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_EQ(report->navigationItem()->rightBarButtonItem()->title(), QStringLiteral("Plans"));
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    UITestSupport::processEvents();
    auto* plans = dynamic_cast<PlanComparisonViewController*>(navigation->topViewController());
    ASSERT_NE(plans, nullptr);
    // The report holds the same controller object that was pushed, which is why a later opening
    // can find it again.
    EXPECT_EQ(plans, report->plansController());
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Plans"));
    EXPECT_EQ(UITestSupport::backButtonTitle(navigation), QStringLiteral("Report"));

    // The owner's plan bills what the report totals.
    ASSERT_EQ(plans->comparison().status, StoreStatus::OK);
    // Index 4 is the "60 / 30" row, the owner's plan in this state. Its 24 minutes must split into
    // the report's own incoming and outgoing totals, so that the two screens agree.
    const PlanComparison::Figures& owners = plans->comparison().plans[4];
    EXPECT_EQ(owners.incoming, report->totalDurationIncoming());
    EXPECT_EQ(owners.outgoing, report->totalDurationOutgoing());
    EXPECT_EQ(owners.total(), 24 * 60);

    // Every plan that ties for the lowest time is marked as cheapest: five of them bill 23m 6s
    // here. The tick comes from the cell's accessory, which rows() appends, and belongs to the
    // owner's plan alone.
    EXPECT_EQ(
        rows(plans),
        (QStringList{QStringLiteral("Per second | 23m 6s · cheapest"),
                     QStringLiteral("Round up to the higher min | 25m"),
                     QStringLiteral("60 / 1 | 23m 6s · cheapest"),
                     QStringLiteral("45 / 1 | 23m 6s · cheapest"),
                     QStringLiteral("60 / 30 | 24m · your plan ✓"),
                     QStringLiteral("30 / 1 | 23m 6s · cheapest"),
                     QStringLiteral("30 / 6 | 23m 12s"), QStringLiteral("60 / 10 | 23m 20s"),
                     QStringLiteral("60 / 6 | 23m 12s"), QStringLiteral("30 / 30 | 24m"),
                     QStringLiteral("Free 1st min and per sec | 23m 6s · cheapest"),
                     QStringLiteral("6 / 6 | 23m 12s"), QStringLiteral("10 / 10 | 23m 20s")}));
    EXPECT_EQ(UITestSupport::headerTitle(plans->tableView(), 0),
              QStringLiteral("Billed time by plan"));
    EXPECT_EQ(UITestSupport::footerTitle(plans->tableView(), 0),
              QStringLiteral("From Mar 1, 2026 to Mar 20, 2026, every contact, both directions"));
}

TEST_F(PlanScreenTest, TheForecastBlockShowsTheCyclesProjectionAndQuota) {
    launch();
    PlanComparisonViewController* plans = openPlans();
    ASSERT_NE(plans, nullptr);
    EXPECT_EQ(plans->cycleLabel()->text(), QStringLiteral("Cycle Mar 1 – Mar 31, day 20 of 31"));
    // 24 minutes in 19 days and 10 hours: 38 by the 31st; 76 minutes left
    // over 12 days.
    EXPECT_EQ(plans->projectedLabel()->text(), QStringLiteral("Projected: 38 min by Mar 31"));
    EXPECT_EQ(plans->quotaLabel()->text(), QStringLiteral("Quota: 100 min, 76m left"));
    // Days 20 to 31 count as 12 remaining days, today included: 76 minutes are 4560 seconds, and
    // 4560 / 12 = 380 seconds, or 6m 20s.
    EXPECT_EQ(plans->perDayLabel()->text(), QStringLiteral("6m 20s per remaining day"));
    EXPECT_EQ(plans->runOutLabel()->text(),
              QStringLiteral("Lasts to the cycle's end at this pace"));

    const ForecastChartView* chart = plans->chartView();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->daysInCycle(), 31);
    // One running total for each day up to today, day 20, and none for the days ahead. Index 0 is
    // March 1, so index 1 holds the 1.5 minutes used by the end of March 2, and the last entry is
    // the whole 24 minutes.
    ASSERT_EQ(chart->cumulativeMinutes().size(), 20u);
    EXPECT_DOUBLE_EQ(chart->cumulativeMinutes()[1], 1.5);
    EXPECT_DOUBLE_EQ(chart->cumulativeMinutes()[2], 4);
    EXPECT_DOUBLE_EQ(chart->cumulativeMinutes().back(), 24);
    // 19 days and 10 hours are 466 hours and the cycle has 744, so 24 * 744 / 466 is about 38.32.
    // The label shows this as 38, while the chart keeps the fraction.
    EXPECT_NEAR(chart->projectedMinutes(), 38.3, 0.05);
    EXPECT_EQ(chart->quotaMinutes(), 100.0);
    // The quota line sits at 100 of the 110 minutes of the axis.
    EXPECT_DOUBLE_EQ(chart->scaleMinutes(), 110);
    // The y coordinate grows downwards, so the larger number of minutes has the smaller y.
    EXPECT_LT(chart->yOf(100), chart->yOf(38));
    for (const auto& label : UITestSupport::labelTexts(plans->view())) {
        EXPECT_FALSE(label.isEmpty());
    }
}

TEST_F(PlanScreenTest, EachOpeningCountsTheMainScreensFieldsAnew) {
    launch();
    PlanComparisonViewController* plans = openPlans();
    ASSERT_NE(plans, nullptr);
    EXPECT_EQ(plans->comparison().plans[0].total(), 23 * 60 + 6);
    // Back to the main screen without animation, so that its report button can be tapped again by
    // openPlans().
    navigation->popToRootViewControllerAnimated(false);
    UITestSupport::processEvents();

    // The weekend counts again, and the owner switches to per second.
    rv->state().periodArray.clear();
    // Both fields are changed while the comparison is closed, and nothing tells it so. Only the
    // count made at the next opening can pick them up.
    rv->state().billingPlan = 0;
    PlanComparisonViewController* again = openPlans();
    ASSERT_EQ(again, plans);  // the same screen, kept
    // The weekend adds 100 seconds to the 1386 counted before: 1486 seconds, which is the 24m 46s
    // of the next line. Plan 0 is now the owner's and also the cheapest, so it carries both marks.
    EXPECT_EQ(again->comparison().plans[0].total(), 23 * 60 + 6 + 100);
    EXPECT_EQ(again->planDetail(0), QStringLiteral("24m 46s · your plan · cheapest"));
    // The forecast bills by the owner's plan, now per second, and so gives the same 1486 seconds
    // as row 0.
    EXPECT_EQ(again->forecast().billedSeconds, 23 * 60 + 6 + 100);
}

// With a fixed start date no monthly cycle is in force: the forecast is of
// the main screen's own range and quota, and says so, and what it leaves of
// the quota is the main screen's "Duration Left".
TEST_F(PlanScreenTest, WithAFixedStartDateTheForecastIsOfTheMainScreensRange) {
    // The call in February lies before the March cycle and counts only once the range starts on
    // February 10. Its 300 seconds are a whole number of half minutes, so the 60 / 30 plan adds
    // exactly 5 minutes to the 24.
    device.addStoredCall("5550002", localTime(2026, 2, 12, 10), 300, kOut);
    launch();
    rv->state().saveFromDate = 1;
    rv->state().cycleDay = 0;
    rv->state().from = localTime(2026, 2, 10);
    // The state is complete before the count is made, and the table is refreshed after it, so that
    // the "Duration Left" row shows the new figure: 100 - 29 = 71.
    rv->updateMessageCount();
    rv->refreshFilterTable();
    EXPECT_EQ(rv->msgCount(), 29 * 60);
    EXPECT_EQ(rowText(rv->filterTableView(), 2, 1), QStringLiteral("Duration Left | 71 mins"));
    PlanComparisonViewController* plans = openPlans();
    ASSERT_NE(plans, nullptr);
    EXPECT_EQ(plans->forecast().cycle.start, localTime(2026, 2, 10));
    EXPECT_EQ(plans->forecast().billedSeconds, rv->msgCount());
    // February 10 to 28 gives 19 days and March 1 to 20 another 20, both ends counted, which makes
    // 39. Day and length are equal because the range ends today.
    EXPECT_EQ(plans->cycleLabel()->text(),
              QStringLiteral("Fixed start Feb 10 – Mar 20, day 39 of 39"));
    EXPECT_EQ(plans->quotaLabel()->text(), QStringLiteral("Quota: 100 min, 71m left"));
    // The range ends now: nothing is projected beyond it.
    EXPECT_EQ(plans->projectedLabel()->text(), QStringLiteral("Projected: 29 min by Mar 20"));
    // With no days ahead there is no daily allowance and no run-out date to give, so both lines
    // are empty.
    EXPECT_EQ(plans->perDayLabel()->text(), QString());
    EXPECT_EQ(plans->runOutLabel()->text(), QString());
    EXPECT_EQ(plans->chartView()->daysInCycle(), 39);
    // The table is the report's, whose range starts at the fixed date.
    EXPECT_EQ(plans->comparison().plans[4].total(), 29 * 60);
}

// The marks after a plan's time ("· your plan", "· cheapest") are read at
// 4.5:1 or more, as drawn.
TEST_F(PlanScreenTest, ThePlansMarksAreReadable) {
    launch();
    PlanComparisonViewController* plans = openPlans();
    ASSERT_NE(plans, nullptr);
    // Focus is cleared so that no focus marking is drawn into the pixels being measured.
    ui::UIFocusSystem::clearFocus();
    // Row 0 carries the "cheapest" mark and row 4 the "your plan" mark, so both texts are
    // measured.
    for (const int row : {0, 4}) {
        ui::UITableView* table = plans->tableView();
        table->scrollToRowAtIndexPath({0, row}, ui::UITableViewScrollPosition::None, false);
        // The image is taken anew for each row, after the scroll, because the label's position
        // below is read from the table as it stands then.
        const QImage image = UITestSupport::render(delegate.window());
        const double scale = image.width() / delegate.window()->bounds().width;
        ui::UITableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        ASSERT_NE(cell, nullptr);
        const ui::UILabel* marks = cell->detailTextLabel();
        ASSERT_TRUE(marks->text().contains(QStringLiteral(" · "))) << marks->text().toStdString();
        const ui::CGRect r = marks->convertRectToView(marks->bounds(), nullptr);
        // The label's rectangle in window points, scaled and rounded to whole pixels of the image.
        const QRect box(static_cast<int>(std::ceil(r.x * scale)),
                        static_cast<int>(std::ceil(r.y * scale)),
                        static_cast<int>(std::floor(r.width * scale)),
                        static_cast<int>(std::floor(r.height * scale)));
        const test::TextContrast measured = test::measureTextContrast(image, box);
        // Equal colours would mean that no text was found in the box. This check tells that case
        // apart from text that is drawn but too faint.
        EXPECT_NE(measured.ink, measured.background) << marks->text().toStdString();
        EXPECT_GE(measured.ratio, 4.5)
            << marks->text().toStdString() << ": " << measured.ink.name().toStdString() << " on "
            << measured.background.name().toStdString();
    }
}

TEST_F(PlanScreenTest, RendersTheScreen) {
    // A few more calls, so that the chart has a shape.
    for (int day = 5; day <= 19; day += 2) {
        // Eight calls on the odd days from 5 to 19, between 90 and 450 seconds long: day 5 gives
        // 90 * (0 + 1) = 90 and day 9 gives 90 * (4 + 1) = 450. The uneven lengths make the
        // chart's steps differ.
        device.addStoredCall("5550002", localTime(2026, 3, day, 9), 90 * (day % 5 + 1), kOut);
    }
    launch();
    // The quota is set after the launch and before the opening, since the comparison reads the
    // main screen's state as it opens.
    rv->state().callquota = 60;
    ASSERT_NE(openPlans(), nullptr);
    UITestSupport::processEvents();
    // Only the saving of the picture is checked. Its content is compared with nothing and is there
    // to be looked at.
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(), QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                               .filePath(QStringLiteral("PlanComparisonViewController.png"))));
}

}  // namespace tollmeter
