#include "UIModalStack.h"

#include <algorithm>

#include "UIApplication.h"
#include "UIView.h"
#include "UIWindow.h"

namespace tollmeter::ui {

std::vector<std::shared_ptr<UIView>>& UIModalStack::views() {
    static std::vector<std::shared_ptr<UIView>> list;
    return list;
}

void UIModalStack::present(const std::shared_ptr<UIView>& view) {
    if (!view) {
        return;
    }
    if (!contains(view.get())) {
        views().push_back(view);
    }
    arrange();
}

void UIModalStack::dismiss(const UIView* view) {
    auto& list = views();
    auto it = std::find_if(list.begin(), list.end(),
                           [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
    if (it == list.end()) {
        return;
    }
    const std::shared_ptr<UIView> keep = *it;
    list.erase(it);
    keep->removeFromSuperview();
    keep->setHidden(false);
    arrange();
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
    auto list = std::move(views());
    views().clear();
    for (auto& view : list) {
        view->removeFromSuperview();
    }
}

void UIModalStack::arrange() {
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    const auto list = views();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& view = list[i];
        const bool isTop = i + 1 == list.size();
        if (window == nullptr) {
            continue;
        }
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
