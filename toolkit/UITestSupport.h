#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "toolkit/NSIndexPath.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UITouch.h"

namespace tollmeter::ui {

class UIActionSheet;
class UIAlertView;
class UIDatePicker;
class UINavigationController;
class UIPickerView;
class UIProgressHUD;
class UITableView;
class UITextField;
class UIView;
class UIWindow;

// What tests need to drive screens without a person: see what is shown,
// answer alerts and action sheets, tap rows, bar buttons and views, turn
// wheels, type, and draw the window into a PNG. Taps on views that are on
// screen go through the window's touch handling (so an alert over the
// screen takes them, as it would a finger); views off screen get their
// touches directly.
class UITestSupport {
public:
    // Brings the toolkit back to a fresh state: animations off, no alerts,
    // action sheets, progress displays, delayed calls or first responder, the
    // application's delegate and badge forgotten, no login manager watched,
    // and URLs recorded instead of opened. Call at the start of each test.
    static void reset();
    // Runs what waits for the event loop: deferred table reloads and
    // layouts, zero-delay timers, deferred deletions.
    static void processEvents();
    // Runs the event loop until `condition` holds, for what comes from
    // another process (the X server, a D-Bus peer); false when it still does
    // not hold after `limitMs` milliseconds.
    static bool processEventsUntil(const std::function<bool()>& condition, int limitMs = 10000);
    // Runs the delayed calls (DelayedCall) now, then processEvents.
    static void runDelayedCalls();

    // Alerts and action sheets: the one on top, and all shown (oldest first).
    static UIAlertView* currentAlert();
    static UIActionSheet* currentActionSheet();
    static std::vector<std::shared_ptr<UIView>> shownModals();
    // Taps a button of the alert or action sheet on top; false when there is
    // none or no such button.
    static bool pressButtonAtIndex(int index);
    static bool pressButtonWithTitle(const QString& title);

    static UIProgressHUD* currentHUD();

    // View animations (with animations enabled): holds the running ones and
    // moves them on by `seconds`, so that a test sees chosen moments of them.
    static void advanceAnimations(double seconds);

    // Tables. A row is scrolled into sight before it is tapped. The visible
    // cells are read as they are now: after a reloadData, processEvents()
    // first to see what the table asks for anew.
    struct CellTexts {
        NSIndexPath indexPath;
        QString text;        // textLabel
        QString detail;      // detailTextLabel
        QStringList labels;  // every other label in the content view, in reading order
        UITableViewCellAccessoryType accessory = UITableViewCellAccessoryType::None;
        bool selected = false;

        // "text", "text | detail", or the other labels joined by " | ".
        QString summary() const;
    };
    static bool tapRow(UITableView* table, int section, int row);
    static std::vector<CellTexts> visibleCells(UITableView* table);
    static QStringList visibleCellTexts(UITableView* table);
    static QString headerTitle(UITableView* table, int section);
    static QString footerTitle(UITableView* table, int section);
    // In editing mode: the row's delete or insert control, and the Delete
    // button it shows.
    static bool tapEditingControl(UITableView* table, int section, int row);
    static bool tapDeleteConfirmation(UITableView* table, int section, int row);

    // The navigation bar of a stack.
    static bool tapLeftBarButton(UINavigationController* navigation);
    static bool tapRightBarButton(UINavigationController* navigation);
    static bool tapBackButton(UINavigationController* navigation);
    static QString navigationTitle(UINavigationController* navigation);
    static QString backButtonTitle(UINavigationController* navigation);

    // Pickers: the owner turns a wheel until it shows a row (pickRow, in the
    // rows of the picker's users, which a specialised picker may show on other
    // rows of its wheels) or by a number of rows of the wheel (spinWheel);
    // either ends in didSelectRow.
    static void pickRow(UIPickerView* picker, int row, int component);
    static void spinWheel(UIPickerView* picker, int component, int rows);
    static void pickDay(UIDatePicker* picker, int year, int month, int day);

    // Text fields: a tap that starts editing, typing key by key, return.
    static bool typeText(UITextField* field, const QString& text);
    static void pressReturn(UITextField* field);

    // Any view: a tap at its centre, or one touch phase at a point of it.
    static bool tap(UIView* view);
    static bool touch(UIView* view, CGPoint point, UITouchPhase phase);
    // The texts of the visible labels under a view, top to bottom, then
    // left to right.
    static QStringList labelTexts(UIView* root);

    // The window drawn now; saved as PNG (folders are made as needed).
    static QImage render(UIWindow* window);
    static bool saveScreenshot(UIWindow* window, const QString& path);

    // The texts the toolkit had to cut off with an ellipsis (after shrinking
    // what may shrink) in what it drew since recordElidedTexts, each whole
    // and once, in the order first cut; render() draws the window for it.
    // reset() ends the recording.
    static void recordElidedTexts();
    static QStringList elidedTexts();

    // URLs given to UIApplication::openURL since the last reset.
    static QList<QUrl> openedURLs();

    // The application's lifecycle, forced (the desktop's own events, such as
    // a window minimised or the session locked, reach UIApplication without
    // these).
    static void becomeActive();
    static void enterBackground();
    static void terminate();
};

}  // namespace tollmeter::ui
