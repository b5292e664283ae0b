/*
 * Turns touches on a view into control events and runs the registered actions whose event mask
 * matches. touchesBegan() starts tracking; moves, ends and cancels are ignored without it, and the
 * last two stop it. Highlighted, selected and disabled are separate flags that state() merges into
 * one mask, and their setters call stateDidChange() only on a real change.
 */
#include "toolkit/UIControl.h"

#include "toolkit/UIPickerView.h"

namespace tollmeter::ui {

UIControl::UIControl() : UIControl(CGRect{}) {}

UIControl::UIControl(const CGRect& frame) : UIView(frame) {}

void UIControl::addTarget(Action action, unsigned events) {
    // Empty actions are dropped here because sending would throw on calling one.
    if (action) {
        m_targets.emplace_back(events, std::move(action));
    }
}

void UIControl::removeAllTargets() {
    m_targets.clear();
}

void UIControl::sendActionsForControlEvents(unsigned events) {
    // The actions may change the targets or drop the last holder of this
    // control: run copies, and keep the control alive meanwhile.
    const auto self = weak_from_this().lock();
    if ((events & UIControlEventTouchUpInside) != 0) {
        // A button acts on what the wheels show.
        UIPickerView::finishSettling();
    }
    const auto targets = m_targets;
    for (const auto& [mask, action] : targets) {
        // One shared bit is enough, and an entry runs once however many bits match. An entry
        // removed by an earlier action still runs in this round.
        if ((mask & events) != 0) {
            action();
        }
    }
}

bool UIControl::accessibilityActivate() {
    if (!m_enabled) {
        return false;
    }
    // Held across both sends, as the touch-down action may drop the last holder before the second
    // one.
    const auto self = weak_from_this().lock();
    sendActionsForControlEvents(UIControlEventTouchDown);
    sendActionsForControlEvents(UIControlEventTouchUpInside);
    return true;
}

bool UIControl::canBecomeFocused() const {
    return m_enabled && isUserInteractionEnabled();
}

void UIControl::setEnabled(bool enabled) {
    if (enabled != m_enabled) {
        m_enabled = enabled;
        stateDidChange();
    }
}

void UIControl::setSelected(bool selected) {
    if (selected != m_selected) {
        m_selected = selected;
        stateDidChange();
    }
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted != m_highlighted) {
        m_highlighted = highlighted;
        stateDidChange();
    }
}

unsigned UIControl::state() const {
    unsigned s = UIControlStateNormal;
    if (m_highlighted) {
        s |= UIControlStateHighlighted;
    }
    if (!m_enabled) {
        s |= UIControlStateDisabled;
    }
    if (m_selected) {
        s |= UIControlStateSelected;
    }
    return s;
}

bool UIControl::touchInside(const UITouchSet& touches) const {
    if (touches.empty()) {
        return false;
    }
    // A finger may stray a little beyond the control and still count.
    constexpr double kSlop = 70;
    const CGPoint p = touches.front().locationInView(this);
    // A negative inset enlarges the area: a control 100 by 40 accepts points from -70 to 170
    // across and -70 to 110 down. Only the first touch is looked at.
    return bounds().insetBy(-kSlop, -kSlop).contains(p);
}

void UIControl::touchesBegan(const UITouchSet&) {
    // A touch that begins while disabled is never tracked, even if the control is enabled before
    // the finger lifts.
    if (!m_enabled) {
        return;
    }
    m_tracking = true;
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::touchesMoved(const UITouchSet& touches) {
    if (!m_tracking) {
        return;
    }
    const bool inside = touchInside(touches);
    // Tracking goes on outside the control, so a finger that slides back lights it again and can
    // still end inside.
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? UIControlEventTouchDragInside
                                       : UIControlEventTouchDragOutside);
}

void UIControl::touchesEnded(const UITouchSet& touches) {
    if (!m_tracking) {
        return;
    }
    const auto self = weak_from_this().lock();
    // Tracking and highlight are cleared before the actions run, so they find the control at rest.
    m_tracking = false;
    const bool inside = touchInside(touches);
    setHighlighted(false);
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside
                                       : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const UITouchSet&) {
    if (!m_tracking) {
        return;
    }
    m_tracking = false;
    setHighlighted(false);
    // A cancelled touch sends its own event, so touch-up actions do not run.
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

}  // namespace tollmeter::ui
