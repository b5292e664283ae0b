#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "engine/Person.h"
#include "reports/TwoValue.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIView.h"

namespace tollmeter {

namespace ui {
class CGContext;
class UILabel;
}  // namespace ui

class PieView;

// Degrees to radians and back.
double radians(double degrees);
double radiansToDegrees(double radians);
// The angle in degrees (0 to 360, growing clockwise on the screen from the
// right) of the point (x, y) seen from the origin, worked out in 32-bit
// floats as the chart's touch test does: straight right 0, straight down
// 90, straight left 180, straight up 270. The origin itself has no angle
// (not a number), so it lies in no slice.
float angleWithRefOrigin(float x, float y);

// The pie chart: one slice per contact, its angle its share of the total,
// with the title block above the pie and the caption of the lifted slice
// below it. Touching or dragging over a slice lifts it and shows its caption.
//
// The chart view is 180 by 180 points; the pie (radius 90) lies 50 points
// lower, so that its lowest 50 points are outside the view's own area. They
// take touches all the same: a touch anywhere on the pie reaches the chart.
// Main thread only.
class FullPieView : public ui::UIView {
public:
    // init: one slice per entry of `counts` (billed seconds), in order,
    // named by the person at the same index, each the share count / max of
    // the circle. A total of 0 or less gives every slice a share of 0: a
    // zero-width slice whose caption reads 0.00 percent.
    FullPieView(const std::vector<std::int64_t>& counts, const std::vector<Person>& person,
                const ui::CGRect& frame, std::int64_t max);
    ~FullPieView() override;

    // A new opaque colour: red, blue and green from three draws of the C
    // library's random(), in that order.
    static ui::UIColor randomColor();

    void updateTitle(const QString& text);
    void updateLabel(const QString& text);

    const std::vector<std::shared_ptr<PieView>>& pieViews() const { return m_pieViews; }
    const std::vector<TwoValue>& pieViewsAngle() const { return m_pieViewsAngle; }
    PieView* selectedView() const { return m_selectedView; }
    ui::UILabel* titleLabel() const { return m_titleLabel.get(); }
    ui::UILabel* captionLabel() const { return m_captionLabel.get(); }

    // The centre of the pie in the chart view's coordinates.
    static constexpr ui::CGPoint kCenter{90, 140};

    // Lifts the slice (and lowers the one lifted before), as touching it does.
    void selectSlice(PieView* slice);

    // The slices at rest are drawn together, in their order, by the lowest
    // of them (its view lies where every slice's does); a lifted slice, and
    // one on its way back, draws itself. A slice tells when it comes to rest
    // or leaves it.
    void restingChanged();
    // Draws every slice at rest in a slice's view coordinates. A run of
    // slices narrower together than the white outline at the rim is drawn
    // as one white wedge: the outlines of its slices, drawn one by one over
    // each other, leave nothing of their colours, and those of its two
    // edges reach over its whole width.
    void drawRestingSlices(ui::CGContext& context) const;

    // The chart takes the keyboard focus: Left and Right (Up and Down) lift
    // the slice before or after the lifted one; with Alt or Ctrl held they
    // are left to the window's shortcuts. The ring goes round the pie, and a
    // reader follows the lifted slice as the focused item.
    bool canBecomeFocused() const override { return !m_pieViews.empty(); }
    bool keyPressed(const QKeyEvent& event) override;
    ui::CGRect focusRingRect() const override;
    ui::UIView* accessibilityFocusedItem() const override;

    void touchesBegan(const ui::UITouchSet& touches) override;
    void touchesMoved(const ui::UITouchSet& touches) override;
    // The view's own area and the whole pie.
    bool pointInside(ui::CGPoint point) const override;

protected:
    // A chart named by the first line of its title (the calls it shares
    // out), the other lines its value; its slices are its items. The title
    // label itself is left out of the tree so as not to be read twice.
    ui::UIAccessibilityRole ownAccessibilityRole() const override {
        return ui::UIAccessibilityRole::Chart;
    }
    QString ownAccessibilityLabel() const override;
    QString ownAccessibilityValue() const override;

private:
    void selectSliceAt(const ui::UITouchSet& touches);

    std::vector<std::shared_ptr<PieView>> m_pieViews;
    std::vector<TwoValue> m_pieViewsAngle;
    PieView* m_selectedView = nullptr;
    std::shared_ptr<ui::UILabel> m_titleLabel;
    std::shared_ptr<ui::UILabel> m_captionLabel;
};

}  // namespace tollmeter
