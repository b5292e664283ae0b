#pragma once

#include <QString>

#include "UIFont.h"
#include "UIView.h"

namespace tollmeter::ui {

enum class UITextAlignment { Left, Center, Right };

enum class UILineBreakMode {
    WordWrap,
    CharacterWrap,
    Clip,
    HeadTruncation,
    TailTruncation,
    MiddleTruncation
};

// Read-only text: one line by default (cut off with an ellipsis), or up to
// numberOfLines wrapped lines (0: as many as fit), centred vertically. A label
// takes no touches and has a clear background unless given one. Inside a
// highlighted table cell it draws in its highlightedTextColor, white when none
// is set.
class UILabel : public UIView {
public:
    UILabel();
    explicit UILabel(const CGRect& frame);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    const UIFont& font() const { return m_font; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(const UIColor& color);
    const UIColor& highlightedTextColor() const { return m_highlightedColor; }
    void setHighlightedTextColor(const UIColor& color);
    UITextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(UITextAlignment alignment);
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines);
    UILineBreakMode lineBreakMode() const { return m_lineBreak; }
    void setLineBreakMode(UILineBreakMode mode);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    const UIColor& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const UIColor& color);
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(CGSize offset);
    bool adjustsFontSizeToFitWidth() const { return m_adjusts; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(double size) { m_minimumFontSize = size; }

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(QPainter& painter, const CGRect& rect) override;

private:
    UIFont fittedFont(double width) const;

    QString m_text;
    UIFont m_font = UIFont::systemFontOfSize(17);
    UIColor m_textColor = UIColor::blackColor();
    UIColor m_highlightedColor;
    UIColor m_shadowColor;
    CGSize m_shadowOffset{0, -1};
    UITextAlignment m_alignment = UITextAlignment::Left;
    UILineBreakMode m_lineBreak = UILineBreakMode::TailTruncation;
    int m_lines = 1;
    bool m_highlighted = false;
    bool m_enabled = true;
    bool m_adjusts = false;
    double m_minimumFontSize = 0;
};

}  // namespace tollmeter::ui
