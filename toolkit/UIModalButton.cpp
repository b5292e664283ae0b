/*
 * Paints the glossy buttons of alerts and action sheets. The look is chosen once, at construction,
 * and decides the title's font, colours and shadow there and the body's colours and corner radius
 * in drawRect. Each draw goes from back to front: body, outline, pressed tint, then whatever the
 * base button draws.
 */
#include "toolkit/UIModalButton.h"

#include <QPainter>

#include "toolkit/UIDrawing.h"

namespace tollmeter::ui {

UIModalButton::UIModalButton(Look look, const QString& title, int index)
    : UIButton(UIButtonType::Custom), m_look(look), m_index(index) {
    setTitle(title);
    // Sheet is the one look with a pale body, so it alone takes a dark title; the others keep
    // white.
    const bool darkText = look == Look::Sheet;
    titleLabel()->setFont(
        UIFont::boldSystemFontOfSize(look == Look::Alert || look == Look::AlertCancel ? 17 : 19));
    titleLabel()->setAdjustsFontSizeToFitWidth(true);
    titleLabel()->setMinimumFontSize(12);
    setTitleColor(darkText ? UIColor(QColor(30, 30, 30)) : UIColor::whiteColor());
    // White in each look, because a pressed button turns blue in drawRect, where the dark title of
    // Sheet would be hard to read.
    setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    titleLabel()->setShadowColor(darkText ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 130));
    // A dark title gets a light shadow one point below it, a white title a dark shadow one point
    // above.
    titleLabel()->setShadowOffset({0, darkText ? 1.0 : -1.0});
}

void UIModalButton::drawRect(QPainter& painter, const CGRect& rect) {
    // The half-point inset keeps a one-point outline, centred on the path, inside rect: at a width
    // of 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100.
    const QRectF box =
        QRectF(rect.x, rect.y, rect.width, rect.height).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path =
        UIDrawing::roundedRect(box, m_look == Look::Alert || m_look == Look::AlertCancel ? 6 : 9);
    const bool pressed = isHighlighted();
    // There is no default case, so a new Look needs its own case here or it gets neither body nor
    // outline.
    switch (m_look) {
        case Look::Alert:
            UIDrawing::fillGloss(painter, path, QColor(150, 164, 200, 200),
                                 QColor(96, 112, 158, 200), QColor(64, 82, 134, 200),
                                 QColor(78, 96, 148, 200));
            UIDrawing::strokePath(painter, path, QColor(20, 30, 64, 220), 1);
            break;
        case Look::AlertCancel:
            UIDrawing::fillGloss(painter, path, QColor(120, 130, 160, 200),
                                 QColor(70, 82, 118, 200), QColor(44, 56, 94, 200),
                                 QColor(54, 66, 104, 200));
            UIDrawing::strokePath(painter, path, QColor(20, 30, 64, 220), 1);
            break;
        case Look::Sheet:
            UIDrawing::fillGloss(painter, path, QColor(255, 255, 255), QColor(236, 236, 238),
                                 QColor(222, 222, 226), QColor(232, 232, 236));
            UIDrawing::strokePath(painter, path, QColor(40, 40, 44), 1);
            break;
        case Look::SheetDestructive:
            UIDrawing::fillGloss(painter, path, QColor(240, 120, 120), QColor(214, 52, 52),
                                 QColor(190, 20, 20), QColor(204, 34, 34));
            UIDrawing::strokePath(painter, path, QColor(70, 10, 10), 1);
            break;
        case Look::SheetCancel:
            UIDrawing::fillGloss(painter, path, QColor(120, 120, 124), QColor(74, 74, 78),
                                 QColor(52, 52, 56), QColor(62, 62, 66));
            UIDrawing::strokePath(painter, path, QColor(20, 20, 24), 1);
            break;
    }
    // The tint goes over the finished body and outline; at alpha 230 a little of the look's own
    // colour still shows through.
    if (pressed) {
        UIDrawing::fillGradient(painter, path, QColor(5, 140, 245, 230), QColor(1, 94, 230, 230));
    }
    UIButton::drawRect(painter, rect);
}

}  // namespace tollmeter::ui
