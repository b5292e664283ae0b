/*
 * Compares the billing plans over the report's range and forecasts the current cycle or fixed
 * range, then shows both in one table screen. setRange only stores the range; reload does the
 * counting, and replaces the kept results once both have been read without failure. showForecast
 * then fills the header from m_forecast, while the table's rows take their figures from
 * m_comparison through planDetail. The settings are read through a reference to the shared state,
 * so each reload uses their present values.
 */
#include "reports/PlanComparisonViewController.h"

#include <unicode/datefmt.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/BillingPlan.h"
#include "platform/DeviceLocale.h"
#include "reports/ForecastChartView.h"
#include "settings/BillingCycle.h"
#include "toolkit/DisplayText.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/MediumDateFormat.h"
#include "toolkit/NSString.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

namespace {

using ui::tr_;

constexpr double kMillisPerSecond = 1000.0;
constexpr double kMargin = 20;
constexpr double kWidth = 280;

// "1 Mar", "1. März": a day of the cycle in the phone's date locale.
QString shortDate(TimePoint time) {
    UErrorCode status = U_ZERO_ERROR;
    // The skeleton names only the wanted parts, day and short month; ICU picks their order and
    // punctuation for the locale. If it has no formatter to give, the medium date is used so that
    // the label still shows a day.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(
        icu::UnicodeString("dMMM"), DeviceLocale::dates(), status));
    if (U_FAILURE(status) || !format) {
        return MediumDateFormat::mediumDateText(time);
    }
    icu::UnicodeString text;
    format->format(static_cast<UDate>(time) * kMillisPerSecond, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Whole minutes rounded down, used for the quota: 119 seconds give "1".
QString minutes(double seconds) {
    return QString::number(static_cast<long long>(std::floor(seconds / 60)));
}

// The nearest whole minute, with halves going up for positive times, used for the projection: 90
// and 119 seconds both give "2".
QString roundedMinutes(double seconds) {
    return QString::number(static_cast<long long>(std::llround(seconds / 60)));
}

std::shared_ptr<ui::UILabel> headerLabel(const ui::CGRect& frame, const ui::UIFont& font) {
    auto label = std::make_shared<ui::UILabel>(frame);
    label->setFont(font);
    label->setBackgroundColor(ui::UIColor::clearColor());
    // Longer texts, as in other languages, may shrink to 0.8 of the font size to fit the fixed
    // width.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.8);
    return label;
}

}  // namespace

// The state is kept by reference, not copied, so it must outlive this controller.
PlanComparisonViewController::PlanComparisonViewController(const MeterState& rv,
                                                           ReadFailed readFailed)
    : ui::UITableViewController(ui::UITableViewStyle::Grouped,
                                QStringLiteral("PlanComparisonViewController")),
      m_rv(rv),
      m_readFailed(std::move(readFailed)) {}

PlanComparisonViewController::~PlanComparisonViewController() = default;

// Nothing is counted here; the figures follow at the next reload. The footer, however, reads these
// two values directly, so the range and the reload belong together.
void PlanComparisonViewController::setRange(std::optional<TimePoint> from,
                                            std::optional<TimePoint> to) {
    m_from = from;
    m_to = to;
}

void PlanComparisonViewController::viewDidLoad() {
    ui::UITableViewController::viewDidLoad();
    setTitle(tr_("Plans"));
    tableView()->setRowHeight(kRowHeight);
    // Makes the labels and the chart that showForecast writes to, so it has to run before any
    // forecast is shown.
    buildHeader();
}

// The places are fixed and must fit within kHeaderHeight: the five text lines end at 104, the
// chart takes 110 to 184, and the day labels end at 199 of 204 points.
void PlanComparisonViewController::buildHeader() {
    m_header = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 320, kHeaderHeight});
    m_header->setBackgroundColor(ui::UIColor::clearColor());
    const ui::UIFont bold = ui::UIFont::boldSystemFontOfSize(15);
    const ui::UIFont plain = ui::UIFont::systemFontOfSize(14);
    m_cycleLabel = headerLabel({kMargin, 10, kWidth, 20}, bold);
    m_projectedLabel = headerLabel({kMargin, 32, kWidth, 18}, plain);
    m_quotaLabel = headerLabel({kMargin, 50, kWidth, 18}, plain);
    m_perDayLabel = headerLabel({kMargin, 68, kWidth, 18}, plain);
    m_runOutLabel = headerLabel({kMargin, 86, kWidth, 18}, plain);
    m_chart = std::make_shared<ForecastChartView>(ui::CGRect{kMargin, 110, kWidth, 74});
    const ui::UIFont small = ui::UIFont::systemFontOfSize(11);
    m_startLabel = headerLabel({kMargin, 185, kWidth / 2, 14}, small);
    // The two day labels split the chart's width, 20 to 160 and 160 to 300, and the second is
    // aligned right, so that each stands under its own end of the chart.
    m_endLabel = headerLabel({kMargin + kWidth / 2, 185, kWidth / 2, 14}, small);
    m_endLabel->setTextAlignment(ui::UITextAlignment::Right);
    for (const auto& label : {m_startLabel, m_endLabel}) {
        label->setTextColor(ui::UIColor::darkGrayColor());
    }
    const std::shared_ptr<ui::UIView> views[] = {m_cycleLabel,  m_projectedLabel, m_quotaLabel,
                                                 m_perDayLabel, m_runOutLabel,    m_chart,
                                                 m_startLabel,  m_endLabel};
    for (const std::shared_ptr<ui::UIView>& view : views) {
        m_header->addSubview(view);
    }
    tableView()->setTableHeaderView(m_header);
}

bool PlanComparisonViewController::reload() {
    // Called for its effect, not its result: the view has to be loaded, and the header built with
    // it, before showForecast touches the labels.
    view();
    // The report's calls: every contact, both directions.
    PlanComparison::Result comparison =
        PlanComparison::compare(m_from, m_to, nullptr, CallType::Both, m_rv.countFilter());
    // The billing cycle of the billing day; with a fixed start date there
    // is no cycle, and the forecast is of the main screen's own range and
    // quota, so that it leaves what "Duration Left" shows.
    const TimePoint now = Clock::now();
    // A missing end of the fixed range falls back to now, which is read once so that both ends and
    // the forecast share the same moment. Both branches use the same filter as the comparison
    // above, so the owner's exclusions count alike in the table and the header.
    CycleForecast::Result forecast =
        m_rv.saveFromDate == RangeMode::FixedStartDate
            ? CycleForecast::forecastRange(m_rv.from.value_or(now), m_rv.to.value_or(now), now,
                                           m_rv.callquota, nullptr, CallType::Both,
                                           m_rv.countFilter(), m_rv.billingPlan)
            : CycleForecast::forecast(m_rv.cycleDay, now, m_rv.callquota, nullptr, CallType::Both,
                                      m_rv.countFilter(), m_rv.billingPlan);
    // A store that cannot be read gives no figures of a part: what the
    // screen showed stays, and the notice says why.
    const SqliteFailure* failure = nullptr;
    // If both reads failed, the comparison's failure is the one reported. The pointer refers to a
    // local result, so it is valid only within this call.
    if (isReadFailure(comparison.status)) {
        failure = &comparison.failure;
    } else if (isReadFailure(forecast.status)) {
        failure = &forecast.failure;
    }
    if (failure != nullptr) {
        if (m_readFailed) {
            m_readFailed(*failure);
        }
        return false;
    }
    // Stored only after both reads have passed the check, so the header and the table change
    // together and an early return leaves the earlier figures whole.
    m_comparison = std::move(comparison);
    m_forecast = std::move(forecast);
    showForecast();
    tableView()->reloadData();
    return true;
}

void PlanComparisonViewController::showForecast() {
    const CycleForecast::Result& f = m_forecast;
    const CycleForecast::Cycle& cycle = f.cycle;
    m_cycleLabel->setText(ui::NSString::stringWithFormat(
        f.fixedRange ? tr_("Fixed start %@ – %@, day %@ of %@")
                     : tr_("Cycle %@ – %@, day %@ of %@"),
        {shortDate(cycle.start), shortDate(cycle.lastDay()), QString::number(f.dayOfCycle),
         QString::number(cycle.days())}));
    m_projectedLabel->setText(ui::NSString::stringWithFormat(
        tr_("Projected: %@ min by %@"),
        {roundedMinutes(f.projectedSeconds), shortDate(cycle.lastDay())}));
    // The index is held within the cycle's days: in a cycle of 30 days, 30 becomes 29 and -1
    // becomes 0. The inner max keeps the upper limit from falling below the lower one, which
    // std::clamp requires; dayStarts must hold at least one entry.
    auto dayText = [&](std::int32_t index) {
        return shortDate(cycle.dayStarts[static_cast<std::size_t>(
            std::clamp(index, 0, std::max(0, cycle.days() - 1)))]);
    };
    // The order of the cases matters. A missing quota comes first because the later cases read its
    // value, and a used-up quota comes before an ended range, so that a range that is both shows
    // the day the quota ran out.
    if (!f.quotaSeconds) {
        m_quotaLabel->setText(tr_("No call quota"));
        m_perDayLabel->setText(QString());
        m_runOutLabel->setText(QString());
    } else if (f.usedUp) {
        m_quotaLabel->setText(ui::NSString::stringWithFormat(
            tr_("Quota: %@ min, used up on %@"),
            {minutes(static_cast<double>(*f.quotaSeconds)), dayText(f.runOutDay.value_or(0))}));
        // Emptied rather than left alone, since the labels live on between reloads and would keep
        // the lines of an earlier forecast.
        m_perDayLabel->setText(QString());
        m_runOutLabel->setText(QString());
    } else if (f.ended) {
        // A range that ends now has no days ahead to share out.
        m_quotaLabel->setText(ui::NSString::stringWithFormat(
            tr_("Quota: %@ min, %@ left"), {minutes(static_cast<double>(*f.quotaSeconds)),
                                            DisplayText::shortDurationText(f.leftSeconds)}));
        m_perDayLabel->setText(QString());
        m_runOutLabel->setText(QString());
    } else {
        m_quotaLabel->setText(ui::NSString::stringWithFormat(
            tr_("Quota: %@ min, %@ left"), {minutes(static_cast<double>(*f.quotaSeconds)),
                                            DisplayText::shortDurationText(f.leftSeconds)}));
        // Rounded down to whole seconds, so the daily share is not overstated: 125.9 becomes 125.
        m_perDayLabel->setText(ui::NSString::stringWithFormat(
            tr_("%@ per remaining day"), {DisplayText::shortDurationText(static_cast<std::int64_t>(
                                             std::floor(f.leftPerRemainingDay)))}));
        // No run-out day here means that the quota is expected to last, which gets a text of its
        // own.
        m_runOutLabel->setText(
            f.runOutDay ? ui::NSString::stringWithFormat(tr_("Runs out on %@ at this pace"),
                                                         {dayText(*f.runOutDay)})
                        : tr_("Lasts to the cycle's end at this pace"));
    }

    // The chart gets running totals in minutes, not the single days: 120, 0 and 60 seconds become
    // 2, 2 and 3.
    std::vector<double> cumulative;
    double sum = 0;
    for (const std::int64_t seconds : f.dailySeconds) {
        sum += static_cast<double>(seconds) / 60;
        cumulative.push_back(sum);
    }
    // The projection and the quota are divided by 60 as well, to share the unit of the running
    // totals. A missing quota is passed as no value, which keeps it distinct from a quota of zero.
    m_chart->setFigures(std::move(cumulative), cycle.days(), f.projectedSeconds / 60,
                        f.quotaSeconds
                            ? std::optional<double>(static_cast<double>(*f.quotaSeconds) / 60)
                            : std::nullopt);
    m_startLabel->setText(shortDate(cycle.start));
    m_endLabel->setText(shortDate(cycle.lastDay()));
}

// A template, so that it takes the status type of either result as long as that type names these
// two values. Any other status counts as a result to be shown.
template <typename Status>
bool PlanComparisonViewController::isReadFailure(Status status) {
    return status == Status::StoreUnavailable || status == Status::QueryFailed;
}

// The plan number is used as an index without a check, so it must lie within the counted plans.
QString PlanComparisonViewController::planDetail(std::int32_t plan) const {
    const PlanComparison::Figures& figures = m_comparison.plans[static_cast<std::size_t>(plan)];
    QString text = DisplayText::shortDurationText(figures.total());
    if (plan == m_rv.billingPlan) {
        text += QStringLiteral(" · ") + tr_("your plan");
    }
    // The cheapest plans come as a list, so several can carry the mark, and the owner's plan can
    // carry both marks.
    const std::vector<std::int32_t> cheapest = m_comparison.cheapest();
    if (std::find(cheapest.begin(), cheapest.end(), plan) != cheapest.end()) {
        text += QStringLiteral(" · ") + tr_("cheapest");
    }
    return text;
}

int PlanComparisonViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 1;
}

int PlanComparisonViewController::numberOfRowsInSection(ui::UITableView*, int) {
    // The row number serves as the plan number throughout, so there is one row for each plan in
    // the order of BillingPlan.
    return BillingPlan::kCount;
}

std::shared_ptr<ui::UITableViewCell> PlanComparisonViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    static const QString kIdentifier = QStringLiteral("PlanCell");
    // A reused cell still carries another plan's contents, so everything that differs between rows
    // is set below for new and reused cells alike.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Subtitle, kIdentifier);
        cell->setSelectionStyle(ui::UITableViewCellSelectionStyle::None);
    }
    const std::int32_t plan = indexPath.row;
    cell->textLabel()->setText(tr_(BillingPlan::label(plan)));
    cell->detailTextLabel()->setText(planDetail(plan));
    // The check mark follows the shared state at the time the cell is filled, while the total
    // beside it dates from the last reload. None is set explicitly to clear a mark left on a
    // reused cell.
    const bool owners = plan == m_rv.billingPlan;
    cell->setAccessoryType(owners ? ui::UITableViewCellAccessoryType::Checkmark
                                  : ui::UITableViewCellAccessoryType::None);
    return cell;
}

double PlanComparisonViewController::heightForRowAtIndexPath(ui::UITableView*,
                                                             const ui::NSIndexPath&) {
    return kRowHeight;
}

QString PlanComparisonViewController::titleForHeaderInSection(ui::UITableView*, int) {
    return tr_("Billed time by plan");
}

QString PlanComparisonViewController::titleForFooterInSection(ui::UITableView*, int) {
    // With either end of the range unset there is nothing to name, so the footer is empty.
    if (!m_from || !m_to) {
        return {};
    }
    return ui::NSString::stringWithFormat(
        tr_("From %@ to %@, every contact, both directions"),
        {MediumDateFormat::mediumDateText(*m_from), MediumDateFormat::mediumDateText(*m_to)});
}

std::optional<ui::NSIndexPath> PlanComparisonViewController::willSelectRowAtIndexPath(
    ui::UITableView*, const ui::NSIndexPath&) {
    return std::nullopt;  // the rows only show
}

}  // namespace tollmeter
