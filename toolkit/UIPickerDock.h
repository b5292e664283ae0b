#pragma once

#include <memory>
#include <vector>

#include "toolkit/CGRect.h"

namespace tollmeter::ui {

class UIPickerView;
class UITableView;
class UIView;

// Pickers that come up from the bottom edge of a screen's view beside a
// table, as the phone shows a picker for the row that was tapped, and go
// down out of sight again. While a picker is up the table ends at the
// picker's top edge, so that every row can still be scrolled into sight,
// and the table's selected row is scrolled into sight. A picker that is down
// is hidden. Several pickers may share one place; the one shown last is in
// front. A picker that comes up while the keyboard focus is in the window
// takes it on its first wheel, and gives it back to where it was (the row
// that opened it) when it goes down with the focus in it. The dock keeps
// the pickers in the view; it does not keep the view or the table. Main
// thread only.
class UIPickerDock {
public:
    UIPickerDock(UIView* view, UITableView* table);
    ~UIPickerDock();
    UIPickerDock(const UIPickerDock&) = delete;
    UIPickerDock& operator=(const UIPickerDock&) = delete;

    // Puts the picker into the view, down (hidden below the bottom edge).
    // The picker keeps its height; it spans the view's width.
    void addPicker(const std::shared_ptr<UIPickerView>& picker);

    // Slides the picker up into place, or down out of sight; nothing happens
    // when it is there already. Without animation (or with animations
    // disabled) it moves at once.
    void showPicker(UIPickerView* picker, bool animated);
    void hidePicker(UIPickerView* picker, bool animated);
    bool isShowing(const UIPickerView* picker) const;

    // The table's frame while no picker is up.
    CGRect tableFrame() const { return m_tableFrame; }

private:
    struct Docked {
        std::shared_ptr<UIPickerView> picker;
        bool up = false;
        unsigned serial = 0;           // the latest move; an older one's end does nothing
        std::weak_ptr<UIView> opener;  // had the focus before the picker came up
    };

    Docked* find(const UIPickerView* picker);
    const Docked* find(const UIPickerView* picker) const;
    void move(Docked& docked, bool up, bool animated);
    CGRect frameFor(const UIPickerView& picker, bool up) const;
    void fitTable(bool animated);
    void takeFocus(Docked& docked);
    void giveFocusBack(Docked& docked);

    std::weak_ptr<UIView> m_view;
    std::weak_ptr<UIView> m_table;
    CGRect m_tableFrame;
    std::vector<Docked> m_pickers;
    // Lets a slide that ends after the dock is gone know it.
    std::shared_ptr<UIPickerDock*> m_self;
};

}  // namespace tollmeter::ui
