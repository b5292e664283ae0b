#include "UILabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include "UIDrawing.h"

namespace tollmeter::ui {

UILabel::UILabel() : UILabel(CGRect{}) {}

UILabel::UILabel(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

void UILabel::setText(const QString& text) {
    if (text != m_text) {
        m_text = text;
        setNeedsDisplay();
    }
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

UIFont UILabel::fittedFont(double width) const {
    if (!m_adjusts || m_lines != 1 || width <= 0) {
        return m_font;
    }
    UIFont font = m_font;
    const double smallest = m_minimumFontSize > 0 ? m_minimumFontSize : 8;
    while (font.pointSize() > smallest &&
           QFontMetricsF(font.qfont()).horizontalAdvance(m_text) > width) {
        font = font.fontWithSize(font.pointSize() - 1);
    }
    return font;
}

CGSize UILabel::sizeThatFits(CGSize size) const {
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
    if (m_highlighted) {
        color = m_highlightedColor.isClear() ? QColor(Qt::white) : m_highlightedColor.color();
    } else if (!m_enabled) {
        color.setAlphaF(color.alphaF() * 0.45f);
    }
    const QColor shadow = m_highlighted ? QColor() : m_shadowColor.color();
    UIDrawing::drawText(painter, m_text, fittedFont(rect.width),
                        QRectF(rect.x, rect.y, rect.width, rect.height), alignment, color, m_lines,
                        shadow, QPointF(m_shadowOffset.width, m_shadowOffset.height));
}

}  // namespace tollmeter::ui
