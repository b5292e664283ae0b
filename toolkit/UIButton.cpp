/*
 * Keeps a button's titles, colours and images per control state and shows those that fit the
 * current state. Each map is read through lookup(), which falls back from the exact state to
 * simpler ones. The title is drawn by a label that holds a copy of the current text and colour, so
 * refreshTitle() must run after a change of title, title colour or state. Images are looked up
 * afresh in drawRect(), so for them a redraw is enough. sizeThatFits(), layoutSubviews() and
 * drawRect() share one arrangement: the image at the left edge and the title after it, or the
 * image centred when there is no title.
 */
#include "toolkit/UIButton.h"

#include <QPainter>
#include <QRadialGradient>

#include "toolkit/LocalizedString.h"
#include "toolkit/UIAccessibility.h"
#include "toolkit/UIDrawing.h"

namespace tollmeter::ui {

namespace {

const QColor kRoundedTitle(50, 79, 133);
const QColor kSelectionTop(5, 140, 245);
const QColor kSelectionBottom(1, 94, 230);

// Draws into the largest circle that fits the middle of the box: a 29 by 31 box gives a circle 29
// across, starting 1 below the top. Pen, font and brush changes are undone by the restore at the
// end.
void drawRoundGlyphButton(QPainter& painter, const QRectF& box, UIButtonType type,
                          bool highlighted) {
    const double d = std::min(box.width(), box.height());
    const QRectF circle(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    painter.save();
    if (type == UIButtonType::InfoLight || type == UIButtonType::InfoDark) {
        const QColor ink =
            type == UIButtonType::InfoLight ? QColor(255, 255, 255) : QColor(90, 98, 110);
        QPainterPath ring;
        // The inset of 1 leaves room for the outline, half of which falls outside the path.
        ring.addEllipse(circle.adjusted(1, 1, -1, -1));
        if (highlighted) {
            painter.fillPath(ring, QColor(255, 255, 255, 90));
        }
        UIDrawing::strokePath(painter, ring, ink, 1.6);
        QFont font = UIFont::boldSystemFontOfSize(d * 0.62).qfont();
        font.setFamily(QStringLiteral("DejaVu Serif"));
        painter.setFont(font);
        painter.setPen(ink);
        // Trimming the bottom of the text box lifts the centred letter by half the trim: with d =
        // 18 the box loses 0.72, so the letter sits 0.36 higher.
        painter.drawText(circle.adjusted(0, 0, 0, -d * 0.04), Qt::AlignCenter, QStringLiteral("i"));
    } else {
        QPainterPath disc;
        disc.addEllipse(circle.adjusted(1, 1, -1, -1));
        UIDrawing::fillGloss(painter, disc, QColor(96, 153, 240), QColor(53, 113, 222),
                             QColor(30, 92, 210), QColor(36, 104, 224));
        UIDrawing::strokePath(painter, disc, QColor(255, 255, 255), 2);
        if (type == UIButtonType::DetailDisclosure) {
            UIDrawing::drawChevron(painter, circle.center() + QPointF(1, 0), d * 0.36,
                                   QColor(255, 255, 255), 2.6);
        } else {
            QPen pen(QColor(255, 255, 255), 2.8);
            painter.setPen(pen);
            // Each arm runs this far both ways from the centre: with d = 29 it is 6.96, a cross
            // about 14 wide.
            const double arm = d * 0.24;
            painter.drawLine(circle.center() - QPointF(arm, 0), circle.center() + QPointF(arm, 0));
            painter.drawLine(circle.center() - QPointF(0, arm), circle.center() + QPointF(0, arm));
        }
        if (highlighted) {
            // Painted last, so the shade darkens the white glyph and rim along with the disc. The
            // info buttons instead lay their highlight under the ring and letter.
            painter.fillPath(disc, QColor(0, 0, 0, 60));
        }
    }
    painter.restore();
}

}  // namespace

// Fills the colour map directly. The label joins the view only when refreshTitle() first finds a
// title to show.
UIButton::UIButton(UIButtonType type, const CGRect& frame)
    : UIControl(frame), m_type(type), m_titleLabel(std::make_shared<UILabel>()) {
    m_titleLabel->setFont(UIFont::boldSystemFontOfSize(15));
    m_titleLabel->setTextAlignment(UITextAlignment::Center);
    if (type == UIButtonType::RoundedRect) {
        m_titleColors[UIControlStateNormal] = kRoundedTitle;
        m_titleColors[UIControlStateHighlighted] = UIColor::whiteColor();
    } else {
        m_titleColors[UIControlStateNormal] = UIColor::whiteColor();
    }
    m_titleColors[UIControlStateDisabled] = UIColor::colorWithWhite(0.55);
    if (type == UIButtonType::InfoLight || type == UIButtonType::InfoDark ||
        type == UIButtonType::DetailDisclosure || type == UIButtonType::ContactAdd) {
        // Only the info buttons glow by default; the blue round ones darken their disc instead.
        m_showsTouch = type == UIButtonType::InfoLight || type == UIButtonType::InfoDark;
    }
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto button = std::make_shared<UIButton>(type);
    switch (type) {
        case UIButtonType::InfoLight:
        case UIButtonType::InfoDark:
            button->setFrame({0, 0, 18, 19});
            break;
        case UIButtonType::DetailDisclosure:
        case UIButtonType::ContactAdd:
            button->setFrame({0, 0, 29, 31});
            break;
        // Custom and rounded buttons keep the empty frame, so the caller has to size them.
        default:
            break;
    }
    return button;
}

// Tries the exact combination, then highlighted, disabled and selected alone, then normal. With an
// image for selected only, a button both highlighted and selected misses on the pair and on
// highlighted, skips the disabled probe because that bit is unset, and finds the selected image. A
// stored empty title or null image counts as found, so it hides the normal one in that state.
template <typename T>
T UIButton::lookup(const std::map<unsigned, T>& values, unsigned state) {
    const unsigned probes[] = {state, state & UIControlStateHighlighted,
                               state & UIControlStateDisabled, state & UIControlStateSelected};
    for (unsigned probe : probes) {
        if (probe == UIControlStateNormal) {
            continue;
        }
        auto it = values.find(probe);
        if (it != values.end()) {
            return it->second;
        }
    }
    auto normal = values.find(UIControlStateNormal);
    // With no normal entry either, the result is an empty title, a null image or a clear colour.
    return normal != values.end() ? normal->second : T();
}

void UIButton::setTitle(const QString& title, unsigned state) {
    m_titles[state] = title;
    refreshTitle();
    // Posted for a title of whichever state, even one not showing now.
    UIAccessibility::postTextChanged(this);
}

UIAccessibilityRole UIButton::ownAccessibilityRole() const {
    return UIAccessibilityRole::Button;
}

QString UIButton::ownAccessibilityLabel() const {
    // The spoken name uses the normal title, so it stays the same while the button is pressed or
    // disabled.
    const QString title = titleForState(UIControlStateNormal);
    if (!title.isEmpty()) {
        return title;
    }
    switch (m_type) {
        case UIButtonType::InfoLight:
        case UIButtonType::InfoDark:
            return tr_("Information");
        case UIButtonType::DetailDisclosure:
            return tr_("More Info");
        case UIButtonType::ContactAdd:
            return tr_("Add Contact");
        case UIButtonType::Custom:
        case UIButtonType::RoundedRect:
            break;
    }
    return {};
}

QString UIButton::titleForState(unsigned state) const {
    return lookup(m_titles, state);
}

void UIButton::setTitleColor(const UIColor& color, unsigned state) {
    m_titleColors[state] = color;
    refreshTitle();
}

UIColor UIButton::titleColorForState(unsigned state) const {
    return lookup(m_titleColors, state);
}

void UIButton::setImage(std::shared_ptr<UIImage> image, unsigned state) {
    m_images[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIButton::imageForState(unsigned state) const {
    return lookup(m_images, state);
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state) {
    m_backgrounds[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(unsigned state) const {
    return lookup(m_backgrounds, state);
}

void UIButton::setShowsTouchWhenHighlighted(bool shows) {
    m_showsTouch = shows;
    setNeedsDisplay();
}

void UIButton::stateDidChange() {
    refreshTitle();
    setNeedsDisplay();
}

void UIButton::refreshTitle() {
    const QString title = currentTitle();
    m_titleLabel->setText(title);
    m_titleLabel->setTextColor(titleColorForState(state()));
    if (title.isEmpty()) {
        // m_titleLabel still owns the label, so it survives leaving the view and can be added
        // again.
        m_titleLabel->removeFromSuperview();
    } else if (m_titleLabel->superview() != this) {
        // Added only when it is not already a child, since this runs on every state change. A
        // label just added has to be placed by layoutSubviews().
        addSubview(m_titleLabel);
        setNeedsLayout();
    }
}

CGSize UIButton::sizeThatFits(CGSize size) const {
    const QString title = currentTitle();
    const auto image = imageForState(state());
    double width = 0;
    double height = 0;
    if (image) {
        width = image->size().width;
        height = image->size().height;
    }
    if (!title.isEmpty()) {
        const QSizeF text = UIDrawing::textSize(title, m_titleLabel->font(), 0);
        // Widths add up and the taller part sets the height. A rounded button with 40 by 18 text
        // fits in 64 by 30; a 20 by 40 image beside it makes that 84 by 40. The 8 for other types
        // matches the margin of 4 on each side in layoutSubviews().
        width += text.width() + (m_type == UIButtonType::RoundedRect ? 24 : 8);
        height = std::max(height, text.height() + 12);
    }
    // With neither image nor title there is nothing to measure, so the offered size is returned.
    if (width == 0 && height == 0) {
        return size;
    }
    return {width, height};
}

void UIButton::layoutSubviews() {
    const CGRect b = bounds();
    double left = 0;
    const auto image = imageForState(state());
    if (image && !currentTitle().isEmpty()) {
        left = image->size().width;
    }
    // In bounds 100 wide with a 20 wide image, the label starts at 24 and is 72 wide, ending 4
    // short of the right edge. The lower limit of 0 keeps a narrow button from giving a negative
    // width.
    m_titleLabel->setFrame({b.x + left + 4, b.y, std::max(0.0, b.width - left - 8), b.height});
}

// Paints from back to front: the type's own shape, the background image, the image, then the glow.
void UIButton::drawRect(QPainter& painter, const CGRect& rect) {
    const QRectF box(rect.x, rect.y, rect.width, rect.height);
    const bool pressed = isHighlighted();
    switch (m_type) {
        case UIButtonType::RoundedRect: {
            const QRectF shape = box.adjusted(0.5, 0.5, -0.5, -0.5);
            const QPainterPath path = UIDrawing::roundedRect(shape, 9);
            if (pressed) {
                UIDrawing::fillGradient(painter, path, kSelectionTop, kSelectionBottom);
            } else {
                UIDrawing::fillGradient(painter, path, QColor(255, 255, 255),
                                        QColor(246, 246, 248));
            }
            UIDrawing::strokePath(painter, path, QColor(142, 150, 164), 1);
            break;
        }
        case UIButtonType::InfoLight:
        case UIButtonType::InfoDark:
        case UIButtonType::DetailDisclosure:
        case UIButtonType::ContactAdd:
            // The pressed look is either this highlight or the glow below, not both.
            drawRoundGlyphButton(painter, box, m_type, pressed && !m_showsTouch);
            break;
        case UIButtonType::Custom:
            break;
    }
    if (const auto background = backgroundImageForState(state())) {
        background->drawInRect(painter, rect);
    }
    if (const auto image = imageForState(state())) {
        const CGSize size = image->size();
        double x = rect.x + (rect.width - size.width) / 2;
        // Beside a title the image moves to the left edge, where layoutSubviews() has left room
        // for it.
        if (!currentTitle().isEmpty()) {
            x = rect.x;
        }
        const CGRect target{x, rect.y + (rect.height - size.height) / 2, size.width, size.height};
        if (pressed && m_adjustsImage && !m_showsTouch) {
            // The tint goes on a converted copy, so the stored image keeps its colours for the
            // next unpressed draw.
            QImage darker = image->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&darker);
            // SourceAtop keeps the image's own alpha, so transparent pixels stay transparent
            // instead of turning into a grey box.
            tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            tint.fillRect(darker.rect(), QColor(0, 0, 0, 90));
            // The painter must let go of the image before it is used as a source.
            tint.end();
            UIImage(darker, image->scale()).drawInRect(painter, target);
        } else {
            image->drawInRect(painter, target);
        }
    }
    if (pressed && m_showsTouch) {
        const double r = std::max(rect.width, rect.height) * 0.75;
        QRadialGradient glow(box.center(), r);
        glow.setColorAt(0, QColor(255, 255, 255, 230));
        glow.setColorAt(0.45, QColor(255, 255, 255, 120));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.save();
        // The glow is larger than the button: a frame of 18 by 19 gives a radius of 14.25.
        // Clipping to the frame would cut it off; restore() brings the clip back.
        painter.setClipping(false);
        painter.setBrush(glow);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(box.center(), r, r);
        painter.restore();
    }
}

}  // namespace tollmeter::ui
