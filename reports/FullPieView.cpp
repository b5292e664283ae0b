/*
 * Builds a pie of slice views from counts, lifts one slice at a time by touch or arrow key, and
 * paints the slices at rest in one go. The constructor lays the slices end to end and keeps a
 * second list of whole-degree ranges, matched to them by index. A touch is scaled to a unit
 * circle, turned into an angle and looked up in those ranges; touch and keyboard then meet in
 * selectSlice, which alone changes the lifted slice. One slice at rest acts as painter for the
 * others, and it is chosen anew whenever restingChanged runs.
 */
#include "reports/FullPieView.h"

#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

#include <QKeyEvent>

#include "platform/Clock.h"
#include "reports/PieView.h"
#include "toolkit/CGContext.h"
#include "toolkit/DisplayText.h"

#include "toolkit/UIAccessibility.h"
#include "toolkit/UILabel.h"

namespace tollmeter {

namespace {

constexpr ui::CGRect kTitleFrame{0, -50, 200, 100};
constexpr int kTitleLines = 5;
constexpr ui::CGRect kCaptionFrame{-50, 210, 320, 150};
constexpr int kCaptionLines = 7;

// A slice's end in whole degrees, truncated toward zero (and kept within
// the integer range for a share that is out of all proportion).
std::int32_t truncatedDegrees(double degrees) {
    // Must come before the clamp: fmax ignores a NaN operand, so NaN would otherwise come out as
    // the lowest integer.
    if (std::isnan(degrees)) {
        return 0;
    }
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::fmin(std::fmax(degrees, kLow), kHigh)));
}

// "%.2f" as the C library writes it, whatever the locale.
QString percentText(double percent) {
    // A sign, 309 digits, the point and two decimals make 313 characters at most.
    char text[400];  // room for the longest double in fixed notation
    const auto result =
        std::to_chars(text, text + sizeof text, percent, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) {
        return QString::number(percent, 'f', 2);
    }
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}

// The touch test's view of a point of the chart view: the pie's radius is
// 1, its centre 0, in 32-bit floats.
struct PiePoint {
    float x;
    float y;

    static PiePoint of(ui::CGPoint location) {
        const auto lx = static_cast<float>(location.x);
        const auto ly = static_cast<float>(location.y);
        // The extra 50 is the pie's offset down the view: (90, 140) maps to (0, 0), and (180, 140)
        // to (1, 0) on the rim.
        return {(lx - 90.0f) / 90.0f, (ly - 50.0f - 90.0f) / 90.0f};
    }
    // A point exactly on the rim is inside.
    bool insidePie() const { return !(x * x + y * y > 1.0f); }
};

}  // namespace

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

double radiansToDegrees(double radians) {
    return radians / std::numbers::pi * 180;
}

// atan gives only 0 to 90 degrees from the absolute values, and the quadrant places the result:
// (-1, 1) gives 45, then 180 - 45 = 135. With x at 0 the quotient is infinite and atan gives 90,
// so (0, -1) comes out as 360 - 90 = 270.
float angleWithRefOrigin(float x, float y) {
    const int quadrant = x >= 0 ? (y >= 0 ? 1 : 4) : (y >= 0 ? 2 : 3);
    const float t = std::fabs(y) / std::fabs(x);
    const auto d = static_cast<float>(radiansToDegrees(std::atan(static_cast<double>(t))));
    switch (quadrant) {
        case 1:
            return d;
        case 2:
            return 180.0f - d;
        case 3:
            return 180.0f + d;
        default:
            return 360.0f - d;
    }
}

FullPieView::FullPieView(const std::vector<std::int64_t>& counts, const std::vector<Person>& person,
                         const ui::CGRect& frame, std::int64_t max)
    : ui::UIView(frame) {
    // Seeds the process-wide generator before the first randomColor call; the same clock value
    // gives the same colours again.
    srandom(static_cast<unsigned>(Clock::now()));
    const double total = static_cast<double>(max);
    double s = 0;
    m_pieViews.reserve(counts.size());
    m_pieViewsAngle.reserve(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto v = static_cast<double>(counts[i]);
        // Without a total there is nothing to share out: every slice gets 0.
        const double share = max > 0 ? v / total : 0.0;
        // Counts of 30 and 90 with a max of 120 give 0 to 90 and 90 to 360. Each slice starts on
        // the very value the one before ended on; drawRestingSlices compares the two for equality,
        // so the sum must be carried over unrounded.
        const double e = s + share * 360;

        auto slice = std::make_shared<PieView>(s, e, randomColor());
        addSubview(slice);
        slice->setParentView(this);

        const QString name = i < person.size() ? DisplayText::displayName(person[i]) : QString();
        slice->setCaption(name + QStringLiteral(" \n") + DisplayText::chartDurationText(counts[i]) +
                          QStringLiteral(" (") + percentText(share * 100) + QStringLiteral(")%"));
        slice->setBackgroundColor(ui::UIColor::clearColor());

        // One entry per slice, in the same order, since selectSliceAt uses one index for both
        // lists. Neighbours truncate alike and leave no gap: a border at 90.7 ends one range at 90
        // and starts the next there.
        m_pieViewsAngle.emplace_back(truncatedDegrees(s), truncatedDegrees(e));
        m_pieViews.push_back(std::move(slice));
        s = e;
    }

    m_captionLabel = std::make_shared<ui::UILabel>(kCaptionFrame);
    m_captionLabel->setTextAlignment(ui::UITextAlignment::Center);
    m_captionLabel->setNumberOfLines(kCaptionLines);
    m_captionLabel->setBackgroundColor(ui::UIColor::clearColor());
    m_titleLabel = std::make_shared<ui::UILabel>(kTitleFrame);
    m_titleLabel->setTextAlignment(ui::UITextAlignment::Center);
    m_titleLabel->setNumberOfLines(kTitleLines);
    m_titleLabel->setBackgroundColor(ui::UIColor::clearColor());
    m_titleLabel->setAccessibilityElementsHidden(true);
    addSubview(m_captionLabel);
    addSubview(m_titleLabel);
    // Chooses the first painter, which needs the complete list of slices.
    restingChanged();
}

// The first slice at rest becomes the painter and the others at rest are marked as drawn by it. A
// slice that is not at rest has its mark cleared, so that it draws itself. Only the painter is
// asked to redraw, as its drawing covers the whole group.
void FullPieView::restingChanged() {
    PieView* painter = nullptr;
    for (const auto& slice : m_pieViews) {
        if (slice->isResting() && painter == nullptr) {
            painter = slice.get();
            slice->setDrawnByAnotherView(false);
        } else {
            slice->setDrawnByAnotherView(slice->isResting());
        }
    }
    if (painter != nullptr) {
        painter->setNeedsDisplay();
    }
}

// Walks the slices in order and gathers neighbours at rest into runs no wider than the outline,
// about 0.64 degrees at a radius of 90. A slice off its rest position ends a run, as does a break
// in the angles.
void FullPieView::drawRestingSlices(ui::CGContext& context) const {
    // One point of the rim, in degrees: the width of the outline.
    const double outline = radiansToDegrees(1.0 / PieView::kRadius);
    const std::size_t count = m_pieViews.size();
    std::size_t i = 0;
    while (i < count) {
        const PieView* first = m_pieViews[i].get();
        if (!first->isResting()) {
            ++i;
            continue;
        }
        const double start = first->sAngle();
        double end = first->eAngle();
        std::size_t last = i;
        // Only slices that go on from where the run ends, clockwise, within
        // one outline's width of its start (never a share out of proportion
        // or not a number).
        while (last + 1 < count && end - start >= 0 && end - start <= outline) {
            const PieView* next = m_pieViews[last + 1].get();
            // The negated comparisons also end the run at an angle that is NaN, which a plain
            // "less than" test would let through.
            if (!next->isResting() || next->sAngle() != end || !(next->eAngle() >= end) ||
                !(next->eAngle() - start <= outline)) {
                break;
            }
            end = next->eAngle();
            ++last;
        }
        // One or two slices are drawn as they are. From three on, the run costs three wedges
        // however many slices it holds.
        if (last < i + 2) {
            for (std::size_t k = i; k <= last; ++k) {
                const PieView* one = m_pieViews[k].get();
                PieView::drawWedge(context, one->sAngle(), one->eAngle(), one->c());
            }
        } else {
            // The run's two ends as they are, between them one white wedge:
            // there the slices' outlines, one over the other, leave white.
            const PieView* tail = m_pieViews[last].get();
            PieView::drawWedge(context, start, first->eAngle(), first->c());
            PieView::drawWedge(context, first->eAngle(), tail->sAngle(), ui::UIColor::whiteColor());
            PieView::drawWedge(context, tail->sAngle(), end, tail->c());
        }
        i = last + 1;
    }
}

FullPieView::~FullPieView() = default;

ui::UIColor FullPieView::randomColor() {
    constexpr float kRange = 2147483648.0f;  // 2^31
    // Separate statements fix the order of the draws, which function arguments would leave open.
    // The largest draws round up to 2^31 as floats, so a component can be exactly 1.
    const float red = static_cast<float>(random()) / kRange;
    const float blue = static_cast<float>(random()) / kRange;
    const float green = static_cast<float>(random()) / kRange;
    return ui::UIColor::colorWithRGBA(red, green, blue, 1.0);
}

void FullPieView::updateTitle(const QString& text) {
    m_titleLabel->setText(text);
    // The chart's accessible name and value are both cut from this title, so a change of title
    // changes them too.
    ui::UIAccessibility::postTextChanged(this);
}

void FullPieView::updateLabel(const QString& text) {
    m_captionLabel->setText(text);
}

bool FullPieView::pointInside(ui::CGPoint point) const {
    return ui::UIView::pointInside(point) || PiePoint::of(point).insidePie();
}

void FullPieView::touchesBegan(const ui::UITouchSet& touches) {
    selectSliceAt(touches);
}

void FullPieView::touchesMoved(const ui::UITouchSet& touches) {
    selectSliceAt(touches);
}

void FullPieView::selectSliceAt(const ui::UITouchSet& touches) {
    const ui::CGPoint location =
        touches.empty() ? ui::CGPoint{} : touches.front().locationInView(this);
    const PiePoint point = PiePoint::of(location);
    if (!point.insidePie()) {
        // A drag that leaves the pie keeps the last slice lifted.
        return;
    }
    const double a = angleWithRefOrigin(point.x, point.y);
    // Every slice is tried: on the boundary of two slices the later one wins.
    for (std::size_t i = 0; i < m_pieViewsAngle.size(); ++i) {
        const TwoValue& range = m_pieViewsAngle[i];
        if (!(static_cast<double>(range.startAngle()) <= a &&
              a <= static_cast<double>(range.endAngle()))) {
            continue;
        }
        if (m_pieViews[i].get() == m_selectedView) {
            return;  // the lifted slice stays, whatever lies after it
        }
        selectSlice(m_pieViews[i].get());
    }
}

// Lowers the old slice before lifting the new one, and records the new one in between. The notices
// go out last, so whoever answers them by asking for the selection finds the new slice. Choosing
// the lifted slice again does nothing.
void FullPieView::selectSlice(PieView* slice) {
    if (slice == nullptr || m_selectedView == slice) {
        return;
    }
    PieView* const lowered = m_selectedView;
    if (lowered != nullptr) {
        lowered->shrink();
    }
    m_selectedView = slice;
    slice->expand();
    if (lowered != nullptr) {
        ui::UIAccessibility::postSelectionChanged(lowered);
    }
    ui::UIAccessibility::postSelectionChanged(slice);
    // The lifted slice stands for the chart as focused item, so the focus moves with it, but only
    // while the chart has the keyboard.
    if (isFocused()) {
        ui::UIAccessibility::postFocusChanged(slice);
    }
}

ui::UIView* FullPieView::accessibilityFocusedItem() const {
    return m_selectedView;
}

ui::CGRect FullPieView::focusRingRect() const {
    // Round the pie with its lifted slice, clear of the rim.
    constexpr double kReach = PieView::kRadius * PieView::kLiftedScale + 6;
    return {kCenter.x - kReach, kCenter.y - kReach, 2 * kReach, 2 * kReach};
}

QString FullPieView::ownAccessibilityLabel() const {
    return m_titleLabel ? m_titleLabel->text().section(QLatin1Char('\n'), 0, 0) : QString();
}

QString FullPieView::ownAccessibilityValue() const {
    // The label does not exist until the constructor has added its slices, so a query before that
    // gets an empty text.
    if (!m_titleLabel) {
        return {};
    }
    // A title of "A", "B" and "C" on three lines gives the name "A" and the value "B, C"; blank
    // lines are dropped.
    QStringList lines = m_titleLabel->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty()) {
        lines.removeFirst();
    }
    return lines.join(QStringLiteral(", "));
}

bool FullPieView::keyPressed(const QKeyEvent& event) {
    // Arrow keys on the number pad carry the keypad modifier, so it is masked out before the test.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    int step = 0;
    switch (event.key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        default:
            return false;
    }
    const auto count = static_cast<std::ptrdiff_t>(m_pieViews.size());
    if (count == 0) {
        // Without slices an arrow key still counts as handled.
        return true;
    }
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (m_pieViews[static_cast<std::size_t>(i)].get() == m_selectedView) {
            at = i;
            break;
        }
    }
    // With nothing lifted, a forward key starts at the first slice and a backward key at the last.
    // Adding count keeps the remainder from going negative: from slice 0 of 5, a step back gives
    // (0 - 1 + 5) % 5 = 4.
    const std::ptrdiff_t next = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
    selectSlice(m_pieViews[static_cast<std::size_t>(next)].get());
    return true;
}

}  // namespace tollmeter
