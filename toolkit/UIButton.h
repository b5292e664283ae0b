#pragma once

#include <map>
#include <memory>

#include <QString>

#include "toolkit/UIControl.h"
#include "toolkit/UIImage.h"
#include "toolkit/UILabel.h"

namespace tollmeter::ui {

enum class UIButtonType { Custom, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

// A push button: a title and an image per control state (a state without
// its own falls back to the normal one), drawn as the phone's rounded
// rectangle, as a bare image (Custom) or as one of the small round buttons.
// Actions are added with addTarget, usually for UIControlEventTouchUpInside.
class UIButton : public UIControl {
public:
    explicit UIButton(UIButtonType type = UIButtonType::Custom, const CGRect& frame = {});
    // A button of its type's natural size.
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return m_type; }

    void setTitle(const QString& title, unsigned state = UIControlStateNormal);
    QString titleForState(unsigned state) const;
    QString currentTitle() const { return titleForState(state()); }
    void setTitleColor(const UIColor& color, unsigned state = UIControlStateNormal);
    UIColor titleColorForState(unsigned state) const;
    void setImage(std::shared_ptr<UIImage> image, unsigned state = UIControlStateNormal);
    std::shared_ptr<UIImage> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state = UIControlStateNormal);
    std::shared_ptr<UIImage> backgroundImageForState(unsigned state) const;
    UILabel* titleLabel() const { return m_titleLabel.get(); }

    // A white glow under the finger while pressed.
    bool showsTouchWhenHighlighted() const { return m_showsTouch; }
    void setShowsTouchWhenHighlighted(bool shows);
    // Darkens the image while pressed.
    bool adjustsImageWhenHighlighted() const { return m_adjustsImage; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { m_adjustsImage = adjusts; }

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const CGRect& rect) override;

protected:
    void stateDidChange() override;
    // A push button named by its title; the round buttons by what they
    // stand for ("Information" for the info button). An image-only custom
    // button has no name of its own: its screen gives one.
    UIAccessibilityRole ownAccessibilityRole() const override;
    QString ownAccessibilityLabel() const override;

private:
    template <typename T>
    static T lookup(const std::map<unsigned, T>& values, unsigned state);
    void refreshTitle();

    UIButtonType m_type;
    std::map<unsigned, QString> m_titles;
    std::map<unsigned, UIColor> m_titleColors;
    std::map<unsigned, std::shared_ptr<UIImage>> m_images;
    std::map<unsigned, std::shared_ptr<UIImage>> m_backgrounds;
    std::shared_ptr<UILabel> m_titleLabel;
    bool m_showsTouch = false;
    bool m_adjustsImage = true;
};

}  // namespace tollmeter::ui
