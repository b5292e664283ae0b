/*
 * Draws a dark rounded box with a turning spinner, or a checkmark once the work is done, and a
 * line of text over a view or window. Showing a HUD adds it to its host view and enters it in two
 * lists shared by the whole program, one of plain pointers and one of owners. A timer advances the
 * spinner's phase and asks for a repaint, and drawing reads only that phase, the done mark and the
 * text. Hiding takes the HUD out of its host and both lists, with m_shown guarding against double
 * entries.
 */
#include "toolkit/UIProgressHUD.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/UIApplication.h"
#include "toolkit/UIDrawing.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIWindow.h"

#include "toolkit/UIAccessibility.h"

namespace tollmeter::ui {

namespace {

constexpr double kBox = 160;

std::vector<UIProgressHUD*>& shownList() {
    static std::vector<UIProgressHUD*> list;
    return list;
}

// Owning references: a HUD on display stays alive even if its creator drops its own pointer.
std::vector<std::shared_ptr<UIView>>& shownHolders() {
    static std::vector<std::shared_ptr<UIView>> holders;
    return holders;
}

}  // namespace

UIProgressHUD::UIProgressHUD() : UIProgressHUD(nullptr) {}

UIProgressHUD::UIProgressHUD(UIWindow* window)
    : UIView(CGRect{0, 0, 320, 480}), m_window(window), m_spin(new QTimer(widget())) {
    // Over the whole window, whatever its size.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Twelve steps of 80 ms make one turn in 960 ms.
    m_spin->setInterval(80);
    QObject::connect(m_spin, &QTimer::timeout, m_spin, [this] {
        m_phase = (m_phase + 1) % 12;
        setNeedsDisplay();
    });
}

UIProgressHUD::~UIProgressHUD() {
    auto& list = shownList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void UIProgressHUD::setText(const QString& text) {
    m_text = text;
    UIAccessibility::postTextChanged(this);
    setNeedsDisplay();
}

bool UIProgressHUD::isShowing() const {
    return m_shown;
}

void UIProgressHUD::showInView(UIView* view) {
    if (view == nullptr) {
        show(true);
        return;
    }
    // Needs a HUD owned by a shared_ptr; with any other, nothing is shown.
    auto self = weak_from_this().lock();
    if (!self) {
        return;
    }
    setFrame(view->bounds());
    view->addSubview(self);
    m_done = false;
    // Showing a HUD again may move it to another view and clears the checkmark, but must not list
    // it twice.
    if (!m_shown) {
        m_shown = true;
        shownList().push_back(this);
        shownHolders().push_back(self);
    }
    if (UIViewAnimation::enabled()) {
        m_spin->start();
    }
    setNeedsDisplay();
}

void UIProgressHUD::show(bool visible) {
    if (!visible) {
        if (!m_shown) {
            return;
        }
        m_shown = false;
        m_spin->stop();
        auto& list = shownList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // Keeps the object alive to the end of this branch, since the superview and the holders
        // may have the last references.
        auto self = weak_from_this().lock();
        removeFromSuperview();
        auto& holders = shownHolders();
        holders.erase(std::remove(holders.begin(), holders.end(), self), holders.end());
        return;
    }
    UIWindow* window =
        m_window != nullptr ? m_window : UIApplication::sharedApplication()->keyWindow();
    if (window != nullptr) {
        showInView(window);
        return;
    }
    // No screen: the display is only recorded.
    auto self = weak_from_this().lock();
    m_done = false;
    if (!m_shown && self) {
        m_shown = true;
        shownList().push_back(this);
        shownHolders().push_back(self);
    }
}

// Swaps the spinner for the checkmark but leaves the HUD up until show(false).
void UIProgressHUD::done() {
    m_done = true;
    m_spin->stop();
    setNeedsDisplay();
}

std::vector<UIProgressHUD*> UIProgressHUD::shownHUDs() {
    return shownList();
}

void UIProgressHUD::hideAll() {
    // A copy, because show(false) erases from the shared list during the loop.
    const auto list = shownList();
    for (UIProgressHUD* hud : list) {
        hud->show(false);
    }
    shownList().clear();
    shownHolders().clear();
}

// Claims every point inside its bounds, so touches there don't reach the views beneath.
UIView* UIProgressHUD::hitTest(CGPoint point) {
    return isHidden() || !pointInside(point) ? nullptr : this;
}

void UIProgressHUD::drawRect(QPainter& painter, const CGRect& rect) {
    const QRectF box(rect.midX() - kBox / 2, rect.midY() - kBox / 2 - 10, kBox, kBox);
    painter.fillPath(UIDrawing::roundedRect(box, 10), QColor(0, 0, 0, 178));
    const QPointF centre(box.center().x(), box.top() + 58);
    if (m_done) {
        UIDrawing::drawCheckmark(painter, QRectF(centre.x() - 18, centre.y() - 15, 36, 30),
                                 QColor(255, 255, 255));
    } else {
        // Twelve spokes, the newest brightest.
        for (int i = 0; i < 12; ++i) {
            const double angle = 2 * std::numbers::pi * i / 12.0;
            // Steps since the phase was at this spoke: at phase 3, spoke 3 has age 0 and alpha
            // 255, while spoke 4 has age 11 and alpha 68.
            const int age = (m_phase - i + 12) % 12;
            QColor spoke(255, 255, 255, 255 - age * 17);
            QPen pen(spoke, 4, Qt::SolidLine, Qt::RoundCap);
            painter.setPen(pen);
            // Angle 0 points up and, as y grows downwards, the spokes run clockwise.
            const QPointF dir(std::sin(angle), -std::cos(angle));
            painter.drawLine(centre + dir * 10, centre + dir * 19);
        }
    }
    UIDrawing::drawText(painter, m_text, UIFont::boldSystemFontOfSize(16),
                        QRectF(box.left() + 10, box.top() + 90, box.width() - 20, 60),
                        Qt::AlignHCenter | Qt::AlignTop, QColor(255, 255, 255), 0);
}

}  // namespace tollmeter::ui
