/*
 * Keeps a stack of view controllers and shows the view of the last one in a clipped container
 * below the bar. Push, pop and setViewControllers first load the view and finish a slide still
 * running, then change m_stack and hand the outgoing and incoming controllers to transition. That
 * method moves focus, sends the appearance calls, places the views and updates the bar; its finish
 * step runs at once or at the end of the slide and cleans up. The stack thus already has its new
 * order while the old screen is still sliding. The appearance overrides pass the container's own
 * appearance on to the top screen.
 */
#include "toolkit/UINavigationController.h"

#include <QVariantAnimation>
#include <QWidget>

#include "toolkit/UIScrollView.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

namespace {
constexpr double kBarHeight = 44;
constexpr double kSlideSeconds = 0.35;

// Every scroll view of a screen back at the top of its content.
void scrollToTop(UIView* view) {
    // The search goes on below a scroll view too, so one nested in another is also reset.
    if (auto* scroll = dynamic_cast<UIScrollView*>(view)) {
        scroll->setContentOffset({0, 0});
    }
    for (const auto& child : view->subviews()) {
        scrollToTop(child.get());
    }
}
}  // namespace

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root) {
    if (root) {
        // The parent is a plain back pointer: the stack owns the controllers, and they do not own
        // it.
        root->m_parent = this;
        m_stack.push_back(std::move(root));
    }
}

UINavigationController::~UINavigationController() {
    if (m_animation) {
        m_animation->stop();
    }
    if (m_bar) {
        // The bar was given plain pointers to the controllers' navigation items, so it lets go of
        // them before the stack is destroyed.
        m_bar->setItems({}, false);
    }
    for (auto& controller : m_stack) {
        // A controller that someone else still holds outlives the stack and must not point back to
        // it.
        controller->m_parent = nullptr;
    }
}

UINavigationBar* UINavigationController::navigationBar() {
    // Asking for the view makes loadView run first, which is what creates m_bar.
    view();
    return m_bar.get();
}

void UINavigationController::loadView() {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 320, 460});
    root->setBackgroundColor(UIColor::blackColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // With a height of 460 and a bar of 44, the container starts at 44 and is 416 high.
    m_container = std::make_shared<UIView>(CGRect{0, kBarHeight, 320, 460 - kBarHeight});
    // During a slide a screen lies partly or wholly beside the container; clipping keeps that part
    // from being drawn.
    m_container->setClipsToBounds(true);
    m_container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    m_bar = std::make_shared<UINavigationBar>(CGRect{0, 0, 320, kBarHeight});
    m_bar->setBackAction([this] { popViewControllerAnimated(true); });
    root->addSubview(m_container);
    root->addSubview(m_bar);
    setView(root);
    // Screens stacked before the view existed have not been shown yet. Only the top one is loaded
    // here; the ones under it load when a pop brings them up.
    if (!m_stack.empty()) {
        UIView* top = m_stack.back()->view();
        top->setFrame(contentFrame());
        top->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                 UIViewAutoresizingFlexibleHeight);
        m_container->addSubview(m_stack.back()->viewPointer());
    }
    updateBar(false);
}

CGRect UINavigationController::contentFrame() const {
    // The frame is in the container's coordinates, so it starts at 0 and not below the bar. Before
    // loading, 416 stands for the same 460 less 44.
    return m_container ? CGRect{0, 0, m_container->bounds().width, m_container->bounds().height}
                       : CGRect{0, 0, 320, 416};
}

UIViewController* UINavigationController::visibleViewController() const {
    UIViewController* top = topViewController();
    // A modal screen may itself present another, so the walk goes on to the end of the chain.
    while (top != nullptr && top->modalViewController() != nullptr) {
        top = top->modalViewController();
    }
    return top;
}

bool UINavigationController::isTransitioning() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void UINavigationController::finishTransition() {
    if (isTransitioning()) {
        // Jumping to the end makes the animation stop and finish within this call. The callers
        // rely on that: the next transition must not start while an earlier finish step is still
        // due.
        m_animation->setCurrentTime(m_animation->totalDuration());
    }
}

void UINavigationController::updateBar(bool animated) {
    // Before loadView there is no bar; loadView calls this again once it has made one.
    if (!m_bar) {
        return;
    }
    std::vector<UINavigationItem*> items;
    for (auto& controller : m_stack) {
        items.push_back(controller->navigationItem());
    }
    m_bar->setItems(items, animated);
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
    view();
    m_barHidden = hidden;
    m_bar->setHidden(hidden);
    // For bounds 460 high, hiding the bar gives the container y 0 and height 460; showing it gives
    // y 44 and height 416.
    const CGRect b = view()->bounds();
    const double top = hidden ? 0 : kBarHeight;
    m_container->setFrame({0, top, b.width, b.height - top});
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                                bool animated) {
    // A controller already in this stack is ignored, so a screen cannot be in it twice through a
    // push.
    if (!controller || controller->m_parent == this) {
        return;
    }
    view();
    finishTransition();
    std::shared_ptr<UIViewController> from = m_stack.empty() ? nullptr : m_stack.back();
    controller->m_parent = this;
    m_stack.push_back(controller);
    transition(from, controller, true, animated, {});
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    // The root is not popped: with one controller or none the result is null and nothing changes.
    if (m_stack.size() < 2) {
        return nullptr;
    }
    view();
    finishTransition();
    std::shared_ptr<UIViewController> popped = m_stack.back();
    m_stack.pop_back();
    // The popped controller is also passed as released, so that it stays alive and keeps its
    // parent until the slide has ended.
    transition(popped, m_stack.back(), false, animated, {popped});
    return popped;
}

void UINavigationController::popToRootViewControllerAnimated(bool animated) {
    if (!m_stack.empty()) {
        popToViewController(m_stack.front().get(), animated);
    }
}

void UINavigationController::popToViewController(const UIViewController* controller,
                                                 bool animated) {
    auto it = std::find_if(m_stack.begin(), m_stack.end(),
                           [controller](const auto& c) { return c.get() == controller; });
    // An unknown controller, or the one already on top, leaves the stack as it is.
    if (it == m_stack.end() || it + 1 == m_stack.end()) {
        return;
    }
    view();
    finishTransition();
    std::shared_ptr<UIViewController> from = m_stack.back();
    // With A, B, C, D on the stack and B as the goal, C and D are released and only D is seen
    // sliding off.
    std::vector<std::shared_ptr<UIViewController>> released(it + 1, m_stack.end());
    m_stack.erase(it + 1, m_stack.end());
    transition(from, m_stack.back(), false, animated, std::move(released));
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
    if (controllers.empty()) {
        return;
    }
    view();
    finishTransition();
    std::shared_ptr<UIViewController> from = m_stack.empty() ? nullptr : m_stack.back();
    std::vector<std::shared_ptr<UIViewController>> released;
    // Only controllers missing from the new list are released. Going from A, B, C to A, D releases
    // B and C, while A keeps its parent.
    for (auto& old : m_stack) {
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
            released.push_back(old);
        }
    }
    m_stack = std::move(controllers);
    for (auto& controller : m_stack) {
        controller->m_parent = this;
    }
    // With the same screen on top nothing slides and no appearance calls are sent; just the bar
    // and the parents of the removed screens change.
    if (from == m_stack.back()) {
        updateBar(false);
        for (auto& gone : released) {
            gone->m_parent = nullptr;
        }
        return;
    }
    transition(from, m_stack.back(), true, animated, std::move(released));
}

void UINavigationController::transition(std::shared_ptr<UIViewController> from,
                                        std::shared_ptr<UIViewController> to, bool forward,
                                        bool animated,
                                        std::vector<std::shared_ptr<UIViewController>> released) {
    // Kept for the finish step, so that each "will" call gets its "did" call even if the
    // visibility changes during the slide.
    const bool visible = m_visible;
    const bool slides = animated && UIViewAnimation::enabled() && from != nullptr;
    // The keyboard focus follows: the new screen's first control after a
    // push, the control it had before after a pop.
    UIWindow* window = m_container->window();
    // The mark is taken before editing ends and views move, as both can change the focus.
    const UIFocusSystem::Mark focusBefore = UIFocusSystem::mark(window);
    if (forward && from) {
        from->m_focusMark = focusBefore;
    }
    // The screen that goes finishes its editing before the next one appears,
    // so that what was typed is in force there.
    if (from && from != to && from->isViewLoaded()) {
        from->view()->endEditing();
    }
    UIView* toView = to->view();
    // A screen opens at the top of its content, even one kept from an earlier
    // opening; one that comes back when the screen over it goes stays where
    // it was. Its viewWillAppear may scroll it elsewhere.
    if (forward && from != to) {
        scrollToTop(toView);
    }
    const CGRect frame = contentFrame();
    toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The appearance calls come before updateBar, so a title or button set in viewWillAppear is
    // there when the bar takes over the items.
    if (visible) {
        if (from) {
            from->viewWillDisappear(animated);
        }
        to->viewWillAppear(animated);
    }
    const double width = frame.width;
    toView->setFrame(slides ? frame.offsetBy(forward ? width : -width, 0) : frame);
    if (forward || !from) {
        m_container->addSubview(to->viewPointer());
    } else {
        // A returning screen goes under the one that leaves, which stays in front until it is
        // removed.
        m_container->insertSubviewBelowSubview(to->viewPointer(), from->view());
    }
    updateBar(slides);

    auto finish = [this, from, to, animated, visible, frame, forward, focusBefore,
                   released = std::move(released)]() mutable {
        if (UIWindow* shown = m_container->window()) {
            if (forward || !from) {
                UIFocusSystem::focusFirstLater(shown, focusBefore);
            } else {
                UIFocusSystem::Mark back = to->m_focusMark;
                // The control comes from the mark saved when this screen was covered, but inWindow
                // comes from the mark taken at the start of this transition.
                back.inWindow = focusBefore.inWindow;
                UIFocusSystem::restoreLater(shown, back);
            }
        }
        m_container->setUserInteractionEnabled(true);
        if (from && from != to && from->isViewLoaded()) {
            from->view()->removeFromSuperview();
            // After a slide the old view stands one width to the side; it gets its normal frame
            // back for a later return.
            from->view()->setFrame(frame);
        }
        if (visible) {
            if (from) {
                from->viewDidDisappear(animated);
            }
            to->viewDidAppear(animated);
        }
        for (auto& gone : released) {
            // A released screen may have gained another parent during the slide, and that one must
            // stay.
            if (gone->m_parent == this) {
                gone->m_parent = nullptr;
            }
        }
        released.clear();  // the last holder of a popped screen may be here
    };

    if (!slides) {
        finish();
        return;
    }
    m_container->setUserInteractionEnabled(false);
    // The steps hold the views weakly; the finish step holds both controllers until the slide is
    // over.
    std::weak_ptr<UIView> weakFrom = from->viewPointer();
    std::weak_ptr<UIView> weakTo = to->viewPointer();
    // For a push at width 320 and t 0.25, the old screen is at -80 and the new one at 240. For a
    // pop they are at 80 and -240.
    const double sign = forward ? -1 : 1;
    m_animation = UIViewAnimation::run(
        kSlideSeconds, UIViewAnimationCurve::EaseInOut, m_container->widget(),
        [weakFrom, weakTo, frame, width, sign](double t) {
            if (auto f = weakFrom.lock()) {
                f->setFrame(frame.offsetBy(sign * width * t, 0));
            }
            if (auto v = weakTo.lock()) {
                v->setFrame(frame.offsetBy(-sign * width * (1 - t), 0));
            }
        },
        std::move(finish));
}

void UINavigationController::viewWillAppear(bool animated) {
    // Set before the call is passed on, so a push made inside the top screen's viewWillAppear
    // already sends appearance calls.
    m_visible = true;
    if (UIViewController* top = topViewController()) {
        top->viewWillAppear(animated);
    }
}

void UINavigationController::viewDidAppear(bool animated) {
    if (UIViewController* top = topViewController()) {
        top->viewDidAppear(animated);
    }
}

void UINavigationController::viewWillDisappear(bool animated) {
    if (UIViewController* top = topViewController()) {
        top->viewWillDisappear(animated);
    }
}

void UINavigationController::viewDidDisappear(bool animated) {
    m_visible = false;
    if (UIViewController* top = topViewController()) {
        top->viewDidDisappear(animated);
    }
}

}  // namespace tollmeter::ui
