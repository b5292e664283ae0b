#pragma once

#include <functional>

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include "toolkit/UIFont.h"

class QPainter;

namespace tollmeter::ui {

// Painting helpers for the toolkit's own look: the shapes, gradients and
// glyphs of the phone's controls. All in point coordinates.
class UIDrawing {
public:
    enum Corner : unsigned {
        kTopLeft = 1,
        kTopRight = 2,
        kBottomLeft = 4,
        kBottomRight = 8,
        kTop = kTopLeft | kTopRight,
        kBottom = kBottomLeft | kBottomRight,
        kAll = kTop | kBottom,
    };

    // The width of one device pixel, in points.
    static double hairline();

    static QPainterPath roundedRect(const QRectF& rect, double radius, unsigned corners = kAll);
    // The back button's shape: a rounded rectangle pointing left.
    static QPainterPath backArrow(const QRectF& rect, double radius);

    static void fillGradient(QPainter& painter, const QPainterPath& path, const QColor& top,
                             const QColor& bottom);
    // Two-tone gloss: the upper half from top to middleTop, the lower from
    // middleBottom to bottom, as on the phone's bars and buttons.
    static void fillGloss(QPainter& painter, const QPainterPath& path, const QColor& top,
                          const QColor& middleTop, const QColor& middleBottom,
                          const QColor& bottom);
    static void strokePath(QPainter& painter, const QPainterPath& path, const QColor& color,
                           double width);

    static void drawChevron(QPainter& painter, const QPointF& center, double height,
                            const QColor& color, double width = 3);
    static void drawCheckmark(QPainter& painter, const QRectF& rect, const QColor& color);

    // Text inside `rect`: `alignment` is a set of Qt::Alignment flags; lines
    // are wrapped to at most `lines` (0: no limit) and the last one is cut
    // off with an ellipsis. A shadow is drawn first when its colour is valid.
    static void drawText(QPainter& painter, const QString& text, const UIFont& font,
                         const QRectF& rect, int alignment, const QColor& color, int lines = 1,
                         const QColor& shadow = QColor(), const QPointF& shadowOffset = {0, 0});
    // The size the text takes when wrapped to `width` (0: a single line).
    static QSizeF textSize(const QString& text, const UIFont& font, double width, int lines = 1);

    // Told of the whole text each time drawText cuts one off with an
    // ellipsis (for tests: UITestSupport). Null stops the telling.
    static void setElisionObserver(std::function<void(const QString& text)> observer);
};

}  // namespace tollmeter::ui
