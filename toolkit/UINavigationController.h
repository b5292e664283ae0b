#pragma once

#include <memory>
#include <vector>

#include <QPointer>

#include "toolkit/UINavigationBar.h"
#include "toolkit/UIViewController.h"

class QVariantAnimation;

namespace tollmeter::ui {

// A stack of screens under a navigation bar. Pushing slides the new screen
// in from the right, popping slides it back out (at once when animated is
// false or animations are disabled). The stack holds its screens: a popped
// screen that nobody else keeps is destroyed once it has slid off. A pushed
// screen opens at the top of its content (a kept one too); the screen that
// comes back after a pop is where it was. The screen that goes finishes its
// text editing before the next one appears.
class UINavigationController : public UIViewController {
public:
    explicit UINavigationController(std::shared_ptr<UIViewController> root);
    ~UINavigationController() override;

    void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
    // The popped screen, or null when only the root is left.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    void popToViewController(const UIViewController* controller, bool animated);
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                            bool animated);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
        return m_stack;
    }
    UIViewController* topViewController() const {
        return m_stack.empty() ? nullptr : m_stack.back().get();
    }
    // The top screen, or the screen it presents modally.
    UIViewController* visibleViewController() const;
    UINavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);
    // True while a push or pop is sliding.
    bool isTransitioning() const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void finishTransition();
    void transition(std::shared_ptr<UIViewController> from, std::shared_ptr<UIViewController> to,
                    bool forward, bool animated,
                    std::vector<std::shared_ptr<UIViewController>> released);
    void updateBar(bool animated);
    CGRect contentFrame() const;

    std::vector<std::shared_ptr<UIViewController>> m_stack;
    std::shared_ptr<UINavigationBar> m_bar;
    std::shared_ptr<UIView> m_container;
    QPointer<QVariantAnimation> m_animation;
    bool m_barHidden = false;
    bool m_visible = false;
};

}  // namespace tollmeter::ui
