#pragma once

#include <algorithm>
#include <cmath>

namespace tollmeter::ui {

// Geometry in points. A point is the unit of the phone's screen (320 by 480
// of them); UIScreen maps points to the pixels of this display.
struct CGPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    double width = 0;
    double height = 0;

    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    CGPoint origin() const { return {x, y}; }
    CGSize size() const { return {width, height}; }
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    CGPoint center() const { return {midX(), midY()}; }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    // Edges included on the top and left, excluded on the bottom and right.
    bool contains(CGPoint p) const { return p.x >= x && p.y >= y && p.x < maxX() && p.y < maxY(); }
    bool intersects(const CGRect& other) const {
        return x < other.maxX() && other.x < maxX() && y < other.maxY() && other.y < maxY();
    }
    CGRect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    CGRect insetBy(double dx, double dy) const {
        return {x + dx, y + dy, std::max(0.0, width - 2 * dx), std::max(0.0, height - 2 * dy)};
    }

    friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline CGRect CGRectMake(double x, double y, double width, double height) {
    return {x, y, width, height};
}
inline CGPoint CGPointMake(double x, double y) {
    return {x, y};
}
inline CGSize CGSizeMake(double width, double height) {
    return {width, height};
}

inline constexpr CGRect CGRectZero{};

}  // namespace tollmeter::ui
