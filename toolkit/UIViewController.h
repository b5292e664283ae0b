#pragma once

#include <memory>

#include <QString>

#include "toolkit/UIFocusSystem.h"
#include "toolkit/UINavigationItem.h"
#include "toolkit/UIView.h"

namespace tollmeter::ui {

class UIBarButtonItem;
class UINavigationController;

// One screen. Its view is made on first use (loadView, then viewDidLoad)
// and kept; the appearing and disappearing hooks run each time the screen
// comes on and goes off the screen. Screens are shared objects: make them
// with std::make_shared; a navigation stack holds the screens on it.
class UIViewController : public std::enable_shared_from_this<UIViewController> {
public:
    // The name of the screen's interface file, kept for reference: the
    // screen builds its views in loadView or viewDidLoad.
    explicit UIViewController(QString nibName = {});
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // The screen's view, loaded on first use.
    UIView* view();
    const std::shared_ptr<UIView>& viewPointer();
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return m_view != nullptr; }
    const QString& nibName() const { return m_nibName; }

    // Makes the view: by default a plain white view the size of the area
    // under a navigation bar (320 by 416 points).
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    // The view laid out its subviews (after a change of its size, say).
    virtual void viewDidLayoutSubviews() {}

    // The title; it is also the navigation item's title.
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    UINavigationItem* navigationItem() { return &m_navigationItem; }
    // The stack this screen is on, if any.
    UINavigationController* navigationController() const;
    UIViewController* parentViewController() const { return m_parent; }

    // Editing mode. The edit button item toggles it and reads Edit or Done.
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated);
    std::shared_ptr<UIBarButtonItem> editButtonItem();

    // A screen over the whole window, sliding up from the bottom.
    void presentModalViewController(std::shared_ptr<UIViewController> controller, bool animated);
    void dismissModalViewControllerAnimated(bool animated);
    UIViewController* modalViewController() const { return m_modal.get(); }

private:
    friend class UIView;
    friend class UINavigationController;

    // A screen that is no container's child appears and disappears with its
    // view entering and leaving a window.
    bool appearsWithWindow() const { return m_parent == nullptr; }

    QString m_nibName;
    QString m_title;
    std::shared_ptr<UIView> m_view;
    UINavigationItem m_navigationItem;
    UIViewController* m_parent = nullptr;
    std::shared_ptr<UIViewController> m_modal;
    std::shared_ptr<UIBarButtonItem> m_editItem;
    bool m_editing = false;
    // Where the keyboard focus was when another screen covered this one.
    UIFocusSystem::Mark m_focusMark;
};

}  // namespace tollmeter::ui
