#pragma once

#include <QBrush>
#include <QColor>

namespace tollmeter::ui {

// A fill for views: a plain colour or, for the grouped-table background, the
// phone's pin-striped pattern.
class UIColor {
public:
    UIColor() : m_brush(Qt::NoBrush) {}
    UIColor(const QColor& color) : m_brush(color) {}  // NOLINT: implicit like the phone's colours
    explicit UIColor(const QBrush& brush) : m_brush(brush) {}

    static UIColor colorWithRGBA(double red, double green, double blue, double alpha = 1.0);
    static UIColor colorWithWhite(double white, double alpha = 1.0);
    static UIColor clearColor() { return UIColor(); }
    static UIColor whiteColor() { return QColor(255, 255, 255); }
    static UIColor blackColor() { return QColor(0, 0, 0); }
    static UIColor grayColor() { return QColor(128, 128, 128); }
    static UIColor lightGrayColor() { return QColor(170, 170, 170); }
    static UIColor darkGrayColor() { return QColor(85, 85, 85); }
    static UIColor redColor() { return QColor(255, 0, 0); }
    static UIColor greenColor() { return QColor(0, 255, 0); }
    static UIColor blueColor() { return QColor(0, 0, 255); }
    static UIColor yellowColor() { return QColor(255, 255, 0); }
    static UIColor orangeColor() { return QColor(255, 128, 0); }
    // The blue of values and links in tables.
    static UIColor tableValueColor() { return QColor(56, 84, 135); }
    static UIColor groupTableViewBackgroundColor();
    // The grey of secondary texts (subtitles, notes under a row): 5.3:1 on
    // the white rows, readable by the 4.5:1 that small text needs.
    static UIColor secondaryTextColor() { return QColor(108, 108, 108); }
    // A text field's placeholder: lighter than what is typed, still 4.9:1
    // on white.
    static UIColor placeholderTextColor() { return QColor(112, 112, 112); }

    bool isClear() const { return m_brush.style() == Qt::NoBrush || m_brush.color().alpha() == 0; }
    // The plain colour (for a pattern, its main tone).
    QColor color() const { return isClear() ? QColor(0, 0, 0, 0) : m_brush.color(); }
    const QBrush& brush() const { return m_brush; }

    friend bool operator==(const UIColor& a, const UIColor& b) { return a.m_brush == b.m_brush; }

private:
    QBrush m_brush;
};

}  // namespace tollmeter::ui
