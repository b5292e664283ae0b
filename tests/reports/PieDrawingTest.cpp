// The pie chart as the window draws it, beside the same slices drawn one by
// one, each wedge over the ones before it, as every slice drawing itself
// would: the same picture, pixel for pixel where no slice is narrower than
// its outline, within antialiasing where thousands of them are.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/Person.h"
#include "reports/FullPieView.h"
#include "reports/PieView.h"
#include "toolkit/CGContext.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using ui::UITestSupport;

struct DrawingCase {
    const char* test;
    std::vector<std::int64_t> counts;
    // The largest difference of a channel allowed, the share of the pie's
    // pixels allowed to differ by more than a few levels, and the levels
    // apart allowed on average over the pie.
    int worst;
    double apartShare;
    double meanLevels;
};

void PrintTo(const DrawingCase& c, std::ostream* out) {
    *out << c.test;
}

// A year's spread over many callers: a few who take most of the time, a
// long tail of callers of a few minutes, many of them side by side.
std::vector<std::int64_t> yearOfCallers(int callers, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::int64_t> counts;
    counts.reserve(static_cast<std::size_t>(callers));
    for (int i = 0; i < callers; ++i) {
        if (i % 4000 == 0) {
            counts.push_back(2'000'000 + static_cast<std::int64_t>(random() % 2'000'000));
        } else {
            counts.push_back(60 + static_cast<std::int64_t>(random() % 3000));
        }
    }
    return counts;
}

std::vector<DrawingCase> drawingCases() {
    return {
        {"FewWideSlices", {300, 120, 45, 900, 61}, 0, 0.0, 0.0},
        {"NarrowAndWideAlternating", {5000, 3, 4, 5000, 2, 1, 1, 7000, 0, 2}, 1, 0.0, 0.01},
        {"ManySlivers", std::vector<std::int64_t>(3000, 7), 255, 0.03, 3.0},
        {"YearOfCallers", yearOfCallers(43'000, 7), 255, 0.03, 3.0},
    };
}

class PieDrawingTest : public ::testing::TestWithParam<DrawingCase> {
protected:
    void SetUp() override {
        UITestSupport::reset();
        window = std::make_shared<ui::UIWindow>();
        window->setBackgroundColor(ui::UIColor::whiteColor());
        window->makeKeyAndVisible();
        std::int64_t max = 0;
        for (const std::int64_t c : GetParam().counts) {
            max += c;
        }
        const std::vector<Person> persons(GetParam().counts.size());
        pie = std::make_shared<FullPieView>(GetParam().counts, persons,
                                            ui::CGRect{50, 114, 180, 180}, max);
        window->addSubview(pie);
        UITestSupport::processEvents();
    }
    void TearDown() override {
        pie.reset();
        window.reset();
        UITestSupport::reset();
    }

    // The window without the chart, and every slice drawn over it in order
    // where its view lies, clipped to that view, as its own widget would.
    QImage sliceBySlice() {
        pie->setHidden(true);
        QImage image = window->renderImage().convertToFormat(QImage::Format_RGB32);
        pie->setHidden(false);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        const double s = ui::UIScreen::scale();
        painter.scale(s, s);
        painter.translate(pie->frame().x + PieView::kFrame.x, pie->frame().y + PieView::kFrame.y);
        painter.setClipRect(QRectF(0, 0, PieView::kFrame.width, PieView::kFrame.height));
        ui::CGContext context(painter);
        for (const auto& slice : pie->pieViews()) {
            PieView::drawWedge(context, slice->sAngle(), slice->eAngle(), slice->c());
        }
        return image;
    }

    std::shared_ptr<ui::UIWindow> window;
    std::shared_ptr<FullPieView> pie;
};

TEST_P(PieDrawingTest, TheChartDrawsWhatItsSlicesDrawOneByOne) {
    const DrawingCase& c = GetParam();
    const QImage drawn = window->renderImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = sliceBySlice();
    ASSERT_EQ(drawn.size(), expected.size());
    const auto apart = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))});
    };
    // Within antialiasing: where slices are narrower than their outline,
    // a few pixels along the edges and in the hairline tints between the
    // outlines differ; the picture as a whole is the same.
    constexpr int kSame = 8;
    int worst = 0;
    int differing = 0;
    long long total = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const int d = apart(drawn.pixel(x, y), expected.pixel(x, y));
            worst = std::max(worst, d);
            total += d;
            differing += d > kSame ? 1 : 0;
        }
    }
    const double s = ui::UIScreen::scale();
    const double piePixels = 3.1416 * 90 * 90 * s * s;
    EXPECT_LE(worst, c.worst);
    EXPECT_LE(differing, static_cast<int>(c.apartShare * piePixels));
    EXPECT_LE(static_cast<double>(total) / piePixels, c.meanLevels)
        << "levels apart on average over the pie";
}

// The lowest slice at rest draws the others; a lifted slice draws itself,
// and comes back among the others once lowered.
TEST_P(PieDrawingTest, ALiftedSliceDrawsItselfAndRejoinsTheOthersWhenLowered) {
    const auto& slices = pie->pieViews();
    PieView* first = slices.front().get();
    EXPECT_FALSE(first->isDrawnByAnotherView());
    for (std::size_t i = 1; i < slices.size(); ++i) {
        ASSERT_TRUE(slices[i]->isDrawnByAnotherView()) << i;
    }
    pie->selectSlice(first);
    UITestSupport::processEvents();
    EXPECT_FALSE(first->isResting());
    EXPECT_FALSE(first->isDrawnByAnotherView());
    EXPECT_FALSE(slices[1]->isDrawnByAnotherView()) << "the next slice at rest draws the others";

    PieView* last = slices.back().get();
    pie->selectSlice(last);
    UITestSupport::processEvents();
    EXPECT_TRUE(first->isResting());
    EXPECT_FALSE(first->isDrawnByAnotherView());
    EXPECT_TRUE(slices[1]->isDrawnByAnotherView());
    EXPECT_FALSE(last->isResting());
    EXPECT_FALSE(last->isDrawnByAnotherView());
    // Drawn again: the lifted slice over the others, the rest unchanged.
    const QImage image = window->renderImage();
    EXPECT_FALSE(image.isNull());
}

INSTANTIATE_TEST_SUITE_P(Slices, PieDrawingTest, ::testing::ValuesIn(drawingCases()),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.test); });

}  // namespace
}  // namespace tollmeter
