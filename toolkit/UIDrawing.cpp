/*
 * Builds the outlines of controls as paths, paints them with gradients and strokes, and lays out
 * text. The shape builders just return a path, which the caller hands to the fill and stroke
 * helpers. Text goes through wrap both when it is measured and when it is drawn over several
 * lines, so textSize and drawText agree on the rows. The one piece of state that outlasts a call
 * is the elision observer, which drawText tells of shortened text.
 */
#include "toolkit/UIDrawing.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "toolkit/UIScreen.h"

namespace tollmeter::ui {

namespace {

// Made at first use and shared by the whole process. The reference lets setElisionObserver replace
// it in place; there is no lock around it.
std::function<void(const QString&)>& elisionObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

// Splits text into the lines it takes at `width`, honouring line breaks.
QStringList wrap(const QString& text, const QFontMetricsF& metrics, double width, int lines,
                 bool* truncated = nullptr) {
    QStringList result;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        // Without a width nothing is wrapped, and each paragraph stays one row.
        if (width <= 0) {
            result << paragraph;
            continue;
        }
        // An empty paragraph splits into one empty word and so still yields a row, which keeps
        // blank lines.
        const QStringList words = paragraph.split(QLatin1Char(' '));
        QString line;
        for (const QString& word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // The first word is taken even when it is too wide; the loop below then breaks it.
            if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
                line = candidate;
            } else {
                result << line;
                line = word;
            }
            // A word longer than the line (a file's path) is broken where it
            // still fits, after a '/' or '-' when it has one there, rather
            // than cut off.
            while (metrics.horizontalAdvance(line) > width && line.size() > 1) {
                // At least one character is cut off in each round, so the loop ends even where a
                // single character is wider than the line.
                qsizetype fits = 1;
                while (fits < line.size() &&
                       metrics.horizontalAdvance(line.left(fits + 1)) <= width) {
                    ++fits;
                }
                // The search starts at the last character that fits, so the mark itself stays on
                // the upper line. If 8 characters of "/home/log-file" fit, the slash at 5 is found
                // and the line is cut into "/home/" and "log-file". A mark at 0 is passed over, as
                // it would leave a line with nothing but the mark.
                const qsizetype mark = std::max(line.lastIndexOf(QLatin1Char('/'), fits - 1),
                                                line.lastIndexOf(QLatin1Char('-'), fits - 1));
                const qsizetype cut = mark > 0 ? mark + 1 : fits;
                result << line.left(cut);
                line = line.mid(cut);
            }
        }
        result << line;
    }
    if (truncated != nullptr) {
        *truncated = false;
    }
    // The surplus rows are joined into the last one allowed, not dropped: of five rows with a
    // limit of two, rows 2 to 5 become one. That row may be wider than the line, and shortening it
    // is left to drawText.
    if (lines > 0 && result.size() > lines) {
        const QString last = result.mid(lines - 1).join(QLatin1Char(' '));
        result = result.mid(0, lines - 1);
        result << last;
        if (truncated != nullptr) {
            *truncated = true;
        }
    }
    return result;
}

}  // namespace

double UIDrawing::hairline() {
    return 1.0 / UIScreen::scale();
}

QPainterPath UIDrawing::roundedRect(const QRectF& rect, double radius, unsigned corners) {
    QPainterPath path;
    // At most half the shorter side, so that neighbouring arcs cannot overlap: a 40 by 20
    // rectangle asked for 15 gets 10.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    const double l = rect.left();
    const double t = rect.top();
    const double rr = rect.right();
    const double b = rect.bottom();
    // Draws one corner, either as an arc around (cx, cy) or as a plain point at (px, py). Qt
    // counts angles anticlockwise from three o'clock, so the sweep of -90 follows the outline
    // clockwise.
    auto arcOrPoint = [&](bool round, double cx, double cy, double startAngle, double px,
                          double py) {
        if (round && r > 0) {
            path.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), startAngle, -90);
        } else {
            path.lineTo(px, py);
        }
    };
    path.moveTo(l + ((corners & kTopLeft) != 0 ? r : 0), t);
    path.lineTo(rr - ((corners & kTopRight) != 0 ? r : 0), t);
    arcOrPoint((corners & kTopRight) != 0, rr - r, t + r, 90, rr, t);
    path.lineTo(rr, b - ((corners & kBottomRight) != 0 ? r : 0));
    arcOrPoint((corners & kBottomRight) != 0, rr - r, b - r, 0, rr, b);
    path.lineTo(l + ((corners & kBottomLeft) != 0 ? r : 0), b);
    arcOrPoint((corners & kBottomLeft) != 0, l + r, b - r, 270, l, b);
    path.lineTo(l, t + ((corners & kTopLeft) != 0 ? r : 0));
    arcOrPoint((corners & kTopLeft) != 0, l + r, t + r, 180, l, t);
    path.closeSubpath();
    return path;
}

QPainterPath UIDrawing::backArrow(const QRectF& rect, double radius) {
    // The point takes 0.36 of the height: 10.8 for a height of 30.
    const double point = rect.height() * 0.36;
    QPainterPath body =
        roundedRect(rect.adjusted(point, 0, 0, 0), radius, kTopRight | kBottomRight);
    QPainterPath tip;
    // The tip reaches one radius into the body, so the two shapes overlap and their union has no
    // seam.
    tip.moveTo(rect.left() + point + radius, rect.top());
    tip.lineTo(rect.left() + point, rect.top());
    tip.lineTo(rect.left() + 1, rect.center().y() - 1.2);
    // A small curve in place of a sharp corner at the far left.
    tip.quadTo(rect.left(), rect.center().y(), rect.left() + 1, rect.center().y() + 1.2);
    tip.lineTo(rect.left() + point, rect.bottom());
    tip.lineTo(rect.left() + point + radius, rect.bottom());
    tip.closeSubpath();
    // One merged outline, so that stroking it draws no line where the body and the tip meet.
    return body.united(tip).simplified();
}

void UIDrawing::fillGradient(QPainter& painter, const QPainterPath& path, const QColor& top,
                             const QColor& bottom) {
    // The colours run over the path's own height, so the same colours spread further on a taller
    // shape.
    const QRectF box = path.boundingRect();
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(path, gradient);
}

void UIDrawing::fillGloss(QPainter& painter, const QPainterPath& path, const QColor& top,
                          const QColor& middleTop, const QColor& middleBottom,
                          const QColor& bottom) {
    const QRectF box = path.boundingRect();
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(0.5, middleTop);
    // Just past the middle, for a hard edge between the tones. At exactly 0.5 this colour would
    // replace the one set before it.
    gradient.setColorAt(0.5001, middleBottom);
    gradient.setColorAt(1, bottom);
    painter.fillPath(path, gradient);
}

void UIDrawing::strokePath(QPainter& painter, const QPainterPath& path, const QColor& color,
                           double width) {
    QPen pen(color, width);
    // Round joins keep sharp corners, such as the back arrow's, from growing spikes.
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
}

void UIDrawing::drawChevron(QPainter& painter, const QPointF& center, double height,
                            const QColor& color, double width) {
    const double half = height / 2;
    QPainterPath path;
    // For a height of 20 the arms start 5.5 left of the centre and meet 4.5 right of it.
    path.moveTo(center.x() - half * 0.55, center.y() - half);
    path.lineTo(center.x() + half * 0.45, center.y());
    path.lineTo(center.x() - half * 0.55, center.y() + half);
    QPen pen(color, width);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(path, pen);
}

void UIDrawing::drawCheckmark(QPainter& painter, const QRectF& rect, const QColor& color) {
    QPainterPath path;
    path.moveTo(rect.left(), rect.top() + rect.height() * 0.55);
    path.lineTo(rect.left() + rect.width() * 0.38, rect.bottom());
    path.lineTo(rect.right(), rect.top());
    // A fifth of the width but no less than 2: 4 for a width of 20, 2 for a width of 8. The path
    // touches the rectangle's edges, so the stroke reaches half its width beyond them.
    QPen pen(color, std::max(2.0, rect.width() / 5));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
}

void UIDrawing::drawText(QPainter& painter, const QString& text, const UIFont& font,
                         const QRectF& rect, int alignment, const QColor& color, int lines,
                         const QColor& shadow, const QPointF& shadowOffset) {
    if (text.isEmpty()) {
        return;
    }
    const QFont qfont = font.qfont();
    const QFontMetricsF metrics(qfont);
    bool truncated = false;
    bool elided = false;
    QStringList rows;
    if (lines == 1) {
        // A single row is not wrapped; its line breaks become spaces and the loop below shortens
        // it if needed.
        rows << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else {
        rows = wrap(text, metrics, rect.width(), lines, &truncated);
    }
    for (QString& row : rows) {
        // The slack absorbs rounding, so that text which just fits is not cut.
        if (metrics.horizontalAdvance(row) > rect.width() + 0.01) {
            row = metrics.elidedText(row, Qt::ElideRight, rect.width());
            elided = true;
        }
    }
    // The joined last row may fit as it is and would then look complete, so it gets its ellipsis
    // here. The second elision makes room when the ellipsis itself no longer fits.
    if (truncated && !rows.isEmpty() && !rows.last().endsWith(QChar(0x2026))) {
        rows.last() = metrics.elidedText(rows.last() + QChar(0x2026), Qt::ElideRight, rect.width());
    }
    if ((truncated || elided) && elisionObserver()) {
        elisionObserver()(text);
    }
    const double lineHeight = metrics.height();
    const double blockHeight = lineHeight * static_cast<double>(rows.size());
    double y = rect.top();
    // Without a top or bottom flag the block is centred: two rows of 15 in a height of 40 start 5
    // below the top.
    if ((alignment & Qt::AlignBottom) != 0) {
        y = rect.bottom() - blockHeight;
    } else if ((alignment & Qt::AlignTop) == 0) {
        y = rect.top() + (rect.height() - blockHeight) / 2;
    }
    painter.save();
    painter.setFont(qfont);
    for (const QString& row : rows) {
        const double width = metrics.horizontalAdvance(row);
        double x = rect.left();
        if ((alignment & Qt::AlignRight) != 0) {
            x = rect.right() - width;
        } else if ((alignment & Qt::AlignHCenter) != 0) {
            x = rect.left() + (rect.width() - width) / 2;
        }
        // Qt draws text from its baseline, so the ascent is added to the row's top.
        const QPointF baseline(x, y + metrics.ascent());
        if (shadow.isValid() && shadow.alpha() > 0) {
            painter.setPen(shadow);
            painter.drawText(baseline + shadowOffset, row);
        }
        painter.setPen(color);
        painter.drawText(baseline, row);
        y += lineHeight;
    }
    painter.restore();
}

void UIDrawing::setElisionObserver(std::function<void(const QString&)> observer) {
    elisionObserver() = std::move(observer);
}

QSizeF UIDrawing::textSize(const QString& text, const UIFont& font, double width, int lines) {
    const QFontMetricsF metrics(font.qfont());
    // For one line the width is withheld, so that wrap joins the paragraphs with spaces, as
    // drawText does.
    const QStringList rows = wrap(text, metrics, lines == 1 ? 0 : width, lines);
    double widest = 0;
    for (const QString& row : rows) {
        widest = std::max(widest, metrics.horizontalAdvance(row));
    }
    if (width > 0) {
        widest = std::min(widest, width);
    }
    // Rounded up, so a fraction of a point does not cause an ellipsis. Empty text still has one
    // row and takes a line's height.
    return {std::ceil(widest), std::ceil(metrics.height() * static_cast<double>(rows.size()))};
}

}  // namespace tollmeter::ui
