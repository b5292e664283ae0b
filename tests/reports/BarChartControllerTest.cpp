/*
 * Checks the bar chart twice over: built directly from a list of seconds and a parallel list of
 * persons, and opened through the application from the pie chart's right bar button. Both ways end
 * in the scroll view's subviews, which are flattened to lines of text and compared as a whole, so
 * order, frames and wording are pinned together. The launched tests put contacts and calls on the
 * device before launching, since the pie chart has to be opened before the bars. They also look at
 * the main screen's lists afterwards, because opening the bars reorders them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "engine/Person.h"
#include "reports/BarChartController.h"
#include "reports/BarLine.h"
#include "reports/ChartViewController.h"
#include "reports/FullPieView.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/TestDevice.h"
#include "toolkit/UIAccessibilityElement.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

// Ten significant digits without trailing zeros: 10.0 reads "10" and 13.05 reads "13.05", so
// binary rounding noise far behind the point cannot make two equal frames differ as text.
QString number(double value) {
    return QString::number(value, 'g', 10);
}

QString frameText(const ui::CGRect& f) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(number(f.x), number(f.y), number(f.width), number(f.height));
}

// Every view the chart draws in the order it was added: "label (x, y, w,
// h) text" or "bar (x, y, w, h)" (a row's stand-in for a screen reader
// draws nothing).
QStringList rowsOf(const BarChartController& chart) {
    // The position in this list carries meaning: a row of the chart adds its name, its bar and its
    // value in turn, and the "Num" label comes last, so row i starts at index 3 * i.
    QStringList rows;
    for (const auto& view : chart.scrollView()->subviews()) {
        if (dynamic_cast<const ui::UIAccessibilityElement*>(view.get()) != nullptr) {
            continue;
        }
        if (const auto* label = dynamic_cast<const ui::UILabel*>(view.get())) {
            // Frame and text go in through one arg() call, which replaces both markers in a single
            // pass; a percent sign inside a label's text is therefore not taken for a marker.
            rows << QStringLiteral("label %1 %2").arg(frameText(label->frame()), label->text());
        } else if (dynamic_cast<const BarLine*>(view.get()) != nullptr) {
            rows << QStringLiteral("bar %1").arg(frameText(view->frame()));
        } else {
            // A view of an unexpected type still gets a line, so it fails the comparison instead
            // of going unnoticed.
            rows << QStringLiteral("other %1").arg(frameText(view->frame()));
        }
    }
    return rows;
}

Person named(const std::string& name) {
    Person person;
    person.setName(name);
    // The name doubles as the number, which gives the person a number without a second argument.
    person.addNumber(name);
    return person;
}

// One contact with a time, alone in a chart.
struct BarCase {
    const char* name;
    std::int64_t seconds;
    // Expected bar length in points: 10 + seconds / 20, held at 210. So 30 s gives 11.5 and 600 s
    // gives 40; 4000 s reaches 210 exactly and 4500 s, which would give 235, stays there.
    double bar;
    // Expected left edge of the value label: the bar starts at 110 and the label follows 20 points
    // after its end, but no further right than 250. A bar of 40 gives 110 + 40 + 20 = 170; a bar
    // of 130 would give 260 and is held at 250.
    double valueX;
    const char* text;
};

class BarRowTest : public ::testing::TestWithParam<BarCase> {
protected:
    // Reset before and after, so that a case neither starts from toolkit state of an earlier test
    // nor hands its own on.
    void SetUp() override { UITestSupport::reset(); }
    void TearDown() override { UITestSupport::reset(); }
};

TEST_P(BarRowTest, BarLengthValuePlaceAndText) {
    // The two lists are parallel: counts[i] holds the seconds of persons[i].
    std::vector<std::int64_t> counts = {GetParam().seconds};
    std::vector<Person> persons = {named("Ann Lee")};
    BarChartController chart;
    chart.init(counts, persons);
    EXPECT_EQ(rowsOf(chart),
              (QStringList{QStringLiteral("label (10, 40, 100, 30) Ann Lee"),
                           QStringLiteral("bar (110, 52, %1, 10)").arg(number(GetParam().bar)),
                           QStringLiteral("label (%1, 40, 110, 30) %2")
                               .arg(number(GetParam().valueX), QString::fromUtf8(GetParam().text)),
                           QStringLiteral("label (10, 10, 310, 30) Num : 1")}));
    // The height is 40 points plus 30 for a row, hence 70 here, 100 with two rows and 40 with
    // none.
    EXPECT_EQ(chart.scrollView()->contentSize(), (ui::CGSize{320, 70}));
}

// The values sit on both sides of the two limits: the label stops at 2200 s and the bar at 4000 s.
// The last one is close to the largest 64-bit value, where careless arithmetic would wrap to a
// negative length; its text is the exact quotient and remainder of a division by 60.
INSTANTIATE_TEST_SUITE_P(
    Times, BarRowTest,
    ::testing::Values(BarCase{"HalfAMinute", 30, 11.5, 141.5, "30s"},
                      BarCase{"OneMinuteOneSecond", 61, 13.05, 143.05, "1m 1s"},
                      BarCase{"TwoMinutes", 120, 16, 146, "2m"},
                      BarCase{"TenMinutes", 600, 40, 170, "10m"},
                      BarCase{"LabelJustBeforeItsLimit", 2000, 110, 240, "33m 20s"},
                      BarCase{"LabelAtItsLimit", 2200, 120, 250, "36m 40s"},
                      BarCase{"BarReachingUnderTheLabel", 2400, 130, 250, "40m"},
                      BarCase{"LongestBar", 4000, 210, 250, "66m 40s"},
                      BarCase{"LongerStillTheSameBar", 4500, 210, 250, "75m"},
                      BarCase{"HugeWithoutWrapping", std::numeric_limits<std::int64_t>::max() - 100,
                              210, 250, "153722867280912928m 27s"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// With no seconds to show even the "Num" label is left out. An empty list and a list of zeros must
// give the same result, since a contact without time gets no row.
TEST(BarChartTest, NoContactWithTimeGivesAnEmptyChart) {
    UITestSupport::reset();
    for (std::vector<std::int64_t> counts :
         {std::vector<std::int64_t>{}, std::vector<std::int64_t>{0, 0}}) {
        std::vector<Person> persons(counts.size(), named("Nobody"));
        BarChartController chart;
        chart.init(counts, persons);
        // Names the failing round by its list size, 0 or 2; it covers the expectations from here
        // to the end of the loop body.
        SCOPED_TRACE(counts.size());
        EXPECT_TRUE(rowsOf(chart).isEmpty());
        EXPECT_EQ(chart.uniqueNumbers(), 0);
        EXPECT_EQ(chart.scrollView()->contentSize(), (ui::CGSize{320, 40}));
    }
}

TEST(BarChartTest, EveryLabelIsOneBoldTwelvePointLineOnAClearBackground) {
    UITestSupport::reset();
    std::vector<std::int64_t> counts = {90, 30};
    std::vector<Person> persons = {named("Ann Lee"), named("Bob Tan")};
    BarChartController chart;
    chart.init(counts, persons);
    EXPECT_EQ(chart.title(), QStringLiteral("Bar Chart"));
    int labels = 0;
    for (const auto& view : chart.scrollView()->subviews()) {
        EXPECT_TRUE(view->backgroundColor().isClear());
        if (const auto* label = dynamic_cast<const ui::UILabel*>(view.get())) {
            ++labels;
            EXPECT_EQ(label->font(), ui::UIFont::boldSystemFontOfSize(12));
            EXPECT_EQ(label->numberOfLines(), 1);
        }
    }
    // Two rows of a name and a value, plus the "Num" label. The count also proves that the loop
    // met labels at all, without which its font checks would pass on nothing.
    EXPECT_EQ(labels, 5);
    ui::UIScrollView* scroll = chart.scrollView();
    EXPECT_FALSE(scroll->isPagingEnabled());
    EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
    EXPECT_TRUE(scroll->showsVerticalScrollIndicator());
    EXPECT_TRUE(scroll->backgroundColor().isClear());
    // The mask is a set of bits, so this one is tested by itself and others may be set beside it.
    EXPECT_NE(scroll->autoresizingMask() & ui::UIViewAutoresizingFlexibleHeight, 0u);
}

TEST(BarChartTest, ABarIsABlueBandAlongTheTopOfItsViewSevenAndAHalfPointsHigh) {
    UITestSupport::reset();
    auto window = std::make_shared<ui::UIWindow>();
    window->makeKeyAndVisible();
    auto bar = std::make_shared<BarLine>(ui::CGRect{110, 112, 40, 10});
    // With a clear background, blue pixels can come only from what the bar draws itself.
    bar->setBackgroundColor(ui::UIColor::clearColor());
    window->addSubview(bar);
    const QImage image = UITestSupport::render(window.get());
    const double s = ui::UIScreen::scale();
    // Frames are in points and the image in pixels, so coordinates are multiplied by the screen's
    // scale before they are cut to whole pixels.
    auto pixel = [&](double x, double y) {
        return image.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
    };
    const QColor blue(0, 0, 255);
    // The view covers x 110 to 150 and y 112 to 122, and the band should end at y 119.5. The blue
    // samples lie half a point or more inside the band, the others outside it, which keeps clear
    // of edge pixels that may be half covered.
    EXPECT_EQ(pixel(110.5, 112.5), blue);
    EXPECT_EQ(pixel(149.5, 118.5), blue);
    // This point is still inside the view, which ends at 122; it tells the band's height from the
    // view's.
    EXPECT_NE(pixel(130, 120), blue) << "below the band";
    EXPECT_NE(pixel(130, 111), blue) << "above the bar's view";
    EXPECT_NE(pixel(152, 114), blue) << "past the bar's length";
    UITestSupport::reset();
}

// The bar chart opened from the pie chart of the application.
class BarChartScreenTest : public test::LaunchedAppTest {
protected:
    void openPie() {
        // The tap merely schedules the chart; the delayed call has to run before the pie screen is
        // on the stack. A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
        UITestSupport::runDelayedCalls();
        ASSERT_EQ(navigation->topViewController(), rv->cvController());
    }
    BarChartController* openBars() {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. If
        // another screen is on top the cast gives null, so callers check the result before using
        // it.
        EXPECT_TRUE(UITestSupport::tapRightBarButton(navigation));
        UITestSupport::processEvents();
        return dynamic_cast<BarChartController*>(navigation->topViewController());
    }
    // The names in the order of the main screen's list, which runs parallel to cArray(); comparing
    // both shows that a reordering moved persons and seconds together.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const Person& person : rv->pArray()) {
            result.push_back(person.name());
        }
        return result;
    }
};

TEST_F(BarChartScreenTest, TwoContactsWithTimeGiveTwoRowsLongestFirst) {
    device.addContact("Ann", "Lee", std::nullopt, {"+6561234999"});
    device.addContact("Bob", "Tan", std::nullopt, {"+6598765432"});
    device.addContact("Carl", "Ng", std::nullopt, {"+6581112222"});
    device.addCall("+6561234999", localTime(2026, 3, 5, 9), 30, true);
    device.addCall("+6598765432", localTime(2026, 3, 6, 9), 0, false);
    device.addCall("+6581112222", localTime(2026, 3, 7, 9), 4500, true);
    launch();
    openPie();
    // The order before the bars are opened, kept here to contrast with the sorted order checked at
    // the end.
    ASSERT_EQ(rv->cArray(), (std::vector<std::int64_t>{30, 0, 4500}));

    BarChartController* chart = openBars();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Bar Chart"));
    EXPECT_EQ(chart->view()->backgroundColor(), ui::UIColor::groupTableViewBackgroundColor());
    // Bob's call of 0 s gives him no row and leaves him out of "Num". Carl's 4500 s come first
    // with bar and label at their limits; the second row lies 30 points lower.
    EXPECT_EQ(rowsOf(*chart), (QStringList{
                                  "label (10, 40, 100, 30) Carl Ng",
                                  "bar (110, 52, 210, 10)",
                                  "label (250, 40, 110, 30) 75m",
                                  "label (10, 70, 100, 30) Ann Lee",
                                  "bar (110, 82, 11.5, 10)",
                                  "label (141.5, 70, 110, 30) 30s",
                                  "label (10, 10, 310, 30) Num : 2",
                              }));
    EXPECT_EQ(chart->uniqueNumbers(), 2);
    EXPECT_EQ(chart->scrollView()->contentSize(), (ui::CGSize{320, 100}));
    // The main screen's lists are left in ascending order of seconds.
    EXPECT_EQ(rv->cArray(), (std::vector<std::int64_t>{0, 30, 4500}));
    EXPECT_EQ(names(), (std::vector<std::string>{"Bob Tan", "Ann Lee", "Carl Ng"}));
}

// The first opening leaves the main screen's lists sorted, so the second starts from a different
// order than the first did. The rows must come out the same nevertheless.
TEST_F(BarChartScreenTest, OpeningTwiceGivesTheSameRowsOnANewScreen) {
    device.addContact("Ann", "Lee", std::nullopt, {"+6561234999"});
    device.addCall("+6561234999", localTime(2026, 3, 5, 9), 61, true);
    device.addCall("5550002", localTime(2026, 3, 6, 9), 120, false);
    device.addCall("5550003", localTime(2026, 3, 7, 9), 45, false);
    launch();
    openPie();

    BarChartController* first = openBars();
    ASSERT_NE(first, nullptr);
    const QStringList rows = rowsOf(*first);
    // Three numbers with time: three rows of three views, and the "Num" label.
    EXPECT_EQ(rows.size(), 10);
    // A weak pointer watches the screen without keeping it alive. After the back button the raw
    // pointer may dangle, which is why the rows were copied out beforehand.
    const std::weak_ptr<ui::UIViewController> firstScreen = first->weak_from_this();
    ASSERT_TRUE(UITestSupport::tapBackButton(navigation));
    UITestSupport::processEvents();
    ASSERT_EQ(navigation->topViewController(), rv->cvController());
    EXPECT_TRUE(firstScreen.expired()) << "the stack was the only owner";

    BarChartController* second = openBars();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rowsOf(*second), rows);
    EXPECT_EQ(rows.front(), QStringLiteral("label (10, 40, 100, 30) 5550002"));
    EXPECT_EQ(rows[2], QStringLiteral("label (146, 40, 110, 30) 2m"));
    // Index 5 is the value label of the second row: 61 s gives a bar of 13.05, and 110 + 13.05 +
    // 20 = 143.05.
    EXPECT_EQ(rows[5], QStringLiteral("label (143.05, 70, 110, 30) 1m 1s"));
}

TEST_F(BarChartScreenTest, AnEmptyStoreGivesAnEmptyChart) {
    // Launched without contacts or calls; the pie screen must open all the same, since the bars
    // are reached through it.
    launch();
    openPie();
    BarChartController* chart = openBars();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(rowsOf(*chart).isEmpty());
    EXPECT_EQ(chart->scrollView()->contentSize(), (ui::CGSize{320, 40}));
}

TEST_F(BarChartScreenTest, RendersTheBarChart) {
    device.addContact("Ann", "Lee", std::nullopt, {"+6561234999"});
    device.addContact("Bob", "Tan", std::nullopt, {"+6598765432"});
    device.addContact("Carl", "Ng", std::nullopt, {"+6581112222"});
    device.addContact("Dora", "Lim", std::nullopt, {"+6590001111"});
    // The durations spread over the layout: 4530 s is past the bar's limit, 2405 s gives a bar of
    // 130.25 whose label is already held at 250, and 75 s gives a short bar of 13.75. The number
    // without a contact adds a row captioned with the number.
    device.addCall("+6561234999", localTime(2026, 3, 5, 9), 4530, true);
    device.addCall("+6598765432", localTime(2026, 3, 6, 9), 1500, false);
    device.addCall("+6581112222", localTime(2026, 3, 7, 9), 2405, true);
    device.addCall("+6590001111", localTime(2026, 3, 8, 9), 75, true);
    device.addCall("5550009", localTime(2026, 3, 9, 9), 900, false);
    launch();
    openPie();
    ASSERT_NE(openBars(), nullptr);
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(),
        QDir(QStringLiteral(TOLLMETER_SCREENS_DIR)).filePath("BarChartController.png")));
}

}  // namespace
}  // namespace tollmeter
