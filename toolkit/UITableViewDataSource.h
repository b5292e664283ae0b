#pragma once

#include <memory>

#include <QString>

#include "toolkit/NSIndexPath.h"

namespace tollmeter::ui {

class UITableView;
class UITableViewCell;

enum class UITableViewCellEditingStyle { None, Delete, Insert };

// What a table asks of the screen that fills it. A text left empty means
// none (no section title); the table asks again after each reloadData.
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(UITableView*) { return 1; }
    virtual int numberOfRowsInSection(UITableView* tableView, int section) = 0;
    // The cell for a row, made anew or taken from
    // tableView->dequeueReusableCellWithIdentifier(...); null shows nothing.
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        UITableView* tableView, const NSIndexPath& indexPath) = 0;
    virtual QString titleForHeaderInSection(UITableView*, int) { return {}; }
    virtual QString titleForFooterInSection(UITableView*, int) { return {}; }
    // Whether a row gets an editing control in editing mode.
    virtual bool canEditRowAtIndexPath(UITableView*, const NSIndexPath&) { return true; }
    // The owner confirmed a delete, or tapped an insert control.
    virtual void commitEditingStyle(UITableView*, UITableViewCellEditingStyle, const NSIndexPath&) {
    }
};

}  // namespace tollmeter::ui
