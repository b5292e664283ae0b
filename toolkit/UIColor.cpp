/*
 * Turns colour components from 0 to 1 into 8-bit Qt colours, and builds the striped brush for
 * grouped tables.
 */
#include "toolkit/UIColor.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace tollmeter::ui {

namespace {

// Clamps, then rounds to the nearest step: 0.55 gives 140.25 and so 140, and 1.7 gives 255.
int channel(double value) {
    return static_cast<int>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5);
}

}  // namespace

UIColor UIColor::colorWithRGBA(double red, double green, double blue, double alpha) {
    return QColor(channel(red), channel(green), channel(blue), channel(alpha));
}

UIColor UIColor::colorWithWhite(double white, double alpha) {
    return QColor(channel(white), channel(white), channel(white), channel(alpha));
}

UIColor UIColor::groupTableViewBackgroundColor() {
    // Vertical pin stripes, 7 points to a period: a wide blue-grey band and a
    // narrow lighter one.
    static const QBrush brush = [] {
        QImage stripes(7, 1, QImage::Format_RGB32);
        const QColor wide(197, 204, 212);
        const QColor narrow(203, 210, 216);
        for (int x = 0; x < 7; ++x) {
            stripes.setPixelColor(x, 0, x < 4 ? wide : narrow);
        }
        QBrush b(stripes);
        // Leaves the stripes as they are; UIColor::color() reports this as the pattern's main
        // tone.
        b.setColor(wide);
        return b;
    }();
    return UIColor(brush);
}

}  // namespace tollmeter::ui
