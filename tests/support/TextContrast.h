#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <map>

namespace tollmeter::test {

// The contrast of a text as it reaches the eye, read from the pixels drawn:
// the background is the colour most pixels of the text's box have, the ink
// the pixel that stands out most from it (the middle of a stroke), and the
// ratio is that of their relative luminances (sRGB, as WCAG 2.1 defines it).
struct TextContrast {
    QColor ink;
    QColor background;
    double ratio = 1;
};

inline double relativeLuminance(const QColor& color) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) +
           0.0722 * linear(color.blue());
}

inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline TextContrast measureTextContrast(const QImage& image, const QRect& box) {
    const QRect inside = box.intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xff000000u];
        }
    }
    TextContrast measured;
    if (counts.empty()) {
        return measured;
    }
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    measured.background = QColor::fromRgb(most->first);
    measured.ink = measured.background;
    for (const auto& [rgb, count] : counts) {
        const double ratio = contrastRatio(QColor::fromRgb(rgb), measured.background);
        if (ratio > measured.ratio) {
            measured.ratio = ratio;
            measured.ink = QColor::fromRgb(rgb);
        }
    }
    return measured;
}

}  // namespace tollmeter::test
