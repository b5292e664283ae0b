#pragma once

#include <cmath>

#include <QTransform>

namespace tollmeter::ui {

// An affine transform of a view about its centre, in the phone toolkit's
// convention: a point (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct CGAffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static CGAffineTransform identity() { return {}; }
    static CGAffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Radians; positive angles turn clockwise on screen (y grows downwards).
    static CGAffineTransform makeRotation(double angle) {
        return {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
    }
    static CGAffineTransform makeTranslation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }

    // This transform followed by `then`.
    CGAffineTransform concat(const CGAffineTransform& then) const {
        return {a * then.a + b * then.c,
                a * then.b + b * then.d,
                c * then.a + d * then.c,
                c * then.b + d * then.d,
                tx * then.a + ty * then.c + then.tx,
                tx * then.b + ty * then.d + then.ty};
    }
    CGAffineTransform scaled(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
    CGAffineTransform rotated(double angle) const { return makeRotation(angle).concat(*this); }
    CGAffineTransform translated(double dx, double dy) const {
        return makeTranslation(dx, dy).concat(*this);
    }

    bool isIdentity() const { return *this == CGAffineTransform{}; }
    bool isTranslation() const { return a == 1 && b == 0 && c == 0 && d == 1; }
    QTransform toQTransform() const { return QTransform(a, b, c, d, tx, ty); }

    // Straight-line blend of the six coefficients, as the phone animates them.
    static CGAffineTransform interpolate(const CGAffineTransform& from, const CGAffineTransform& to,
                                         double t) {
        auto mix = [t](double p, double q) { return p + (q - p) * t; };
        return {mix(from.a, to.a), mix(from.b, to.b),   mix(from.c, to.c),
                mix(from.d, to.d), mix(from.tx, to.tx), mix(from.ty, to.ty)};
    }

    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

inline CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) {
    return CGAffineTransform::makeScale(sx, sy);
}
inline CGAffineTransform CGAffineTransformMakeRotation(double angle) {
    return CGAffineTransform::makeRotation(angle);
}
inline CGAffineTransform CGAffineTransformMakeTranslation(double dx, double dy) {
    return CGAffineTransform::makeTranslation(dx, dy);
}
inline const CGAffineTransform CGAffineTransformIdentity{};

}  // namespace tollmeter::ui
