/*
 * Lays the chart out by hand in one scroll view: there is no data source, so the rows are plain
 * subviews placed at absolute y positions. loadView makes the scroll view, viewDidLoad sets it up,
 * and init sorts the caller's lists and adds the rows, then the header once their number is known.
 * Nothing removes rows again, so one screen is filled by one call of init.
 */
#include "reports/BarChartController.h"

#include "reports/BarLine.h"
#include "reports/MultipleSort.h"
#include "toolkit/DisplayText.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIAccessibilityElement.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIScrollView.h"

namespace tollmeter {

namespace {

// Offsets within a 30-point row: the bar's view spans y + 12 to y + 22.
constexpr double kBarTop = 12;
constexpr double kBarHeight = 10;
constexpr double kValueGap = 20;
// Ends at y 40, where the first row starts.
constexpr ui::CGRect kHeaderFrame{10, 10, 310, 30};
constexpr double kFontSize = 12;

std::shared_ptr<ui::UILabel> chartLabel(const ui::CGRect& frame, const QString& text) {
    auto label = std::make_shared<ui::UILabel>(frame);
    label->setFont(ui::UIFont::boldSystemFontOfSize(kFontSize));
    label->setBackgroundColor(ui::UIColor::clearColor());
    label->setText(text);
    return label;
}

}  // namespace

BarChartController::BarChartController() : ui::UIViewController(QStringLiteral("BarChartView")) {}

BarChartController::~BarChartController() = default;

void BarChartController::loadView() {
    auto root = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 320, 416});
    root->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth |
                              ui::UIViewAutoresizingFlexibleHeight);
    m_scrollView = std::make_shared<ui::UIScrollView>(root->bounds());
    m_scrollView->setAccessibilityRole(ui::UIAccessibilityRole::List);
    root->addSubview(m_scrollView);
    setView(root);
}

void BarChartController::viewDidLoad() {
    setTitle(ui::tr_("Bar Chart"));
    m_scrollView->setPagingEnabled(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(true);
    m_scrollView->setAutoresizingMask(ui::UIViewAutoresizingFlexibleHeight);
    m_scrollView->setBackgroundColor(ui::UIColor::clearColor());
    // A provisional size; init sets the real one once the rows are laid out.
    m_scrollView->setContentSize({320, 800});
}

double BarChartController::barLength(double seconds) {
    // 600 s gives 10 + 30 = 40 points; the formula reaches the cap of 210 at 4000 s.
    const double length = 10 + seconds / 20;
    return length > kLongestBar ? kLongestBar : length;
}

// `person` needs an entry for every one in `counts`, since one index reads both lists.
void BarChartController::init(std::vector<std::int64_t>& counts, std::vector<Person>& person) {
    // Loads the view first, because m_scrollView does not exist before loadView has run.
    view();
    MultipleSort::sortArrayUsingSelector(counts, MultipleSort::kCompare, person);

    // The sorted lists read backwards: the longest time first.
    double y = kFirstRowY;
    m_uniqueNumbers = 0;
    // The decrement sits in the test so that the unsigned index stops at 0; empty lists skip the
    // loop.
    for (std::size_t k = counts.size(); k-- > 0;) {
        const auto v = static_cast<double>(counts[k]);
        if (!(v > 0)) {
            continue;
        }
        ++m_uniqueNumbers;
        const QString name = DisplayText::displayName(person[k]);
        const QString duration = DisplayText::chartDurationText(counts[k]);
        // A screen reader and the keyboard take the row as one list item;
        // its labels and bar are only drawn.
        auto row = std::make_shared<ui::UIAccessibilityElement>(ui::CGRect{0, y, 320, kRowHeight});
        row->setAccessibilityLabel(name);
        row->setAccessibilityValue(duration);
        m_scrollView->addSubview(row);
        auto nameLabel = chartLabel({kNameX, y, kNameWidth, kRowHeight}, name);
        nameLabel->setAccessibilityElementsHidden(true);
        m_scrollView->addSubview(nameLabel);

        const double length = barLength(v);
        auto bar = std::make_shared<BarLine>(ui::CGRect{kBarX, y + kBarTop, length, kBarHeight});
        bar->setBackgroundColor(ui::UIColor::clearColor());
        m_scrollView->addSubview(bar);

        // 600 s: 110 + 40 + 20 = 170. From 2200 s on (a bar of 120) the time stays at x 250.
        double x = kBarX + length + kValueGap;
        if (!(x < kValueXLimit)) {
            x = kValueXLimit;
        }
        auto valueLabel = chartLabel({x, y, kValueWidth, kRowHeight}, duration);
        valueLabel->setAccessibilityElementsHidden(true);
        m_scrollView->addSubview(valueLabel);
        y += kRowHeight;
    }
    if (m_uniqueNumbers > 0) {
        m_scrollView->addSubview(chartLabel(
            kHeaderFrame, QStringLiteral("%1 : %2").arg(ui::tr_("count", "Num"),
                                                        QString::number(m_uniqueNumbers))));
    }
    // y is now the bottom edge of the last row: two rows give 40 + 2 * 30 = 100.
    m_scrollView->setContentSize({320, y});
}

}  // namespace tollmeter
