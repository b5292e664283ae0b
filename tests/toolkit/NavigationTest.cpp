/*
 * Puts a navigation controller with one root screen into a window, then pushes, pops and presses
 * bar buttons and checks what the user would see. Screens that log their appearance calls write
 * into one vector shared through the fixture, so the order of calls across two screens can be
 * compared as a single list. Tests clear that log after their preparations to look only at the
 * step in question. Others watch ownership, scroll positions, editing, shortcuts and running
 * transitions.
 */
#include <memory>
#include <vector>

#include <QKeyEvent>

#include "tests/support/AccessibleTree.h"
#include "tests/toolkit/DesktopFocus.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// A screen that writes down the toolkit's calls into it.
class LoggingScreen : public UIViewController {
public:
    // The log is borrowed, not owned, and must outlive the screen. Several screens may share one
    // log and are told apart by the name in front of each entry.
    LoggingScreen(QString name, std::vector<QString>* log) : m_name(std::move(name)), m_log(log) {}

    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }

private:
    // An entry is the name, a space and the call, for example "root viewDidLoad"; the expected
    // lists below depend on exactly this form.
    void note(const char* what) {
        m_log->push_back(m_name + QStringLiteral(" ") + QString::fromUtf8(what));
    }

    QString m_name;
    std::vector<QString>* m_log;
};

class NavigationTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        root = std::make_shared<LoggingScreen>(QStringLiteral("root"), &log);
        root->setTitle(QStringLiteral("Voxtally"));
        navigation = std::make_shared<UINavigationController>(root);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        // The root's appearance calls are expected to be in the log by the end of SetUp, so a test
        // that is not about them has to clear the log first.
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
    }

    // Declared first so that it is destroyed last: the screens hold a pointer to it and may still
    // be alive while the later members go.
    std::vector<QString> log;
    std::shared_ptr<LoggingScreen> root;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

TEST_F(NavigationTest, RootAppearsWhenTheStackIsPutIntoTheWindow) {
    // The test makes no call of its own before this check; the three entries all stem from SetUp.
    const std::vector<QString> expected = {"root viewDidLoad", "root viewWillAppear",
                                           "root viewDidAppear"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("Voxtally"));
    EXPECT_EQ(UITestSupport::backButtonTitle(navigation.get()), QString());
    EXPECT_TRUE(root->view()->window() == window.get());
}

TEST_F(NavigationTest, PushShowsTheTitleAndABackButtonNamedAfterThePreviousScreen) {
    auto period = std::make_shared<LoggingScreen>(QStringLiteral("period"), &log);
    period->setTitle(QStringLiteral("Call Period"));
    // Drops the root's entries from SetUp, so the list below holds only what the push causes.
    log.clear();

    navigation->pushViewController(period, true);

    EXPECT_EQ(navigation->topViewController(), period.get());
    EXPECT_EQ(period->navigationController(), navigation.get());
    EXPECT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("Call Period"));
    EXPECT_EQ(UITestSupport::backButtonTitle(navigation.get()), QStringLiteral("Voxtally"));
    // The new screen loads before either screen is told of the change, and both "will" calls come
    // before both "did" calls, the outgoing screen first in each pair. All five are expected as
    // soon as the push returns, although it asks for animation.
    const std::vector<QString> expected = {"period viewDidLoad", "root viewWillDisappear",
                                           "period viewWillAppear", "root viewDidDisappear",
                                           "period viewDidAppear"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(period->view()->frame(), (CGRect{0, 0, 320, 416}));
    EXPECT_EQ(root->view()->superview(), nullptr) << "the covered screen leaves the window";
}

TEST_F(NavigationTest, BackButtonPopsAndAKeptScreenIsReusedWithoutLoadingAgain) {
    // This local pointer keeps the screen alive after the pop. Without it the second push below
    // would have no loaded screen to reuse.
    auto period = std::make_shared<LoggingScreen>(QStringLiteral("period"), &log);
    period->setTitle(QStringLiteral("Call Period"));
    navigation->pushViewController(period, true);
    log.clear();

    // The helper reports whether there was a back button to tap, which is why the same call serves
    // further down to show that the root has none.
    ASSERT_TRUE(UITestSupport::tapBackButton(navigation.get()));

    EXPECT_EQ(navigation->topViewController(), root.get());
    EXPECT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("Voxtally"));
    EXPECT_FALSE(UITestSupport::tapBackButton(navigation.get())) << "the root has no back button";
    const std::vector<QString> popped = {"period viewWillDisappear", "root viewWillAppear",
                                         "period viewDidDisappear", "root viewDidAppear"};
    EXPECT_EQ(log, popped);

    log.clear();
    navigation->pushViewController(period, false);
    // Loading comes first in a push, as the test above shows, so a second load would put "period
    // viewDidLoad" at the front instead.
    EXPECT_EQ(log.front(), QStringLiteral("root viewWillDisappear")) << "loaded once only";
}

// Whatever takes a screen away (the back button, Escape, its own action),
// the field being edited there finishes before the screen below appears,
// so that the screen below works with what was typed.
TEST_F(NavigationTest, AScreenThatGoesFinishesItsEditingFirst) {
    // Writes into the same log as the screens, so the end of editing can be placed before or after
    // their appearance calls.
    class EndLog : public UITextFieldDelegate {
    public:
        explicit EndLog(std::vector<QString>* log) : m_log(log) {}
        void textFieldDidEndEditing(UITextField*) override {
            m_log->push_back(QStringLiteral("field didEndEditing"));
        }

    private:
        std::vector<QString>* m_log;
    } endLog(&log);
    auto preferences = std::make_shared<LoggingScreen>(QStringLiteral("preferences"), &log);
    navigation->pushViewController(preferences, false);
    auto field = std::make_shared<UITextField>(CGRect{215, 100, 90, 20});
    field->setDelegate(&endLog);
    preferences->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Leaves out the push and the start of editing, so the first entry afterwards is the first
    // effect of the pop.
    log.clear();

    navigation->popViewControllerAnimated(true);

    // Stops the test here if nothing was logged, since front() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), QStringLiteral("field didEndEditing"));
    EXPECT_FALSE(field->isEditing());
    // The field has a plain pointer to a local object, so the link is cut while that object still
    // exists.
    field->setDelegate(nullptr);
}

// A kept screen opened again starts at the top of its content; a screen
// that comes back when the one over it goes keeps where it was.
TEST_F(NavigationTest, AScreenOpensAtTheTopAndComesBackWhereItWas) {
    auto list = std::make_shared<UIViewController>();
    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 0, 320, 416});
    // With 2000 points of content in a view 416 high, the offset can go up to 1584, so 900 is a
    // real position that needs no clamping.
    scroll->setContentSize({320, 2000});
    list->view()->addSubview(scroll);
    auto detail = std::make_shared<UIViewController>();
    navigation->pushViewController(list, false);
    scroll->setContentOffset({0, 900});

    // The list is only covered here and stays on the stack, which is the case where the offset
    // must survive.
    navigation->pushViewController(detail, false);
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(scroll->contentOffset().y, 900) << "back to where it was";

    // This takes the list itself off the stack. The test's own pointer keeps it and its scroll
    // view alive with the offset still at 900, so the 0 below has to come from the new push.
    navigation->popViewControllerAnimated(false);
    navigation->pushViewController(list, true);
    EXPECT_EQ(scroll->contentOffset().y, 0) << "opened again";
}

TEST_F(NavigationTest, ScreenHeldOnlyByTheStackGoesWhenPopped) {
    // A weak pointer watches the screen without keeping it alive.
    std::weak_ptr<UIViewController> chart;
    {
        // The inner block ends the life of this strong pointer, so from then on the navigation
        // stack has to be what keeps the screen.
        auto bars = std::make_shared<UIViewController>();
        bars->setTitle(QStringLiteral("Bar Chart"));
        chart = bars;
        navigation->pushViewController(bars, true);
    }
    ASSERT_FALSE(chart.expired());

    navigation->popViewControllerAnimated(true);

    // Expected right after the pop: a reference kept by a finished transition, the bar or the log
    // of screens would make this fail. One screen, the root, remains.
    EXPECT_TRUE(chart.expired());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(NavigationTest, BarButtonsRunTheirActionsAndALeftButtonReplacesBack) {
    auto period = std::make_shared<UIViewController>();
    period->setTitle(QStringLiteral("Call Period"));
    int saves = 0;
    // The action pops the very screen that owns the button. The test's own pointer to that screen
    // keeps it alive while the action runs.
    period->navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
        UIBarButtonSystemItem::Cancel, [this] { navigation->popViewControllerAnimated(true); }));
    period->navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, [&saves] { ++saves; }));
    navigation->pushViewController(period, true);

    // The previous screen has a title, so an empty back title here is due to the left button
    // taking that place.
    EXPECT_EQ(UITestSupport::backButtonTitle(navigation.get()), QString());
    EXPECT_EQ(navigation->navigationBar()->leftItem()->title(), QStringLiteral("Cancel"));
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    EXPECT_EQ(saves, 1);
    // Tapping Cancel is checked by its effect on the stack: the pop it runs leaves the root on
    // top.
    ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation.get()));
    EXPECT_EQ(navigation->topViewController(), root.get());
}

// A view that takes the keyboard focus and every key it is given, whatever
// the modifiers, as a chart or a list does with the arrows.
class KeyTaker : public UIView {
public:
    KeyTaker() : UIView(CGRect{20, 20, 100, 100}) {}
    bool canBecomeFocused() const override { return true; }
    // Returning true claims the key. An entry in the record therefore shows that the key got as
    // far as the focused view.
    bool keyPressed(const QKeyEvent& event) override {
        taken.push_back(event.key());
        return true;
    }
    std::vector<int> taken;
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores only.
struct ShortcutCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool back;   // the screen went back
    int saves;   // presses of the "Save" bar button
    bool taken;  // the focused view got the key
};

class ShortcutTest : public NavigationTest, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(ShortcutTest, TheWindowsShortcutsComeBeforeTheFocusedView) {
    // A fatal failure inside a helper ends only the helper; this wrapper makes it end the test
    // too, before keys are sent to a window without the focus.
    ASSERT_NO_FATAL_FAILURE(focus(*window->widget()));
    auto chart = std::make_shared<UIViewController>();
    chart->setTitle(QStringLiteral("Pie Chart"));
    int saves = 0;
    chart->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
        QStringLiteral("Save"), UIBarButtonItemStyle::Plain, [&saves] { ++saves; }));
    auto taker = std::make_shared<KeyTaker>();
    chart->view()->addSubview(taker);
    navigation->pushViewController(chart, false);
    UITestSupport::processEvents();
    // Done after the push, because the view joins the window only together with its screen.
    ASSERT_TRUE(UIFocusSystem::focus(taker.get()));

    tollmeter::test::pressKey(window.get(), GetParam().key, GetParam().modifiers);

    // In each case exactly one of the three outcomes is expected, so a key that triggers a
    // shortcut and also reaches the view fails the test.
    EXPECT_EQ(navigation->topViewController() == root.get(), GetParam().back);
    EXPECT_EQ(saves, GetParam().saves);
    EXPECT_EQ(!taker->taken.empty(), GetParam().taken);
}

// The cases come in contrasts: Left with and without Alt, and Alt with a key that has a use and
// with one that has none. Alt+S belongs to the button because its title, "Save", begins with that
// letter.
INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutTest,
    ::testing::Values(
        ShortcutCase{"AltLeftGoesBack", Qt::Key_Left, Qt::AltModifier, true, 0, false},
        ShortcutCase{"AltLetterPressesTheBarButton", Qt::Key_S, Qt::AltModifier, false, 1, false},
        ShortcutCase{"PlainLeftIsTheViews", Qt::Key_Left, Qt::NoModifier, false, 0, true},
        ShortcutCase{"AltWithoutAShortcutIsTheViews", Qt::Key_Up, Qt::AltModifier, false, 0, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NavigationTest, ReplacingTheRightButtonInItsOwnActionSwitchesEditAndDone) {
    auto exclusions = std::make_shared<UIViewController>();
    bool editing = false;
    // Both are declared before either is filled, because each action installs a button that runs
    // the other. They capture by reference, so enter sees the value leave has when it runs, not
    // the empty one it has now.
    std::function<void()> enter;
    std::function<void()> leave;
    enter = [&] {
        editing = true;
        exclusions->navigationItem()->setRightBarButtonItem(
            std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, leave));
    };
    leave = [&] {
        editing = false;
        exclusions->navigationItem()->setRightBarButtonItem(
            std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Edit, enter));
    };
    exclusions->navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Edit, enter));
    navigation->pushViewController(exclusions, false);

    // The first tap runs enter, which replaces the button being tapped with Done; the second runs
    // leave, which brings Edit back. The title is read each time to show that the bar follows a
    // change made on the screen already on top.
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    EXPECT_TRUE(editing);
    EXPECT_EQ(navigation->navigationBar()->rightItem()->title(), QStringLiteral("Done"));
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    EXPECT_FALSE(editing);
    EXPECT_EQ(navigation->navigationBar()->rightItem()->title(), QStringLiteral("Edit"));
}

TEST_F(NavigationTest, TitleChangedWhileOnTopShowsAtOnce) {
    // The screen is already showing and nothing is pushed or popped, so the bar has to pick the
    // new title up from the change itself.
    root->setTitle(QStringLiteral("Report"));
    EXPECT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("Report"));
}

TEST_F(NavigationTest, SlidingPushEndsWhenTheNextOneBegins) {
    // Needed for the pushes to be under way after the call returns; the check for a running
    // transition depends on it.
    UIView::setAnimationsEnabled(true);
    auto first = std::make_shared<UIViewController>();
    auto second = std::make_shared<UIViewController>();
    navigation->pushViewController(first, true);
    EXPECT_TRUE(navigation->isTransitioning());

    // Begins while the first slide is still running. The pop without animation then comes during
    // the second one and has to settle everything at once: the stack goes from root, first, second
    // back to root, first.
    navigation->pushViewController(second, true);
    navigation->popViewControllerAnimated(false);

    EXPECT_FALSE(navigation->isTransitioning());
    EXPECT_EQ(navigation->topViewController(), first.get());
    // A slide cut short must not leave the screen at a halfway position; it has to fill its full
    // place and be in the view tree.
    EXPECT_EQ(first->view()->frame(), (CGRect{0, 0, 320, 416}));
    EXPECT_EQ(first->view()->superview() != nullptr, true);
}

}  // namespace

}  // namespace tollmeter::ui::test
