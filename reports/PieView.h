#pragma once

#include <QString>

#include "toolkit/UIColor.h"
#include "toolkit/UIView.h"

namespace tollmeter {

namespace ui {
class CGContext;
}  // namespace ui

class FullPieView;

// One slice of the pie chart: a wedge of the circle of radius 90 around the
// middle of its 180 by 180 point view, from sAngle to eAngle (degrees from
// the right, growing clockwise on the screen), filled with its colour and
// outlined in white. Lifting it (expand) scales the view about its centre,
// which is the pie's centre. Main thread only.
class PieView : public ui::UIView {
public:
    // The slice's view lies at (0, 50) of the chart view, 180 by 180 points.
    static constexpr ui::CGRect kFrame{0, 50, 180, 180};
    static constexpr double kRadius = 90;
    static constexpr double kLiftedScale = 1.05;
    static constexpr double kLiftSeconds = 0.3;

    // initWithStartAngle: a slice from `startAngle` to `endAngle` degrees.
    PieView(double startAngle, double endAngle, const ui::UIColor& color);
    ~PieView() override;

    double sAngle() const { return m_sAngle; }
    double eAngle() const { return m_eAngle; }
    const ui::UIColor& c() const { return m_c; }
    void setC(const ui::UIColor& color);
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    FullPieView* parentView() const { return m_parentView; }
    void setParentView(FullPieView* view) { m_parentView = view; }

    // Lifts the slice (scale 1.05 over 0.3 seconds) and shows its caption
    // in the chart; shrink lowers it again and clears the caption.
    void expand();
    void shrink();
    // At rest: neither lifted nor on its way back (a chart draws its slices
    // at rest together).
    bool isResting() const { return m_resting; }

    // The wedge from `startAngle` to `endAngle` degrees round the middle of
    // a slice's view, filled with `color` and outlined in white.
    static void drawWedge(ui::CGContext& context, double startAngle, double endAngle,
                          const ui::UIColor& color);

    void drawRect(QPainter& painter, const ui::CGRect& rect) override;

    // For a screen reader, a slice is an item of the chart read by its
    // caption, placed where its wedge is drawn, selected while lifted;
    // "Press" lifts it as a touch on it does.
    bool accessibilityActivate() override;
    ui::CGRect accessibilityFrame() const override;
    bool isAccessibilitySelectable() const override { return true; }
    bool isAccessibilitySelected() const override;

protected:
    ui::UIAccessibilityRole ownAccessibilityRole() const override {
        return ui::UIAccessibilityRole::ListItem;
    }
    QString ownAccessibilityLabel() const override { return m_caption; }

private:
    void scaleTo(double scale);

    double m_sAngle;
    double m_eAngle;
    ui::UIColor m_c;
    QString m_caption;
    FullPieView* m_parentView = nullptr;
    bool m_lifted = false;
    bool m_resting = true;
};

}  // namespace tollmeter
