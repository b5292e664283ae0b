// The forecast block of the plan comparison opened alone over the state
// the report hands it: the quota's line in each of its states, what a
// screen reader hears of the chart, and the chart's red quota line.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/SqliteFailure.h"
#include "reports/ForecastChartView.h"
#include "reports/PlanComparisonViewController.h"
#include "tests/reports/InsightDevice.h"
#include "tests/support/AccessibleTree.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using ui::UITestSupport;

struct QuotaCase {
    const char* name;
    std::int32_t quota;
    const char* quotaLine;
    const char* perDayLine;
    const char* runOutLine;
    bool quotaDrawn;
    // What a screen reader hears of the chart.
    const char* chartReads;
};

class QuotaLineTest : public test::InsightStateTest,
                      public ::testing::WithParamInterface<QuotaCase> {
protected:
    // The comparison of the state's range as the report opens it, on
    // screen.
    PlanComparisonViewController* openPlans() {
        plans = std::make_shared<PlanComparisonViewController>(
            rv, [this](const SqliteFailure&) { ++failures; });
        plans->setRange(rv.from, rv.to);
        if (!plans->reload()) {
            return nullptr;
        }
        show(plans);
        return plans.get();
    }

    std::shared_ptr<PlanComparisonViewController> plans;
    int failures = 0;
};

// The quota's line in each of its states; the chart draws its red line only
// with a quota.
TEST_P(QuotaLineTest, TellsWhatIsLeftAndWhenItRunsOut) {
    const QuotaCase& c = GetParam();
    rv.callquota = c.quota;
    ASSERT_NE(openPlans(), nullptr);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(plans->quotaLabel()->text(), QString::fromUtf8(c.quotaLine));
    EXPECT_EQ(plans->perDayLabel()->text(), QString::fromUtf8(c.perDayLine));
    EXPECT_EQ(plans->runOutLabel()->text(), QString::fromUtf8(c.runOutLine));
    EXPECT_EQ(plans->chartView()->quotaMinutes().has_value(), c.quotaDrawn);
    QAccessibleInterface* chart = test::accessibleOf(plans->chartView());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name), QStringLiteral("Forecast"));
    EXPECT_EQ(chart->text(QAccessible::Description), QString::fromUtf8(c.chartReads));

    plans->tableView()->setContentOffset({0, 0});
    UITestSupport::processEvents();
    const QImage image = UITestSupport::render(window.get());
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80 ? 1 : 0;
        }
    }
    EXPECT_EQ(red > 0, c.quotaDrawn) << red << " red pixels";
}

INSTANTIATE_TEST_SUITE_P(
    Quotas, QuotaLineTest,
    ::testing::Values(QuotaCase{"Lasts", 100, "Quota: 100 min, 76m left",
                                "6m 20s per remaining day", "Lasts to the cycle's end at this pace",
                                true,
                                "used 24 min by day 20 of 31, projected 38 min, quota 100 min"},
                      // 6 minutes left at 1.2 a day: gone within 5 days, on the 25th.
                      QuotaCase{"RunsOut", 30, "Quota: 30 min, 6m left", "30s per remaining day",
                                "Runs out on Mar 25 at this pace", true,
                                "used 24 min by day 20 of 31, projected 38 min, quota 30 min"},
                      // 24 minutes reach 20 with the call of the 16th.
                      QuotaCase{"UsedUp", 20, "Quota: 20 min, used up on Mar 16", "", "", true,
                                "used 24 min by day 20 of 31, projected 38 min, quota 20 min"},
                      QuotaCase{"None", 0, "No call quota", "", "", false,
                                "used 24 min by day 20 of 31, projected 38 min, quota none"}),
    [](const ::testing::TestParamInfo<QuotaCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tollmeter
