#pragma once

#include <QString>

#include "toolkit/UIFont.h"
#include "toolkit/UIView.h"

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
// numberOfLines wrapped lines (0: as many as fit), centred vertically. A
// one-line label that adjustsFontSizeToFitWidth first shrinks its font, down
// to minimumScaleFactor of its size (or minimumFontSize), before it cuts the
// text off. A label takes no touches and has a clear background unless given
// one. Inside a highlighted table cell it draws in its highlightedTextColor,
// white when none is set.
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
    // 0 (the default): minimumFontSize decides, else 8 points.
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor);

    // The width of the text on one line in the label's font, and in the
    // smallest font it may shrink to (the same when it does not shrink).
    double textWidth() const;
    double minimumTextWidth() const;
    // The font the text is drawn in when the label is `width` wide.
    UIFont fittedFont(double width) const;
    // True when a one-line label cuts its text off (with an ellipsis) at its
    // present width, even in its fitted font.
    bool isTruncated() const;

    // Puts two one-line labels side by side in `area`, a caption on the left
    // and its value on the right, `gap` apart: each as wide as its text when
    // both fit; otherwise both give up width in proportion to what their
    // fonts may shrink; when even that is not enough the caption keeps its
    // smallest width (up to half the row) and the value is cut off.
    static void layoutSideBySide(UILabel& left, UILabel& right, const CGRect& area, double gap);

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(QPainter& painter, const CGRect& rect) override;

protected:
    // Static text named by its text; an empty label is left out.
    UIAccessibilityRole ownAccessibilityRole() const override;
    QString ownAccessibilityLabel() const override;

private:
    double smallestFontSize() const;
    double widthIn(const UIFont& font) const;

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
    double m_minimumScaleFactor = 0;
};

}  // namespace tollmeter::ui
