/*
 * Keeps the shown modal views in one list and, in a second list, where the focus was when each
 * came. Entry i of one belongs to entry i of the other, so both must change together. Presenting
 * and dismissing first update the lists, then call arrange to bring the key window into line, and
 * last ask for the focus to move.
 */
#include "toolkit/UIModalStack.h"

#include <algorithm>

#include "toolkit/UIApplication.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UIView.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

std::vector<std::shared_ptr<UIView>>& UIModalStack::views() {
    static std::vector<std::shared_ptr<UIView>> list;
    return list;
}

namespace {

// Where the keyboard focus was when each shown view came, oldest first.
std::vector<UIFocusSystem::Mark>& marks() {
    static std::vector<UIFocusSystem::Mark> list;
    return list;
}

}  // namespace

// A null view is ignored. One already in the list gets no second entry and no new mark; it is only
// arranged and focused again.
void UIModalStack::present(const std::shared_ptr<UIView>& view) {
    if (!view) {
        return;
    }
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!contains(view.get())) {
        views().push_back(view);
        // The mark is taken before arrange puts the view into the window, so it records the focus
        // from before the view came.
        marks().push_back(UIFocusSystem::mark(window));
    }
    arrange();
    // The keyboard goes into the view on top (its cancel button first).
    UIFocusSystem::focusFirstLater(window, marks().back());
}

// Works for a view at any depth; one that is not in the list is ignored.
void UIModalStack::dismiss(const UIView* view) {
    auto& list = views();
    auto it = std::find_if(list.begin(), list.end(),
                           [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
    if (it == list.end()) {
        return;
    }
    // Erasing the entry drops the list's reference, and this one keeps the view alive for the
    // calls after it.
    const std::shared_ptr<UIView> keep = *it;
    const auto at = static_cast<std::size_t>(it - list.begin());
    UIFocusSystem::Mark mark;
    if (at < marks().size()) {
        mark = marks()[at];
        marks().erase(marks().begin() + static_cast<std::ptrdiff_t>(at));
    }
    list.erase(it);
    keep->removeFromSuperview();
    // Undoes the hiding that arrange applies to views below the top, in case this one was
    // dismissed from there.
    keep->setHidden(false);
    arrange();
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    // With a view still shown the focus goes into the new top one; after the last it goes back to
    // where the mark says.
    if (!list.empty()) {
        UIFocusSystem::focusFirstLater(window, mark);
    } else {
        UIFocusSystem::restoreLater(window, mark);
    }
}

bool UIModalStack::contains(const UIView* view) {
    const auto& list = views();
    return std::any_of(list.begin(), list.end(),
                       [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
}

std::vector<std::shared_ptr<UIView>> UIModalStack::shown() {
    return views();
}

UIView* UIModalStack::top() {
    return views().empty() ? nullptr : views().back().get();
}

void UIModalStack::keyWindowChanged() {
    arrange();
}

void UIModalStack::clear() {
    // Both lists are emptied before the first view is removed, so code run by a removal already
    // finds an empty stack.
    auto list = std::move(views());
    views().clear();
    marks().clear();
    for (auto& view : list) {
        view->removeFromSuperview();
    }
}

void UIModalStack::arrange() {
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    // The loop runs over a copy, so its indexes and views stay valid if adding or laying out a
    // view changes the stack.
    const auto list = views();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& view = list[i];
        const bool isTop = i + 1 == list.size();
        if (window == nullptr) {
            continue;
        }
        // A view already in this window keeps its frame; one that is new, or still in another
        // window, is sized to fill this one.
        if (view->superview() != window) {
            view->setFrame(window->bounds());
            window->addSubview(view);
        }
        view->setHidden(!isTop);
        if (isTop) {
            window->bringSubviewToFront(view.get());
            view->layoutIfNeeded();
        }
    }
}

}  // namespace tollmeter::ui
