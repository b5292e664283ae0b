#pragma once

#include <memory>

#include "toolkit/UIImage.h"
#include "toolkit/UIView.h"

namespace tollmeter::ui {

// Shows an image, stretched to the view by default (contentMode); takes no
// touches.
class UIImageView : public UIView {
public:
    UIImageView();
    explicit UIImageView(const CGRect& frame);
    // A view the size of the image.
    explicit UIImageView(std::shared_ptr<UIImage> image);

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<UIImage> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(QPainter& painter, const CGRect& rect) override;

protected:
    // An image is read only when its screen names it; else it is decoration.
    UIAccessibilityRole ownAccessibilityRole() const override {
        return accessibilityLabel().isEmpty() ? UIAccessibilityRole::None
                                              : UIAccessibilityRole::Image;
    }

private:
    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIImage> m_highlightedImage;
    bool m_highlighted = false;
};

}  // namespace tollmeter::ui
