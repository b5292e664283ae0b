/*
 * Draws an image inside a view, placed and scaled by the content mode. The setters store their
 * value and ask for a redraw without touching the frame, and drawRect picks the image and works
 * out its target rectangle on each paint. All sizes are in points, so a double-density image takes
 * the same room as its plain twin.
 */
#include "toolkit/UIImageView.h"

#include <QPainter>

#include <algorithm>

namespace tollmeter::ui {

UIImageView::UIImageView() : UIImageView(CGRect{}) {}

UIImageView::UIImageView(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

// The frame comes from the image's size, so the pointer is moved into the member only afterwards,
// in the body. A null image gives an empty frame.
UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIImageView(image ? CGRect{0, 0, image->size().width, image->size().height} : CGRect{}) {
    m_image = std::move(image);
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
    m_image = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(std::shared_ptr<UIImage> image) {
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    setNeedsDisplay();
}

// Answers for the normal image even while the view is highlighted.
CGSize UIImageView::sizeThatFits(CGSize size) const {
    return m_image ? m_image->size() : size;
}

void UIImageView::drawRect(QPainter& painter, const CGRect& rect) {
    // A highlighted view without a highlighted image keeps showing the normal one.
    const auto& image = (m_highlighted && m_highlightedImage) ? m_highlightedImage : m_image;
    if (!image) {
        return;
    }
    const CGSize natural = image->size();
    // The scale factors below divide by these sizes.
    if (natural.width <= 0 || natural.height <= 0) {
        return;
    }
    CGRect target = rect;
    switch (contentMode()) {
        case UIViewContentMode::ScaleToFill:
        case UIViewContentMode::Redraw:
            break;
        case UIViewContentMode::ScaleAspectFit:
        case UIViewContentMode::ScaleAspectFill: {
            const double sx = rect.width / natural.width;
            const double sy = rect.height / natural.height;
            // The smaller factor keeps the whole image inside, the larger covers the view. A
            // 100x50 image in a 200x200 view has factors 2 and 4: fit draws 200x100 with 50 points
            // free above and below, fill draws 400x200 and runs 100 points past each side.
            const double s = contentMode() == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy)
                                                                                : std::max(sx, sy);
            const double w = natural.width * s;
            const double h = natural.height * s;
            target = {rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h};
            break;
        }
        default: {
            // The other modes keep the natural size. Both axes start centred, and each edge or
            // corner mode then overrides only the axes it names, so Top stays centred across.
            double x = rect.x + (rect.width - natural.width) / 2;
            double y = rect.y + (rect.height - natural.height) / 2;
            const UIViewContentMode mode = contentMode();
            if (mode == UIViewContentMode::Left || mode == UIViewContentMode::TopLeft ||
                mode == UIViewContentMode::BottomLeft) {
                x = rect.x;
            }
            if (mode == UIViewContentMode::Right || mode == UIViewContentMode::TopRight ||
                mode == UIViewContentMode::BottomRight) {
                x = rect.maxX() - natural.width;
            }
            if (mode == UIViewContentMode::Top || mode == UIViewContentMode::TopLeft ||
                mode == UIViewContentMode::TopRight) {
                y = rect.y;
            }
            if (mode == UIViewContentMode::Bottom || mode == UIViewContentMode::BottomLeft ||
                mode == UIViewContentMode::BottomRight) {
                y = rect.maxY() - natural.height;
            }
            target = {x, y, natural.width, natural.height};
            break;
        }
    }
    image->drawInRect(painter, target);
}

}  // namespace tollmeter::ui
