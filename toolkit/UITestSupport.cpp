/*
 * Drives the toolkit's screens from a test: it finds views, sends them touches and key events, and
 * reads back the texts they show. Taps pass through tapAt and deliver, which choose between the
 * window's dispatch and direct calls on the view; tapRow alone has a last resort that bypasses
 * both. Label texts are gathered by collectLabels and ordered by sortedTexts. Two lists, of opened
 * URLs and of elided texts, outlive the single calls and are filled by handlers that reset and
 * recordElidedTexts install, so these have to run before the lists can tell a test anything.
 */
#include "toolkit/UITestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "toolkit/DelayedCall.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIControl.h"
#include "toolkit/UIDatePicker.h"
#include "toolkit/UIDrawing.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIModalStack.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UIProgressHUD.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

namespace {

// A function-local static is built on first use, so the handler that appends to it does not depend
// on the order in which global objects are initialised.
QList<QUrl>& urls() {
    static QList<QUrl> list;
    return list;
}

QStringList& elided() {
    static QStringList texts;
    return texts;
}

// Walks up to the view without a superview; `view` must not be null. For a touch delivered
// directly, deliver takes this top of the tree as the touch's frame of reference.
const UIView* rootOf(const UIView* view) {
    while (view->superview() != nullptr) {
        view = view->superview();
    }
    return view;
}

// Needs a visible window widget and no hidden view from here up to the root. Clipping, scroll
// position and views lying on top are not considered, so a covered view still counts as on screen.
bool isOnScreen(const UIView* view) {
    UIWindow* window = view->window();
    if (window == nullptr || !window->widget()->isVisible()) {
        return false;
    }
    for (const UIView* v = view; v != nullptr; v = v->superview()) {
        if (v->isHidden()) {
            return false;
        }
    }
    return true;
}

// One touch phase at a point of the root's coordinates.
void deliver(UIView* view, CGPoint inRoot, UITouchPhase phase) {
    // The window is told only the phase and the point, not `view`, so the view that receives the
    // touch may be another one.
    if (isOnScreen(view)) {
        view->window()->dispatchTouch(phase, inRoot);
        return;
    }
    auto* root = const_cast<UIView*>(rootOf(view));
    const UITouchSet touches{UITouch(root, view, inRoot, inRoot, phase)};
    switch (phase) {
        case UITouchPhase::Began:
            view->touchesBegan(touches);
            break;
        case UITouchPhase::Moved:
        // A stationary touch has no handler of its own and is delivered as a move.
        case UITouchPhase::Stationary:
            view->touchesMoved(touches);
            break;
        case UITouchPhase::Ended:
            view->touchesEnded(touches);
            break;
        case UITouchPhase::Cancelled:
            view->touchesCancelled(touches);
            break;
    }
}

void tapAt(UIView* view, CGPoint inRoot) {
    // The first phase may run code that drops the last owner of the view. Holding a reference
    // until the end keeps the pointer valid for the second phase. If no shared_ptr owns the view,
    // lock() gives null and nothing is held.
    const auto keep = view->weak_from_this().lock();
    deliver(view, inRoot, UITouchPhase::Began);
    deliver(view, inRoot, UITouchPhase::Ended);
}

// Walks the tree depth first and appends each non-empty label with its origin in the coordinates
// of `relativeTo`, so that labels from different depths can be compared by position. `view` itself
// is not looked at; labelTexts therefore adds its root separately. A hidden or skipped child takes
// its whole subtree out with it.
void collectLabels(UIView* view, const UIView* relativeTo,
                   std::vector<std::pair<CGPoint, QString>>& out,
                   const std::vector<const UIView*>& skip) {
    for (const auto& child : view->subviews()) {
        if (child->isHidden() || std::find(skip.begin(), skip.end(), child.get()) != skip.end()) {
            continue;
        }
        if (auto* label = dynamic_cast<UILabel*>(child.get())) {
            if (!label->text().isEmpty()) {
                out.emplace_back(label->convertPointToView({0, 0}, relativeTo), label->text());
            }
        }
        collectLabels(child.get(), relativeTo, out, skip);
    }
}

// The positions serve only for the ordering and are dropped from the result. The sort is stable,
// so labels at the same point stay in the order in which collectLabels met them.
QStringList sortedTexts(std::vector<std::pair<CGPoint, QString>> labels) {
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        if (std::abs(a.first.y - b.first.y) > 0.5) {
            return a.first.y < b.first.y;
        }
        return a.first.x < b.first.x;
    });
    QStringList texts;
    for (const auto& [point, text] : labels) {
        texts << text;
    }
    return texts;
}

// Takes the first non-empty text in subview order, not by position, and does not leave out hidden
// views as collectLabels does. If `view` is itself a label, its text is the answer even when
// empty, and its children are not searched. Null gives an empty text, which lets headerTitle and
// footerTitle pass on a missing view unchecked.
QString firstLabelText(UIView* view) {
    if (view == nullptr) {
        return {};
    }
    if (auto* label = dynamic_cast<UILabel*>(view)) {
        return label->text();
    }
    for (const auto& child : view->subviews()) {
        const QString text = firstLabelText(child.get());
        if (!text.isEmpty()) {
            return text;
        }
    }
    return {};
}

}  // namespace

void UITestSupport::reset() {
    UIViewAnimation::finishAll();
    UIView::setAnimationsEnabled(false);
    UIModalStack::clear();
    UIProgressHUD::hideAll();
    DelayedCall::cancelAll();
    UITextField::clearFirstResponder();
    UIApplication::sharedApplication()->reset();
    // Never the machine's own login manager.
    UIApplication::setLoginBusAddress(QString());
    urls().clear();
    // Without the observer nothing more is added to the list until recordElidedTexts installs one
    // again.
    UIDrawing::setElisionObserver(nullptr);
    elided().clear();
    UIApplication::setOpenURLHandler([](const QUrl& url) {
        urls().append(url);
        return true;
    });
    // Comes last so that events posted by the steps above are handled now and not in the middle of
    // the test.
    processEvents();
}

// The condition is tested before the time, so it is tried at least once even with a limit of 0.
// The time is looked at only between rounds, so the call can last somewhat longer than limitMs.
bool UITestSupport::processEventsUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        processEvents();
        if (condition()) {
            return true;
        }
        if (timer.elapsed() > limitMs) {
            return false;
        }
        // Waits for the other side, waking for whatever arrives meanwhile.
        QEventLoop wait;
        // The timer ends the nested loop after about 5 ms even if nothing arrives. Without it
        // exec() would not return, and neither the condition nor the limit would be looked at
        // again.
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

// Handling one event may post another, so several rounds are run to let such chains settle. The
// fixed count keeps a timer that restarts itself from holding the test here for good.
void UITestSupport::processEvents() {
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Plain event processing can leave objects given to deleteLater waiting until control
        // returns to an outer event loop. Naming the event type has them deleted now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void UITestSupport::runDelayedCalls() {
    DelayedCall::runPending();
    processEvents();
}

// Only the topmost modal counts: with an action sheet lying over an alert this gives null,
// although the alert is still in shownModals().
UIAlertView* UITestSupport::currentAlert() {
    return dynamic_cast<UIAlertView*>(UIModalStack::top());
}

UIActionSheet* UITestSupport::currentActionSheet() {
    return dynamic_cast<UIActionSheet*>(UIModalStack::top());
}

std::vector<std::shared_ptr<UIView>> UITestSupport::shownModals() {
    return UIModalStack::shown();
}

// An index outside the buttons gives false. A button whose view is on screen is tapped through the
// window; otherwise it is clicked by index. True therefore means that the button exists and the
// press was sent, not that the tap reached it.
bool UITestSupport::pressButtonAtIndex(int index) {
    if (UIAlertView* alert = currentAlert()) {
        if (index < 0 || index >= alert->numberOfButtons()) {
            return false;
        }
        if (UIView* button = alert->buttonViewAtIndex(index);
            button != nullptr && isOnScreen(button)) {
            return tap(button);
        }
        alert->clickButtonAtIndex(index);
        return true;
    }
    if (UIActionSheet* sheet = currentActionSheet()) {
        if (index < 0 || index >= sheet->numberOfButtons()) {
            return false;
        }
        if (UIView* button = sheet->buttonViewAtIndex(index);
            button != nullptr && isOnScreen(button)) {
            return tap(button);
        }
        sheet->clickButtonAtIndex(index);
        return true;
    }
    return false;
}

// The title must match exactly, case included, and of two equal titles the first is pressed. With
// neither an alert nor a sheet on top the list stays empty, indexOf gives -1 and the result is
// false.
bool UITestSupport::pressButtonWithTitle(const QString& title) {
    QStringList titles;
    if (UIAlertView* alert = currentAlert()) {
        titles = alert->buttonTitles();
    } else if (UIActionSheet* sheet = currentActionSheet()) {
        titles = sheet->buttonTitles();
    }
    const auto index = titles.indexOf(title);
    return index >= 0 && pressButtonAtIndex(static_cast<int>(index));
}

UIProgressHUD* UITestSupport::currentHUD() {
    // With several displays up at once, the last in the list is taken as the current one.
    const auto huds = UIProgressHUD::shownHUDs();
    return huds.empty() ? nullptr : huds.back();
}

void UITestSupport::advanceAnimations(double seconds) {
    UIViewAnimation::advanceAll(seconds);
}

// Empty parts are left out, so no separator stands alone: text "A", no detail and labels "B" and
// "C" give "A | B | C".
QString UITestSupport::CellTexts::summary() const {
    QStringList parts;
    if (!text.isEmpty()) {
        parts << text;
    }
    if (!detail.isEmpty()) {
        parts << detail;
    }
    parts << labels;
    return parts.join(QStringLiteral(" | "));
}

// Gives false only for a null table or a row outside the table's counts; otherwise a tap is sent.
// It prefers a free point of the row, then a point covered by another view, and last the table's
// own touch methods.
bool UITestSupport::tapRow(UITableView* table, int section, int row) {
    if (table == nullptr) {
        return false;
    }
    table->layoutIfNeeded();
    if (section < 0 || section >= table->numberOfSections() || row < 0 ||
        row >= table->numberOfRowsInSection(section)) {
        return false;
    }
    table->scrollToRowAtIndexPath({section, row}, UITableViewScrollPosition::None, false);
    table->layoutIfNeeded();
    const CGRect rect = table->rectForRowAtIndexPath({section, row});
    // A point of the row that no control of the row takes (a text field in
    // the row would start editing instead).
    const double xs[] = {rect.x + 6, rect.x + 44, rect.midX(), rect.maxX() - 40, rect.maxX() - 6};
    // Keeps the first covered point only. It is used when the loop ends without a free one, so a
    // free point further right still wins.
    std::optional<CGPoint> covered;
    // For a row 320 wide starting at 0 the points are x = 6, 44, 160, 280 and 314, all at mid
    // height. A table that is not on screen skips the hit test and so takes the first.
    for (double x : xs) {
        const CGPoint inRoot = table->convertPointToView({x, rect.midY()}, nullptr);
        if (isOnScreen(table)) {
            UIView* hit = table->window()->hitTest(inRoot);
            if (hit == nullptr || !hit->isDescendantOfView(table)) {
                covered = covered.value_or(inRoot);  // something over the table
                continue;
            }
            if (dynamic_cast<UIControl*>(hit) != nullptr) {
                continue;
            }
        }
        tapAt(table, inRoot);
        return true;
    }
    if (covered) {
        // The view over the row takes the tap, as it would a finger's.
        tapAt(table, *covered);
        return true;
    }
    // Every point of the row is a control: tap the table itself.
    const CGPoint inRoot = table->convertPointToView(rect.center(), nullptr);
    // The table's touch methods are called directly because the window's hit test would find a
    // control again. As in tapAt, the reference keeps the table alive between the two phases.
    const auto keep = table->weak_from_this().lock();
    const UITouchSet began{
        UITouch(const_cast<UIView*>(rootOf(table)), table, inRoot, inRoot, UITouchPhase::Began)};
    table->touchesBegan(began);
    const UITouchSet ended{
        UITouch(const_cast<UIView*>(rootOf(table)), table, inRoot, inRoot, UITouchPhase::Ended)};
    table->touchesEnded(ended);
    return true;
}

std::vector<UITestSupport::CellTexts> UITestSupport::visibleCells(UITableView* table) {
    std::vector<CellTexts> result;
    if (table == nullptr) {
        return result;
    }
    for (const NSIndexPath& path : table->indexPathsForVisibleRows()) {
        UITableViewCell* cell = table->cellForRowAtIndexPath(path);
        // A row without a cell is left out, so an entry is identified by its indexPath and not by
        // its place in the result.
        if (cell == nullptr) {
            continue;
        }
        CellTexts texts;
        texts.indexPath = path;
        // The two standard labels get fields of their own and are skipped below, or their texts
        // would appear twice. They count only while they sit in the content view and are not
        // hidden.
        std::vector<const UIView*> skip;
        if (cell->m_textLabel->superview() == cell->contentView() &&
            !cell->m_textLabel->isHidden()) {
            texts.text = cell->m_textLabel->text();
            skip.push_back(cell->m_textLabel.get());
        }
        if (cell->m_detailLabel->superview() == cell->contentView() &&
            !cell->m_detailLabel->isHidden()) {
            texts.detail = cell->m_detailLabel->text();
            skip.push_back(cell->m_detailLabel.get());
        }
        std::vector<std::pair<CGPoint, QString>> labels;
        collectLabels(cell->contentView(), cell, labels, skip);
        texts.labels = sortedTexts(std::move(labels));
        texts.accessory = cell->accessoryType();
        texts.selected = cell->isSelected();
        result.push_back(std::move(texts));
    }
    return result;
}

QStringList UITestSupport::visibleCellTexts(UITableView* table) {
    QStringList texts;
    for (const CellTexts& cell : visibleCells(table)) {
        texts << cell.summary();
    }
    return texts;
}

QString UITestSupport::headerTitle(UITableView* table, int section) {
    return table == nullptr ? QString() : firstLabelText(table->headerViewForSection(section));
}

QString UITestSupport::footerTitle(UITableView* table, int section) {
    return table == nullptr ? QString() : firstLabelText(table->footerViewForSection(section));
}

bool UITestSupport::tapEditingControl(UITableView* table, int section, int row) {
    if (table == nullptr) {
        return false;
    }
    table->layoutIfNeeded();
    table->scrollToRowAtIndexPath({section, row}, UITableViewScrollPosition::None, false);
    table->layoutIfNeeded();
    // The cell is looked up only after the scroll and the second layout, since a cell that these
    // bring in could not be found earlier.
    UITableViewCell* cell = table->cellForRowAtIndexPath({section, row});
    if (cell == nullptr || !cell->m_editingControl) {
        return false;
    }
    return tap(cell->m_editingControl.get());
}

// Neither scrolls nor lays out, and gives false while the cell has no delete button. A
// tapEditingControl on the same row normally comes first.
bool UITestSupport::tapDeleteConfirmation(UITableView* table, int section, int row) {
    if (table == nullptr) {
        return false;
    }
    UITableViewCell* cell = table->cellForRowAtIndexPath({section, row});
    if (cell == nullptr || !cell->m_deleteButton) {
        return false;
    }
    return tap(cell->m_deleteButton.get());
}

bool UITestSupport::tapLeftBarButton(UINavigationController* navigation) {
    if (navigation == nullptr) {
        return false;
    }
    UIView* button = navigation->navigationBar()->leftButtonView();
    return button != nullptr && tap(button);
}

bool UITestSupport::tapRightBarButton(UINavigationController* navigation) {
    if (navigation == nullptr) {
        return false;
    }
    UIView* button = navigation->navigationBar()->rightButtonView();
    return button != nullptr && tap(button);
}

// The back button is reached through the bar's left button view. The check of showsBackButton
// comes first so that an ordinary left button is not tapped in its place.
bool UITestSupport::tapBackButton(UINavigationController* navigation) {
    if (navigation == nullptr || !navigation->navigationBar()->showsBackButton()) {
        return false;
    }
    return tapLeftBarButton(navigation);
}

QString UITestSupport::navigationTitle(UINavigationController* navigation) {
    return navigation == nullptr ? QString() : navigation->navigationBar()->shownTitle();
}

QString UITestSupport::backButtonTitle(UINavigationController* navigation) {
    if (navigation == nullptr || !navigation->navigationBar()->showsBackButton()) {
        return {};
    }
    return navigation->navigationBar()->backButtonTitle();
}

void UITestSupport::pickRow(UIPickerView* picker, int row, int component) {
    if (picker == nullptr) {
        return;
    }
    // The wheel turns by as many rows as lie between the row shown and the
    // row wanted, counted as the picker's users count them (a specialised
    // picker may show its rows on other rows of its wheels).
    const int shown = picker->selectedRowInComponent(component);
    // The qualified call goes past any override in a derived picker and reads the wheel's own row.
    const int now = picker->UIPickerView::selectedRowInComponent(component);
    // If the picker reports row 3 while its wheel stands at 53, asking for row 5 turns the wheel
    // to 55. Where both readings agree, the target is simply `row`.
    picker->turnWheelToRow(now + (row - shown), component, true);
}

void UITestSupport::spinWheel(UIPickerView* picker, int component, int rows) {
    if (picker == nullptr) {
        return;
    }
    // The wheel's own row, not what a specialised picker makes of it.
    const int now = picker->UIPickerView::selectedRowInComponent(component);
    // A negative count turns the wheel back: from row 10, -3 asks for row 7.
    picker->turnWheelToRow(now + rows, component, true);
}

void UITestSupport::pickDay(UIDatePicker* picker, int year, int month, int day) {
    if (picker != nullptr) {
        picker->chooseDay(year, month, day);
    }
}

bool UITestSupport::typeText(UITextField* field, const QString& text) {
    if (field == nullptr) {
        return false;
    }
    // Editing is started by a tap and not forced, so a field that the tap does not reach, or that
    // does not start editing, gives false and receives no text.
    if (!field->isFirstResponder()) {
        tap(field);
        if (!field->isFirstResponder()) {
            return false;
        }
    }
    QLineEdit* editor = field->lineEdit();
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString key(text[i]);
        // A character outside the 16-bit range takes two UTF-16 units, which must travel in one
        // key event because half a pair is no character. The letter a followed by an emoji has
        // size 3 but makes two key presses.
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            key += text[++i];
        }
        // The key code can be 0 because QLineEdit inserts the event's text. sendEvent delivers
        // before it returns, so the event may live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QCoreApplication::sendEvent(editor, &release);
    }
    return true;
}

// Unlike typeText, this neither taps the field nor checks that it is being edited; the key goes
// straight to its editor.
void UITestSupport::pressReturn(UITextField* field) {
    if (field == nullptr) {
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(field->lineEdit(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(field->lineEdit(), &release);
}

// True means that the tap was sent, not that this view took it.
bool UITestSupport::tap(UIView* view) {
    if (view == nullptr) {
        return false;
    }
    tapAt(view, view->convertPointToView(view->bounds().center(), nullptr));
    return true;
}

// `point` is in the view's own coordinates. Only one phase is sent, so the caller finishes the
// sequence with Ended or Cancelled, and must keep the view alive between calls because no
// reference is held here.
bool UITestSupport::touch(UIView* view, CGPoint point, UITouchPhase phase) {
    if (view == nullptr) {
        return false;
    }
    deliver(view, view->convertPointToView(point, nullptr), phase);
    return true;
}

QStringList UITestSupport::labelTexts(UIView* root) {
    if (root == nullptr) {
        return {};
    }
    std::vector<std::pair<CGPoint, QString>> labels;
    // collectLabels starts at the children, so a root that is itself a label is added here, at its
    // own origin.
    if (auto* label = dynamic_cast<UILabel*>(root); label != nullptr && !label->text().isEmpty()) {
        labels.emplace_back(CGPoint{}, label->text());
    }
    collectLabels(root, root, labels, {});
    return sortedTexts(std::move(labels));
}

QImage UITestSupport::render(UIWindow* window) {
    if (window == nullptr) {
        return {};
    }
    // Lets waiting reloads and layouts finish first, so that the image shows their result.
    processEvents();
    return window->renderImage();
}

// A null image, as a null window gives, ends the call before any folder is made. The result of
// mkpath is not looked at, since a folder that could not be made shows as a failed save. The
// format is PNG whatever the file's extension.
bool UITestSupport::saveScreenshot(UIWindow* window, const QString& path) {
    const QImage image = render(window);
    if (image.isNull()) {
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

void UITestSupport::recordElidedTexts() {
    elided().clear();
    UIDrawing::setElisionObserver([](const QString& text) {
        // The search keeps each text once and leaves the list in the order of first cutting.
        if (!elided().contains(text)) {
            elided().append(text);
        }
    });
}

// Returns a copy, which later drawing does not change.
QStringList UITestSupport::elidedTexts() {
    return elided();
}

QList<QUrl> UITestSupport::openedURLs() {
    return urls();
}

// This and the two calls below do not run the event loop, so a test that waits for work they queue
// calls processEvents afterwards.
void UITestSupport::becomeActive() {
    UIApplication::sharedApplication()->becomeActive();
}

void UITestSupport::enterBackground() {
    UIApplication::sharedApplication()->enterBackground();
}

void UITestSupport::terminate() {
    UIApplication::sharedApplication()->terminate();
}

}  // namespace tollmeter::ui
