/*
 * Gives a screen its view on demand, its edit button and its modal presentation. The first call
 * for the view runs loadView, then viewDidLoad, and setView keeps the view's pointer back to its
 * screen in step. Presenting stores the other screen in m_modal and makes this one its m_parent;
 * dismissing undoes both once any slide is over. The appearance hooks are called around those
 * steps, the "did" hooks only after the movement ends.
 */
#include "toolkit/UIViewController.h"

#include "toolkit/LocalizedString.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

UIViewController::UIViewController(QString nibName) : m_nibName(std::move(nibName)) {}

// The view is shared and may outlive the screen. Its back pointer is cleared only if it still
// names this screen, as another may have adopted the view since.
UIViewController::~UIViewController() {
    if (m_view && m_view->m_viewController == this) {
        m_view->m_viewController = nullptr;
    }
}

UIView* UIViewController::view() {
    return viewPointer().get();
}

// loadView must not ask for the view itself: m_view is still null then, and the call would recurse
// without end. In viewDidLoad it is set and may be used. An override of loadView that sets nothing
// gets a plain view.
const std::shared_ptr<UIView>& UIViewController::viewPointer() {
    if (!m_view) {
        loadView();
        if (!m_view) {
            setView(std::make_shared<UIView>(CGRect{0, 0, 320, 416}));
        }
        viewDidLoad();
    }
    return m_view;
}

// Releases the old view before adopting the new one. Null is accepted, and the next request for
// the view then loads it afresh.
void UIViewController::setView(std::shared_ptr<UIView> view) {
    if (m_view && m_view->m_viewController == this) {
        m_view->m_viewController = nullptr;
    }
    m_view = std::move(view);
    if (m_view) {
        m_view->m_viewController = this;
    }
}

void UIViewController::loadView() {
    auto view = std::make_shared<UIView>(CGRect{0, 0, 320, 416});
    view->setBackgroundColor(UIColor::whiteColor());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(view);
}

void UIViewController::viewWillAppear(bool) {}
void UIViewController::viewDidAppear(bool) {}
void UIViewController::viewWillDisappear(bool) {}
void UIViewController::viewDidDisappear(bool) {}

void UIViewController::setTitle(const QString& title) {
    m_title = title;
    m_navigationItem.setTitle(title);
}

// The search begins at the parent, so a navigation controller does not find itself. Since
// presenting sets m_parent, a modal screen finds its presenter's stack.
UINavigationController* UIViewController::navigationController() const {
    for (UIViewController* c = m_parent; c != nullptr; c = c->m_parent) {
        if (auto* nav = dynamic_cast<UINavigationController*>(c)) {
            return nav;
        }
    }
    return nullptr;
}

void UIViewController::setEditing(bool editing, bool) {
    m_editing = editing;
    if (m_editItem) {
        m_editItem->setStyle(editing ? UIBarButtonItemStyle::Done : UIBarButtonItemStyle::Bordered);
        m_editItem->setTitle(editing ? tr_("Done") : tr_("Edit"));
    }
}

// Made once and then shared. The action holds a bare this, so the item is to be used only while
// the screen lives.
std::shared_ptr<UIBarButtonItem> UIViewController::editButtonItem() {
    if (!m_editItem) {
        m_editItem = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Edit,
                                                       [this] { setEditing(!m_editing, true); });
        // An earlier setEditing had no item to update, so a new one catches up here.
        if (m_editing) {
            m_editItem->setStyle(UIBarButtonItemStyle::Done);
            m_editItem->setTitle(tr_("Done"));
        }
    }
    return m_editItem;
}

// Does nothing for a null controller or while another is presented; a screen holds one modal at a
// time.
void UIViewController::presentModalViewController(std::shared_ptr<UIViewController> controller,
                                                  bool animated) {
    if (!controller || m_modal) {
        return;
    }
    // Asks for the window only if the view is loaded, so that presenting does not load it as a
    // side effect.
    UIWindow* window = isViewLoaded() ? m_view->window() : nullptr;
    if (window == nullptr) {
        window = UIApplication::sharedApplication()->keyWindow();
    }
    m_modal = std::move(controller);
    // Set before the view loads and enters the window: with a parent, appearsWithWindow is false,
    // and the hooks are left to the calls here.
    m_modal->m_parent = this;
    UIView* view = m_modal->view();
    m_modal->viewWillAppear(animated);
    if (window != nullptr) {
        // Below the status bar, over the rest of the window.
        const CGRect b = window->bounds();
        const CGRect area{0, 20, b.width, b.height - 20};
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleHeight);
        // A window 480 high gives an area from y = 20 with height 460; the slide starts one height
        // lower, at 480, just out of sight.
        view->setFrame(
            area.offsetBy(0, animated && UIView::areAnimationsEnabled() ? area.height : 0));
        window->addSubview(m_modal->viewPointer());
        if (animated) {
            // The completion shares ownership, so a screen dismissed during the slide still exists
            // when it runs.
            auto shown = m_modal;
            UIView::animateWithDuration(
                0.35, [view, area] { view->setFrame(area); },
                [shown](bool) { shown->viewDidAppear(true); });
            return;
        }
    }
    m_modal->viewDidAppear(animated);
}

void UIViewController::dismissModalViewControllerAnimated(bool animated) {
    if (!m_modal) {
        // Asked of the presented screen itself: its presenter dismisses it.
        if (m_parent != nullptr && m_parent->m_modal.get() == this) {
            m_parent->dismissModalViewControllerAnimated(animated);
        }
        return;
    }
    // Taken out of m_modal first, so the slot is free if a hook presents another screen.
    auto modal = std::move(m_modal);
    m_modal.reset();
    modal->viewWillDisappear(animated);
    // Holds the screen alive until the slide ends. The parent link goes last, so it is still there
    // while the view leaves the window and viewDidDisappear runs.
    auto finish = [modal, animated] {
        if (modal->isViewLoaded()) {
            modal->view()->removeFromSuperview();
        }
        modal->viewDidDisappear(animated);
        modal->m_parent = nullptr;
    };
    if (animated && UIView::areAnimationsEnabled() && modal->isViewLoaded() &&
        modal->view()->superview() != nullptr) {
        UIView* view = modal->view();
        const CGRect f = view->frame();
        // From y = 20 and height 460 the view goes down by 480 to y = 500, past the lower edge of
        // a window 480 high.
        UIView::animateWithDuration(
            0.35, [view, f] { view->setFrame(f.offsetBy(0, f.height + 20)); },
            [finish](bool) { finish(); });
        return;
    }
    finish();
}

}  // namespace tollmeter::ui
