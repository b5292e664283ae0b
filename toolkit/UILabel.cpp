/*
 * Measures, shrinks and draws a label's text. The measuring methods build on widthIn, and
 * fittedFont picks the size that both drawRect and isTruncated use, so the two agree when the
 * label is painted over its full bounds. Shrinking applies only to single-line labels that ask for
 * it. Setters store their value and request a redraw; setText and setHighlighted skip this when
 * nothing changed.
 */
#include "toolkit/UILabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "toolkit/UIDrawing.h"

#include "toolkit/UIAccessibility.h"

namespace tollmeter::ui {

UILabel::UILabel() : UILabel(CGRect{}) {}

UILabel::UILabel(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

void UILabel::setText(const QString& text) {
    if (text != m_text) {
        // Gaining or losing all text switches the role between None and StaticText, which a plain
        // change of wording does not.
        if (text.isEmpty() != m_text.isEmpty()) {
            hierarchyChanged();
        }
        m_text = text;
        setNeedsDisplay();
        // Posted after the new text is stored, since ownAccessibilityLabel reads it from there.
        UIAccessibility::postTextChanged(this);
    }
}

UIAccessibilityRole UILabel::ownAccessibilityRole() const {
    return m_text.isEmpty() ? UIAccessibilityRole::None : UIAccessibilityRole::StaticText;
}

QString UILabel::ownAccessibilityLabel() const {
    return m_text;
}

void UILabel::setFont(const UIFont& font) {
    m_font = font;
    setNeedsDisplay();
}

void UILabel::setTextColor(const UIColor& color) {
    m_textColor = color;
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(const UIColor& color) {
    m_highlightedColor = color;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(UITextAlignment alignment) {
    m_alignment = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    m_lines = lines;
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(UILineBreakMode mode) {
    m_lineBreak = mode;
    setNeedsDisplay();
}

void UILabel::setHighlighted(bool highlighted) {
    if (highlighted != m_highlighted) {
        m_highlighted = highlighted;
        setNeedsDisplay();
    }
}

void UILabel::setEnabled(bool enabled) {
    m_enabled = enabled;
    setNeedsDisplay();
}

void UILabel::setShadowColor(const UIColor& color) {
    m_shadowColor = color;
    setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset) {
    m_shadowOffset = offset;
    setNeedsDisplay();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    m_adjusts = adjusts;
    setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(double factor) {
    // Zero leaves the factor unused, and smallestFontSize then turns to the minimum font size.
    m_minimumScaleFactor = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

// The scale factor wins over the minimum font size, and 8 serves when neither is set. A 17-point
// font with factor 0.5 gives 8.5, rounded to 9.
double UILabel::smallestFontSize() const {
    if (!m_adjusts || m_lines != 1) {
        return m_font.pointSize();
    }
    double smallest = 8;
    if (m_minimumScaleFactor > 0) {
        // Fonts come in whole points.
        smallest = std::max(1.0, std::round(m_font.pointSize() * m_minimumScaleFactor));
    } else if (m_minimumFontSize > 0) {
        smallest = m_minimumFontSize;
    }
    // A font already below the minimum keeps its size instead of growing.
    return std::min(smallest, m_font.pointSize());
}

double UILabel::widthIn(const UIFont& font) const {
    if (m_text.isEmpty()) {
        return 0;
    }
    // Measured as one line, with each line break counted as a space.
    const QString line = QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetricsF(font.qfont()).horizontalAdvance(line);
}

double UILabel::textWidth() const {
    // Rounded up so that a frame of this width holds the text without shrinking it.
    return std::ceil(widthIn(m_font));
}

double UILabel::minimumTextWidth() const {
    return std::ceil(widthIn(m_font.fontWithSize(smallestFontSize())));
}

bool UILabel::isTruncated() const {
    if (m_lines != 1) {
        return false;
    }
    const double width = bounds().width;
    // As drawText decides to elide.
    return widthIn(fittedFont(width)) > width + 0.01;
}

UIFont UILabel::fittedFont(double width) const {
    if (!m_adjusts || m_lines != 1 || width <= 0) {
        return m_font;
    }
    UIFont font = m_font;
    const double smallest = smallestFontSize();
    // Goes down a point at a time, the last step landing exactly on the smallest size: 10.5 with a
    // minimum of 9 tries 9.5, then 9. Text still too wide there is left overflowing, which
    // isTruncated reports.
    while (font.pointSize() > smallest && widthIn(font) > width) {
        font = font.fontWithSize(std::max(smallest, font.pointSize() - 1));
    }
    return font;
}

// When both texts fit, the left label gets its natural width and the right one all the rest.
// Otherwise both shrink or, failing that, are cut.
void UILabel::layoutSideBySide(UILabel& left, UILabel& right, const CGRect& area, double gap) {
    const double room = std::max(0.0, area.width - gap);
    const double leftWidth = left.textWidth();
    const double rightWidth = right.textWidth();
    double leftShare = leftWidth;
    if (leftWidth + rightWidth > room) {
        const double leftMinimum = left.minimumTextWidth();
        const double rightMinimum = right.minimumTextWidth();
        if (leftMinimum + rightMinimum <= room &&
            leftMinimum + rightMinimum < leftWidth + rightWidth) {
            // Each label gives up width in proportion to how much it can lose. With room 190,
            // widths 150 and 100 and minimums 90 and 60, the shortfall of 60 is split 36 to 24,
            // leaving 114 and 76.
            const double shortfall = leftWidth + rightWidth - room;
            const double leftGive = leftWidth - leftMinimum;
            const double rightGive = rightWidth - rightMinimum;
            leftShare = leftWidth - shortfall * leftGive / (leftGive + rightGive);
        } else {
            // Even the minimums do not fit. The left label gets what the right one's minimum
            // leaves or half the room, whichever is more, but never above its own minimum: with
            // room 190, minimums 150 and 60 give 130 and 60, while 150 and 120 give 95 each.
            leftShare = std::min(leftMinimum, std::max(room - rightMinimum, room / 2));
        }
    }
    leftShare = std::clamp(leftShare, 0.0, room);
    left.setFrame({area.x, area.y, leftShare, area.height});
    right.setFrame({area.x + leftShare + gap, area.y, room - leftShare, area.height});
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    // A single line ignores the offered width, so the answer can be wider than it. The full font
    // size is measured, not the shrunken one.
    const double width = m_lines == 1 ? 0 : size.width;
    const QSizeF fitted = UIDrawing::textSize(m_text, m_font, width, m_lines);
    return {fitted.width(), fitted.height()};
}

void UILabel::drawRect(QPainter& painter, const CGRect& rect) {
    int alignment = Qt::AlignVCenter;
    switch (m_alignment) {
        case UITextAlignment::Left:
            alignment |= Qt::AlignLeft;
            break;
        case UITextAlignment::Center:
            alignment |= Qt::AlignHCenter;
            break;
        case UITextAlignment::Right:
            alignment |= Qt::AlignRight;
            break;
    }
    QColor color = m_textColor.color();
    // Highlighting wins over the disabled look, so a highlighted label is not dimmed. A clear
    // highlight colour means white.
    if (m_highlighted) {
        color = m_highlightedColor.isClear() ? QColor(Qt::white) : m_highlightedColor.color();
    } else if (!m_enabled) {
        // Dims relative to the colour's own alpha, so 0.5 becomes 0.225.
        color.setAlphaF(color.alphaF() * 0.45f);
    }
    const QColor shadow = m_highlighted ? QColor() : m_shadowColor.color();
    UIDrawing::drawText(painter, m_text, fittedFont(rect.width),
                        QRectF(rect.x, rect.y, rect.width, rect.height), alignment, color, m_lines,
                        shadow, QPointF(m_shadowOffset.width, m_shadowOffset.height));
}

}  // namespace tollmeter::ui
