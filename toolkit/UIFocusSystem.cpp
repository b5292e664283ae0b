/*
 * Lets the keyboard work the views: it finds what can take the focus, moves it, turns keys into
 * actions and draws a ring around the focused view. Qt's own focus widget is the record of where
 * the focus is; focusedView maps it back to a view each time. A key passes through handleKey, from
 * the window's shortcuts to the focused view, its superviews and lastly Escape or scrolling. When
 * a screen changes, the caller takes a mark beforehand and hands it to restoreLater or
 * focusFirstLater, which act once the event loop runs again. The ring is the main shared state,
 * and updateRing moves it after focus changes.
 */
#include "toolkit/UIFocusSystem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "toolkit/UIAccessibility.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIApplicationDelegate.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UINavigationBar.h"
#include "toolkit/UINavigationItem.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIView.h"
#include "toolkit/UIViewHost.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

namespace {

// The ring around the focused view, never in the way of a touch: three
// bands inside the view's edge, from the outside in the phone's selection
// blue, white and a dark navy, each two points wide. Whatever lies under it
// (a white row, a selected blue one, the grey bar, a dark alert), one band
// stands out from it by more than 3:1.
class FocusRing : public QWidget {
public:
    FocusRing() {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt then does not paint a background, so the view stays visible inside the ring.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const double s = UIScreen::scale();
        const double band = 2 * s;
        const QColor colours[] = {QColor(28, 122, 242), QColor(255, 255, 255), QColor(8, 28, 64)};
        // A pen is centred on its outline, so the first band starts half its width inside the
        // edge. At scale 2 the bands are 4 pixels wide, with insets of 2, 6 and 10 and radii of
        // 14, 10 and 6.
        double inset = band / 2;
        double radius = 7 * s;
        for (const QColor& colour : colours) {
            painter.setPen(QPen(colour, band));
            painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius,
                                    radius);
            inset += band;
            radius = std::max(0.0, radius - band);
        }
    }
};

bool s_installed = false;
// The ring is a child of the focused view's widget and is deleted along with it. The QPointer then
// reads null, and updateRing makes a new ring.
QPointer<FocusRing> s_ring;

// The focus may sit on an inner widget, such as a text field's line edit, so the search climbs to
// the nearest widget that hosts a view.
UIView* viewOfWidget(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* host = dynamic_cast<UIViewHost*>(w)) {
            return host->view();
        }
    }
    return nullptr;
}

CGRect intersection(const CGRect& a, const CGRect& b) {
    const double x = std::max(a.x, b.x);
    const double y = std::max(a.y, b.y);
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    // Rectangles that do not meet give a size of 0 rather than a negative one: spans 0 to 10 and
    // 20 to 30 give a width of 0.
    return {x, y, std::max(0.0, right - x), std::max(0.0, bottom - y)};
}

// Walks the tree depth first and collects the views that can take the focus. The clip is what the
// ancestors leave visible, in the same coordinates as the rectangles; the stored rectangle is the
// whole one, not the visible part.
void gather(UIView* view, const CGRect& clip, std::vector<std::pair<CGRect, UIView*>>& out) {
    // A list is one stop: its current row and what that row holds; the
    // arrows and type-ahead reach the other rows.
    auto* table = dynamic_cast<UITableView*>(view);
    const UITableViewCell* current = table != nullptr ? table->cellForFocus() : nullptr;
    for (const auto& child : view->subviews()) {
        // Skips the view together with all it contains.
        if (!UIAccessibility::isShown(child.get()) || !child->isUserInteractionEnabled()) {
            continue;
        }
        if (table != nullptr && child.get() != current &&
            dynamic_cast<UITableViewCell*>(child.get()) != nullptr) {
            continue;
        }
        const CGRect r = child->convertRectToView(child->bounds(), nullptr);
        const CGRect visible = intersection(r, clip);
        // A view partly in sight counts; one scrolled wholly out of sight does not.
        if (child->canBecomeFocused() && !visible.isEmpty()) {
            out.emplace_back(r, child.get());
        }
        // Just a clipping view narrows what its children can show. Children of any other view may
        // stick out of it, so they are looked at even when the view itself is out of sight.
        gather(child.get(), child->clipsToBounds() ? visible : clip, out);
    }
}

UIView* screenRoot(UIWindow* window) {
    // While a modal view is up, the search for stops and for something to scroll stays inside it.
    UIView* modal = UIAccessibility::modalOf(window);
    return modal != nullptr ? modal : window;
}

void findNavigationBars(UIView* view, std::vector<UINavigationBar*>& out) {
    for (const auto& child : view->subviews()) {
        if (!UIAccessibility::isShown(child.get())) {
            continue;
        }
        if (auto* bar = dynamic_cast<UINavigationBar*>(child.get())) {
            out.push_back(bar);
        }
        findNavigationBars(child.get(), out);
    }
}

UIScrollView* largestScrollView(UIView* view) {
    UIScrollView* best = nullptr;
    double bestArea = 0;
    std::vector<UIView*> stack{view};
    while (!stack.empty()) {
        UIView* v = stack.back();
        stack.pop_back();
        for (const auto& child : v->subviews()) {
            if (!UIAccessibility::isShown(child.get())) {
                continue;
            }
            if (auto* scroll = dynamic_cast<UIScrollView*>(child.get())) {
                const CGPoint most = scroll->maximumContentOffset();
                const double area = scroll->bounds().width * scroll->bounds().height;
                // A scroll view with nothing to scroll is passed over, however large. Of two with
                // equal area, the first one met stays.
                if (scroll->isScrollEnabled() && (most.x > 0 || most.y > 0) && area > bestArea) {
                    best = scroll;
                    bestArea = area;
                }
            }
            stack.push_back(child.get());
        }
    }
    return best;
}

bool pressView(UIView* view) {
    if (view == nullptr) {
        return false;
    }
    // The action may take the view off the screen; this reference keeps it alive until the call
    // returns.
    const auto keep = view->weak_from_this().lock();
    return view->accessibilityActivate();
}

bool escape(UIWindow* window) {
    // A modal view settles the matter alone: the bar behind it is never reached. An alert or sheet
    // without a cancel button stays open but still uses up the key.
    if (UIView* modal = UIAccessibility::modalOf(window)) {
        const auto keep = modal->weak_from_this().lock();
        if (auto* alert = dynamic_cast<UIAlertView*>(modal)) {
            if (alert->cancelButtonIndex() >= 0) {
                alert->clickButtonAtIndex(alert->cancelButtonIndex());
            }
            return true;
        }
        if (auto* sheet = dynamic_cast<UIActionSheet*>(modal)) {
            if (sheet->cancelButtonIndex() >= 0) {
                sheet->clickButtonAtIndex(sheet->cancelButtonIndex());
            }
            return true;
        }
        return false;
    }
    UINavigationBar* bar = UIFocusSystem::currentNavigationBar(window);
    if (bar == nullptr) {
        return false;
    }
    // A left button counts as a way out if it is a Cancel item; otherwise the back button is
    // tried, and other left buttons are not pressed.
    const UIBarButtonItem* left = bar->leftItem();
    if (left != nullptr && left->systemItem() == UIBarButtonSystemItem::Cancel) {
        return pressView(bar->leftButtonView());
    }
    if (bar->showsBackButton()) {
        return pressView(bar->leftButtonView());
    }
    return false;
}

// The first letter of the accessible name in upper case, or a null character when the name is
// empty or starts with something else, such as a digit.
QChar mnemonicLetter(const UIView* view) {
    const QString name = view->accessibilityLabel().trimmed();
    if (name.isEmpty() || !name.at(0).isLetter()) {
        return {};
    }
    return name.at(0).toUpper();
}

// Alt+Left: the back button; Alt+letter: the bar button whose name starts
// with the letter.
bool altShortcut(UIWindow* window, int key) {
    UINavigationBar* bar = UIFocusSystem::currentNavigationBar(window);
    if (bar == nullptr) {
        return false;
    }
    if (key == Qt::Key_Left) {
        return bar->showsBackButton() && pressView(bar->leftButtonView());
    }
    // The left button is tried first, so it wins when both names start with the same letter.
    for (UIView* button : {bar->leftButtonView(), bar->rightButtonView()}) {
        // Qt's codes for special keys lie above 16 bits and would turn into false letters in the
        // cast: F18, 0x01000041, would read as "A".
        if (button != nullptr && key < 0x10000 && !mnemonicLetter(button).isNull() &&
            mnemonicLetter(button) == QChar(static_cast<char16_t>(key)).toUpper()) {
            return pressView(button);
        }
    }
    return false;
}

}  // namespace

void UIFocusSystem::install() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without an application nothing is marked as installed, so a later call can still succeed.
    if (s_installed || application == nullptr) {
        return;
    }
    s_installed = true;
    QObject::connect(application, &QApplication::focusChanged, application,
                     [](QWidget*, QWidget*) { updateRing(); });
}

UIView* UIFocusSystem::focusedView() {
    QWidget* focus = QApplication::focusWidget();
    // Qt reports no focus widget while the application is inactive. The key window remembers its
    // own, so the answer holds across a switch to another application.
    if (focus == nullptr) {
        if (UIWindow* key = UIApplication::sharedApplication()->keyWindow()) {
            focus = key->widget()->focusWidget();
        }
    }
    return focus != nullptr ? viewOfWidget(focus) : nullptr;
}

bool UIFocusSystem::focus(UIView* view) {
    if (view == nullptr || view->window() == nullptr) {
        return false;
    }
    QWidget* target = view->widget();
    if (auto* field = dynamic_cast<UITextField*>(view)) {
        // Typing goes to the inner line edit, so that is the widget which must have Qt's focus.
        target = field->lineEdit();
    }
    target->setFocus(Qt::TabFocusReason);
    // Qt sends no focusChanged if the widget already had the focus or its window is inactive, so
    // the ring is updated here as well.
    updateRing();
    // True means that the focus was asked for; whether the widget took it is not checked.
    return true;
}

void UIFocusSystem::clearFocus() {
    if (QWidget* focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
    // The window's remembered widget has to be cleared too, or focusedView would fall back on it.
    if (UIWindow* key = UIApplication::sharedApplication()->keyWindow()) {
        if (QWidget* focus = key->widget()->focusWidget()) {
            focus->clearFocus();
        }
    }
    updateRing();
}

std::vector<UIView*> UIFocusSystem::focusableViews(UIWindow* window) {
    std::vector<UIView*> views;
    if (window == nullptr) {
        return views;
    }
    UIView* root = screenRoot(window);
    std::vector<std::pair<CGRect, UIView*>> found;
    const CGRect clip = window->bounds();
    // The modal view can be a stop itself; gather looks only at the views below its root.
    if (root != window && root->canBecomeFocused()) {
        found.emplace_back(root->convertRectToView(root->bounds(), nullptr), root);
    }
    gather(root, clip, found);
    // Sorts into reading order, by top edge and then from left to right. Rounding puts views at
    // 9.8 and 10.2 on the same line, and the stable sort keeps tree order for views at the same
    // place.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        const double ay = std::round(a.first.y);
        const double by = std::round(b.first.y);
        return ay != by ? ay < by : a.first.x < b.first.x;
    });
    views.reserve(found.size());
    for (const auto& [rect, view] : found) {
        views.push_back(view);
    }
    return views;
}

bool UIFocusSystem::moveFocus(UIWindow* window, bool forward) {
    const std::vector<UIView*> views = focusableViews(window);
    if (views.empty()) {
        return false;
    }
    UIView* current = focusedView();
    const auto it = std::find(views.begin(), views.end(), current);
    std::size_t next = 0;
    // With the focus nowhere in the list, going forward enters at the first view and going back at
    // the last.
    if (it == views.end()) {
        next = forward ? 0 : views.size() - 1;
    } else {
        const std::size_t at = static_cast<std::size_t>(it - views.begin());
        // Wraps round at both ends. The size is added before 1 is taken away because the index is
        // unsigned: going back from 0 among 5 gives (0 + 5 - 1) % 5 = 4.
        next = forward ? (at + 1) % views.size() : (at + views.size() - 1) % views.size();
    }
    UIView* target = views[next];
    // A row out of sight in part comes fully into sight.
    for (UIView* up = target->superview(); up != nullptr; up = up->superview()) {
        if (auto* scroll = dynamic_cast<UIScrollView*>(up)) {
            scroll->scrollRectToVisible(target->convertRectToView(target->bounds(), scroll), false);
            // The nearest scroll view alone is moved; those further out stay where they are.
            break;
        }
    }
    return focus(target);
}

UINavigationBar* UIFocusSystem::currentNavigationBar(UIWindow* window) {
    // No bar counts while a modal view is up, which also switches off the Alt shortcuts that start
    // from this method.
    if (window == nullptr || UIAccessibility::modalOf(window) != nullptr) {
        return nullptr;
    }
    std::vector<UINavigationBar*> bars;
    findNavigationBars(window, bars);
    // Of several bars, the last in tree order is the current one.
    return bars.empty() ? nullptr : bars.back();
}

QString UIFocusSystem::mnemonicFor(const UIView* view) {
    if (view == nullptr) {
        return {};
    }
    // Just the two buttons directly on a bar have a shortcut. The letter comes from the helper
    // that altShortcut compares keys with.
    auto* bar = dynamic_cast<UINavigationBar*>(view->superview());
    if (bar == nullptr || (view != bar->leftButtonView() && view != bar->rightButtonView())) {
        return {};
    }
    const QChar letter = mnemonicLetter(view);
    return letter.isNull() ? QString() : QStringLiteral("Alt+") + letter;
}

// Returns true when the key was used. The order of the steps is the order of precedence: quitting
// and closing, help, Alt shortcuts, pressing the focused view, its own keys and those of its
// superviews, then Escape and scrolling.
bool UIFocusSystem::handleKey(UIWindow* window, const QKeyEvent& event) {
    if (window == nullptr) {
        return false;
    }
    // Whatever the key does, it sees the wheels at rest.
    UIPickerView::finishSettling();
    const int key = event.key();
    // Keys on the number pad carry an extra modifier; without it, Enter there counts as a plain
    // key.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Q && modifiers == Qt::ControlModifier) {
        UIApplication::sharedApplication()->terminate();
        QCoreApplication::quit();
        return true;
    }
    if (key == Qt::Key_W && modifiers == Qt::ControlModifier) {
        // The close button's way out: the window's close event ends the
        // application, which saves what it saves on leaving.
        window->widget()->window()->close();
        return true;
    }
    if ((key == Qt::Key_F1 || key == Qt::Key_Help) && modifiers == Qt::NoModifier) {
        UIApplication* application = UIApplication::sharedApplication();
        return UIAccessibility::modalOf(window) == nullptr && application->delegate() != nullptr &&
               application->delegate()->applicationShowHelp(application);
    }
    UIView* focused = focusedView();
    // A focus in another window or behind a modal view must not receive the key, so it is treated
    // as no focus at all.
    if (focused != nullptr &&
        (focused->window() != window || UIAccessibility::isCovered(focused))) {
        focused = nullptr;
    }
    bool press = modifiers == Qt::NoModifier &&
                 (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space);
    // The window's shortcuts come before what the focused view does with the
    // key, so that a view taking plain arrows never swallows Alt+Left.
    if (modifiers == Qt::AltModifier && altShortcut(window, key)) {
        return true;
    }
    // A Space in the middle of a name typed into a list is part of it.
    if (press && key == Qt::Key_Space && focused != nullptr) {
        for (UIView* up = focused->superview(); up != nullptr; up = up->superview()) {
            if (auto* table = dynamic_cast<UITableView*>(up)) {
                press = !table->isTypingAhead(event);
                break;
            }
        }
    }
    if (focused != nullptr) {
        // What the key sets off may remove the focused view, so it is held until the key has been
        // dealt with.
        const auto keep = focused->weak_from_this().lock();
        // A text field is not pressed: Return and Space go to its keyPressed instead. The same
        // happens to a view whose activation returns false.
        if (press && dynamic_cast<UITextField*>(focused) == nullptr &&
            focused->accessibilityActivate()) {
            return true;
        }
        // Offers the key from the inside out, so a list can act on keys that its row leaves alone.
        for (UIView* v = focused; v != nullptr; v = v->superview()) {
            if (v->keyPressed(event)) {
                return true;
            }
        }
    }
    // Escape comes after the views, so a focused view can use it for itself before it closes
    // something.
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        return escape(window);
    }
    // With no focused view, the paging keys and the vertical arrows go to the largest view that
    // can scroll.
    if (focused == nullptr) {
        switch (key) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                if (UIScrollView* scroll = largestScrollView(screenRoot(window))) {
                    return scroll->keyPressed(event);
                }
                return false;
            default:
                break;
        }
    }
    return false;
}

// Notes where the focus is in several ways, since a change of screen may replace the view. The
// pointers to views and items are weak, so a mark keeps nothing alive.
UIFocusSystem::Mark UIFocusSystem::mark(UIWindow* window) {
    Mark m;
    UIView* focused = focusedView();
    // The empty mark has inWindow false, which makes both of the later calls do nothing: a window
    // without focus does not gain one.
    if (window == nullptr || focused == nullptr || focused->window() != window) {
        return m;
    }
    m.inWindow = true;
    m.view = focused->weak_from_this();
    if (auto* bar = dynamic_cast<UINavigationBar*>(focused->superview());
        bar != nullptr && bar->topItem() != nullptr) {
        // The button's item is noted besides the button. The back button is left out, as it does
        // not stand for the top item's left item.
        if (focused == bar->rightButtonView()) {
            m.barItem = bar->topItem()->rightBarButtonItem();
        } else if (focused == bar->leftButtonView() && !bar->showsBackButton()) {
            m.barItem = bar->topItem()->leftBarButtonItem();
        }
    }
    // A focus on a row, or on something inside it, is noted as the row. The index path finds it
    // again even if the list has since used another cell for it.
    for (UIView* up = focused; up != nullptr; up = up->superview()) {
        if (auto* cell = dynamic_cast<UITableViewCell*>(up)) {
            if (UITableView* table = cell->tableView()) {
                m.row = table->indexPathForCell(cell);
                m.table = table->weak_from_this();
                m.view = cell->weak_from_this();
            }
            break;
        }
    }
    return m;
}

namespace {

void focusOnScreen(UIWindow* window, const UIFocusSystem::Mark& mark, bool restore) {
    // focusableViews goes by the views' rectangles, so the layout has to be up to date first.
    window->layoutIfNeeded();
    const std::vector<UIView*> views = UIFocusSystem::focusableViews(window);
    auto onScreen = [&](UIView* view) {
        return view != nullptr && std::find(views.begin(), views.end(), view) != views.end();
    };
    // Tries the row, then the view, then the bar's item. A mark whose list is still alive uses the
    // row alone; if that fails, the choice goes on to the defaults below, not to the other two.
    if (restore) {
        if (auto table = std::dynamic_pointer_cast<UITableView>(mark.table.lock());
            table && mark.row) {
            table->layoutIfNeeded();
            UIView* cell = table->cellForRowAtIndexPath(*mark.row);
            // Any row of a list on the screen takes the focus, not only the
            // one that stands for it in the Tab order.
            if (cell != nullptr && (onScreen(cell) || onScreen(table->cellForFocus()))) {
                UIFocusSystem::focus(cell);
                return;
            }
        } else if (auto view = mark.view.lock(); onScreen(view.get())) {
            UIFocusSystem::focus(view.get());
            return;
        } else if (auto item = mark.barItem.lock()) {
            // The bar shows the item again on a button of its own.
            if (UINavigationBar* bar = UIFocusSystem::currentNavigationBar(window)) {
                UIView* button = bar->rightItem() == item.get()  ? bar->rightButtonView()
                                 : bar->leftItem() == item.get() ? bar->leftButtonView()
                                                                 : nullptr;
                if (onScreen(button)) {
                    UIFocusSystem::focus(button);
                    return;
                }
            }
        }
    }
    // An alert takes the focus on its cancel button, else on its first one.
    if (auto* alert = dynamic_cast<UIAlertView*>(UIAccessibility::modalOf(window))) {
        if (UIView* cancel = alert->buttonViewAtIndex(alert->cancelButtonIndex());
            onScreen(cancel)) {
            UIFocusSystem::focus(cancel);
            return;
        }
    }
    // The screen's own controls come first, then the bar's buttons, the back
    // button last: it is named after the screen that was left, not this one.
    const auto rank = [](UIView* view) {
        // Gives 0 for the screen's own views, 1 for those in a bar and 2 for the back button.
        for (UIView* up = view; up != nullptr; up = up->superview()) {
            if (auto* bar = dynamic_cast<UINavigationBar*>(up)) {
                return bar->showsBackButton() && view == bar->leftButtonView() ? 2 : 1;
            }
        }
        return 0;
    };
    // Of equal ranks, min_element takes the first, so reading order decides. A back button, an
    // Edit button and a text field rank 2, 1 and 0, and the field gets the focus; without the
    // field it would be Edit.
    const auto first = std::min_element(views.begin(), views.end(),
                                        [&](UIView* a, UIView* b) { return rank(a) < rank(b); });
    if (first != views.end()) {
        UIFocusSystem::focus(*first);
    }
}

void later(UIWindow* window, UIFocusSystem::Mark mark, bool restore) {
    if (window == nullptr || !mark.inWindow) {
        return;
    }
    // The window may be gone before the timer fires; the weak pointer then gives nothing and the
    // call does nothing.
    std::weak_ptr<UIView> weakWindow = window->weak_from_this();
    // A delay of 0 runs the work once control is back in the event loop, after the current change
    // of screen has finished. With the widget as context, Qt drops the call if the widget is
    // destroyed.
    QTimer::singleShot(0, window->widget(), [weakWindow, mark, restore] {
        if (auto held = weakWindow.lock()) {
            focusOnScreen(static_cast<UIWindow*>(held.get()), mark, restore);
        }
    });
}

}  // namespace

void UIFocusSystem::restoreLater(UIWindow* window, Mark mark) {
    later(window, std::move(mark), true);
}

void UIFocusSystem::focusFirstLater(UIWindow* window, const Mark& mark) {
    // Here the mark just tells whether the window had the focus; the place it names is not used.
    later(window, mark, false);
}

void UIFocusSystem::widgetChanged(const QWidget* widget) {
    // The ring sits inside the focused view's widget, so changes to other widgets do not concern
    // it.
    if (s_ring && s_ring->parentWidget() == widget) {
        updateRing();
    }
}

void UIFocusSystem::updateRing() {
    UIView* view = focusedView();
    for (UIView* up = view; up != nullptr; up = up->superview()) {
        if (auto* table = dynamic_cast<UITableView*>(up)) {
            // The nearest list is told before the visibility test, so it hears of the focus even
            // when no ring can be shown.
            table->focusMoved(view);
            break;
        }
    }
    if (view == nullptr || view->window() == nullptr || !view->widget()->isVisible()) {
        if (s_ring) {
            s_ring->hide();
        }
        return;
    }
    if (!s_ring) {
        s_ring = new FocusRing();
    }
    if (s_ring->parentWidget() != view->widget()) {
        // Qt hides a widget when its parent changes, so the show() below is needed even for a ring
        // that was visible.
        s_ring->setParent(view->widget());
    }
    s_ring->setGeometry(view->widgetRectForRect(view->focusRingRect()));
    // Puts the ring above the widget's other children, which would otherwise cover it.
    s_ring->raise();
    s_ring->show();
}

}  // namespace tollmeter::ui
