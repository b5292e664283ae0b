/*
 * Moves pickers between a place below the view's bottom edge and one resting on it, and fits the
 * table to those that are up. Showing and hiding both go through move, which sets the up flag
 * first, because fitTable works out the table's height from these flags. Focus is taken after a
 * picker has come up and given back before it goes down. The view and the table are held weakly,
 * so the steps that need one of them do nothing once it is gone.
 */
#include "toolkit/UIPickerDock.h"

#include <algorithm>

#include "toolkit/UIFocusSystem.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UIViewAnimation.h"

namespace tollmeter::ui {

namespace {
constexpr double kSlideSeconds = 0.3;
}  // namespace

UIPickerDock::UIPickerDock(UIView* view, UITableView* table)
    : m_view(view != nullptr ? view->weak_from_this() : std::weak_ptr<UIView>()),
      m_table(table != nullptr ? table->weak_from_this() : std::weak_ptr<UIView>()),
      m_tableFrame(table != nullptr ? table->frame() : CGRect{}),
      m_self(std::make_shared<UIPickerDock*>(this)) {}

UIPickerDock::~UIPickerDock() = default;

UIPickerDock::Docked* UIPickerDock::find(const UIPickerView* picker) {
    // The result points into m_pickers, so a later addPicker can make it invalid.
    for (Docked& docked : m_pickers) {
        if (docked.picker.get() == picker) {
            return &docked;
        }
    }
    return nullptr;
}

const UIPickerDock::Docked* UIPickerDock::find(const UIPickerView* picker) const {
    return const_cast<UIPickerDock*>(this)->find(picker);
}

CGRect UIPickerDock::frameFor(const UIPickerView& picker, bool up) const {
    const auto view = m_view.lock();
    const CGRect area = view ? view->bounds() : CGRect{};
    const double height = picker.frame().height;
    // In a view 416 high, a picker of 216 has its top at 200 when up and at 416 when down.
    return {area.x, up ? area.maxY() - height : area.maxY(), area.width, height};
}

void UIPickerDock::addPicker(const std::shared_ptr<UIPickerView>& picker) {
    const auto view = m_view.lock();
    // A picker that is already docked is not added a second time.
    if (!picker || !view || find(picker.get()) != nullptr) {
        return;
    }
    m_pickers.push_back({picker, false, 0, {}});
    picker->setFrame(frameFor(*picker, false));
    // Docked at the bottom edge across the whole width, up or down.
    picker->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                UIViewAutoresizingFlexibleTopMargin);
    picker->setHidden(true);
    view->addSubview(picker);
}

bool UIPickerDock::isShowing(const UIPickerView* picker) const {
    const Docked* docked = find(picker);
    return docked != nullptr && docked->up;
}

void UIPickerDock::showPicker(UIPickerView* picker, bool animated) {
    if (Docked* docked = find(picker); docked != nullptr && !docked->up) {
        move(*docked, true, animated);
        takeFocus(*docked);
    }
}

void UIPickerDock::hidePicker(UIPickerView* picker, bool animated) {
    if (Docked* docked = find(picker); docked != nullptr && docked->up) {
        giveFocusBack(*docked);
        move(*docked, false, animated);
    }
}

void UIPickerDock::move(Docked& docked, bool up, bool animated) {
    const auto view = m_view.lock();
    if (!view) {
        return;
    }
    docked.up = up;
    // Show, hide and show again in quick succession give serials 1, 2 and 3. When the slide of
    // move 2 ends, it finds 3 and does not hide the picker.
    const unsigned serial = ++docked.serial;
    UIPickerView* picker = docked.picker.get();
    const CGRect target = frameFor(*picker, up);
    const bool slide = animated && UIViewAnimation::enabled();
    if (up) {
        view->bringSubviewToFront(picker);
        // A hidden picker starts from below the edge. One still on its way down is not hidden and
        // turns back from the frame it has.
        if (picker->isHidden()) {
            picker->setFrame(frameFor(*picker, false));
            picker->setHidden(false);
        }
    }
    // The table takes its new height at once, even when the picker slides; only its scrolling is
    // animated.
    fitTable(slide);
    if (!slide) {
        picker->setFrame(target);
        picker->setHidden(!up);
        return;
    }
    std::weak_ptr<UIView> weak = picker->weak_from_this();
    std::weak_ptr<UIPickerDock*> dock = m_self;
    UIView::animateWithDuration(
        kSlideSeconds, [picker, target] { picker->setFrame(target); },
        [dock, weak, serial, up](bool) {
            const auto self = dock.lock();
            const auto alive = weak.lock();
            if (!self || !alive || up) {
                return;
            }
            const Docked* now = (*self)->find(static_cast<UIPickerView*>(alive.get()));
            if (now != nullptr && now->serial == serial) {
                alive->setHidden(true);
            }
        });
}

void UIPickerDock::takeFocus(Docked& docked) {
    UIView* focused = UIFocusSystem::focusedView();
    UIPickerView* picker = docked.picker.get();
    // A window the keyboard has not reached keeps no focus.
    if (focused == nullptr || picker->window() == nullptr ||
        focused->window() != picker->window()) {
        return;
    }
    // A focus already inside this picker stays on its wheel.
    if (focused == picker || focused->isDescendantOfView(picker)) {
        return;
    }
    // A picker replacing another one gives the focus back, when it goes,
    // to what opened the first.
    std::weak_ptr<UIView> opener = focused->weak_from_this();
    // If a row opened picker A and B comes up while the focus is in A, B takes over A's opener.
    // Hiding B then returns to the row and not to a wheel of A.
    for (const Docked& other : m_pickers) {
        if (focused->isDescendantOfView(other.picker.get())) {
            opener = other.opener;
        }
    }
    // If no wheel can take the focus, for example because all are empty, it stays where it is and
    // no opener is stored.
    for (int c = 0; c < picker->numberOfComponents(); ++c) {
        UIView* wheel = picker->wheelView(c);
        if (wheel != nullptr && wheel->canBecomeFocused()) {
            docked.opener = opener;
            UIFocusSystem::focus(wheel);
            return;
        }
    }
}

void UIPickerDock::giveFocusBack(Docked& docked) {
    const auto opener = docked.opener.lock();
    docked.opener.reset();
    UIView* focused = UIFocusSystem::focusedView();
    UIPickerView* picker = docked.picker.get();
    // The user may have moved the focus elsewhere in the meantime; then it is left there.
    if (focused == nullptr || !focused->isDescendantOfView(picker)) {
        return;
    }
    if (opener && opener->window() == picker->window() && opener->canBecomeFocused()) {
        UIFocusSystem::focus(opener.get());
    }
}

void UIPickerDock::fitTable(bool animated) {
    const auto table = std::static_pointer_cast<UITableView>(m_table.lock());
    if (!table) {
        return;
    }
    // The sum starts from the stored full frame, so repeated moves do not add up. A table at y 0
    // with height 416 and a picker whose top is at 200 ends up 200 high; a picker reaching above
    // the table's top gives height 0.
    double bottom = m_tableFrame.maxY();
    for (const Docked& docked : m_pickers) {
        if (docked.up) {
            bottom = std::min(bottom, frameFor(*docked.picker, true).y);
        }
    }
    const CGRect frame{m_tableFrame.x, m_tableFrame.y, m_tableFrame.width,
                       std::max(0.0, bottom - m_tableFrame.y)};
    if (frame != table->frame()) {
        table->setFrame(frame);
    }
    // Also when the table keeps its frame (one picker replacing another): the
    // row tapped for the picker may lie under it.
    if (const auto selected = table->indexPathForSelectedRow()) {
        table->scrollToRowAtIndexPath(*selected, UITableViewScrollPosition::None, animated);
    }
}

}  // namespace tollmeter::ui
