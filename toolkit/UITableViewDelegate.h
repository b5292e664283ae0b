#pragma once

#include <memory>
#include <optional>

#include "toolkit/NSIndexPath.h"
#include "toolkit/UITableViewDataSource.h"

namespace tollmeter::ui {

class UITableView;
class UITableViewCell;
class UIView;

// The answer "use the table's own value" for the height questions.
inline constexpr double UITableViewAutomaticDimension = -1;

// What a table tells the screen, and the questions about looks it may
// answer. Every answer has a default that means "not answered".
class UITableViewDelegate {
public:
    virtual ~UITableViewDelegate() = default;

    virtual double heightForRowAtIndexPath(UITableView*, const NSIndexPath&) {
        return UITableViewAutomaticDimension;
    }
    virtual double heightForHeaderInSection(UITableView*, int) {
        return UITableViewAutomaticDimension;
    }
    virtual double heightForFooterInSection(UITableView*, int) {
        return UITableViewAutomaticDimension;
    }
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView*, int) { return nullptr; }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView*, int) { return nullptr; }

    // A tap is about to select a row: the row to select instead, or none.
    virtual std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView*,
                                                                const NSIndexPath& indexPath) {
        return indexPath;
    }
    // A tap selected a row (it stays selected until deselected).
    virtual void didSelectRowAtIndexPath(UITableView*, const NSIndexPath&) {}
    virtual void didDeselectRowAtIndexPath(UITableView*, const NSIndexPath&) {}
    virtual void accessoryButtonTappedForRowWithIndexPath(UITableView*, const NSIndexPath&) {}
    virtual void willDisplayCell(UITableView*, UITableViewCell*, const NSIndexPath&) {}
    // The editing control of a row in editing mode.
    virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView*,
                                                                      const NSIndexPath&) {
        return UITableViewCellEditingStyle::Delete;
    }
};

}  // namespace tollmeter::ui
