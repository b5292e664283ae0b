// The report screens opened alone, over a shared state of their own: the
// screens they open in turn (a call's detail, the plan comparison) work
// from the state they were handed and tell the callback they were given of
// a call store they cannot read, whatever screen lies under them.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/CallRecord.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/SqliteFailure.h"
#include "reports/CallDetailViewController.h"
#include "reports/PlanComparisonViewController.h"
#include "reports/RecordViewController.h"
#include "reports/ReportViewController.h"
#include "tests/reports/InsightDevice.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

// A change of the state after the list was made, and what the detail of
// the call of 5550002 (Tuesday 3 March 10:00, 125 s in) then says.
struct DetailCase {
    const char* name;
    std::optional<std::int32_t> plan;
    std::vector<std::string> excludedNumbers;
    QStringList expected;  // rows of the detail that must be there
};

class CallListAloneTest : public test::InsightStateTest,
                          public ::testing::WithParamInterface<DetailCase> {
protected:
    static QStringList rows(const CallDetailViewController& detail) {
        QStringList out;
        for (const auto& section : detail.sections()) {
            for (const auto& row : section.rows) {
                out << section.title + QStringLiteral(": ") + row.caption + QStringLiteral(" | ") +
                           row.value;
            }
        }
        return out;
    }

    std::vector<CallRecord> calls;
};

TEST_P(CallListAloneTest, ACallsDetailIsExplainedWithTheStateTheListWasHanded) {
    const DetailCase& c = GetParam();
    calls.push_back(
        CallRecord::initWithPerson(Person(), "5550002", localTime(2026, 3, 3, 10), 125, kIn));
    auto list = std::make_shared<RecordViewController>(&calls, rv);
    show(list);
    if (c.plan) {
        rv.billingPlan = *c.plan;
    }
    for (const std::string& number : c.excludedNumbers) {
        Person entry;
        entry.setRecordID(Person::kNoRecord);
        entry.setName(number);
        entry.addNumber(number);
        rv.excludedPersonArray.push_back(entry);
    }

    ASSERT_TRUE(UITestSupport::tapRow(list->tableView(), 0, 0));
    UITestSupport::processEvents();
    auto* detail = dynamic_cast<CallDetailViewController*>(navigation->topViewController());
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail, list->detailController());
    const QStringList shown = rows(*detail);
    for (const QString& row : c.expected) {
        EXPECT_TRUE(shown.contains(row)) << row.toStdString() << " not in\n"
                                         << shown.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CallListAloneTest,
    ::testing::Values(DetailCase{"OwnersPlan",
                                 std::nullopt,
                                 {},
                                 {QStringLiteral("Billing: Plan | 60 / 30"),
                                  QStringLiteral("Billing: Billed | 2m 30s"),
                                  QStringLiteral("Totals: Counts | Yes")}},
                      DetailCase{"PlanChangedToPerSecond",
                                 0,
                                 {},
                                 {QStringLiteral("Billing: Plan | Per second"),
                                  QStringLiteral("Billing: Billed | 2m 5s")}},
                      DetailCase{
                          "NumberExcludedSince",
                          std::nullopt,
                          {"5550002"},
                          {QStringLiteral("Totals: Counts | No"),
                           QStringLiteral("Totals: Dropped by | the excluded number 5550002")}}),
    [](const ::testing::TestParamInfo<DetailCase>& param) {
        return std::string(param.param.name);
    });

class ReportAloneTest : public test::InsightStateTest {
protected:
    // The report of the state's range at the bottom of its own stack.
    ReportViewController& openReport() {
        report = std::make_shared<ReportViewController>(
            rv, [this](const SqliteFailure& failure) { failures.push_back(failure); });
        show(report);
        report->setFrom(rv.from);
        report->setTo(rv.to);
        report->initWithData({}, CallType::Both, rv.billingPlan);
        return *report;
    }

    std::shared_ptr<ReportViewController> report;
    std::vector<SqliteFailure> failures;
};

TEST_F(ReportAloneTest, ThePlansCountWithTheStateTheReportWasHanded) {
    openReport().showPlans();
    UITestSupport::processEvents();
    PlanComparisonViewController* plans = report->plansController();
    ASSERT_NE(plans, nullptr);
    ASSERT_EQ(navigation->topViewController(), plans);
    EXPECT_EQ(plans->comparison().plans[0].total(), 23 * 60 + 6);
    EXPECT_EQ(plans->planDetail(4), QStringLiteral("24m · your plan"));
    EXPECT_TRUE(failures.empty());

    // The state changes while the report is open: the next opening counts
    // with the state as it is then.
    navigation->popViewControllerAnimated(false);
    UITestSupport::processEvents();
    rv.periodArray.clear();
    rv.billingPlan = 0;
    report->showPlans();
    UITestSupport::processEvents();
    ASSERT_EQ(navigation->topViewController(), plans);
    EXPECT_EQ(plans->planDetail(0), QStringLiteral("24m 46s · your plan · cheapest"));
}

TEST_F(ReportAloneTest, AStoreThatCannotBeReadIsToldToTheCallbackAndTheReportStays) {
    ReportViewController& shown = openReport();
    device.writeFile(device.storePath(), "not a call store");
    shown.showPlans();
    UITestSupport::processEvents();
    EXPECT_EQ(navigation->topViewController(), report.get());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures.front().code, 0);
}

}  // namespace
}  // namespace tollmeter
