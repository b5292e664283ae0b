/*
 * Drives the toolkit's shared application object and checks what its delegate is told, and in what
 * order. A recording delegate turns each callback into a word; a test launches the application
 * with it, causes changes through the test support or real window events, lets pending events run,
 * and compares the whole list. The table of desktop cases shares one test body, which first brings
 * the application to launched and active and then expects just the words a case adds. The
 * remaining tests take smaller services of the toolkit one at a time, with the same pattern of
 * acting, running events and checking.
 */
#include <signal.h>

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/BadgeStore.h"
#include "tests/support/TestDevice.h"
#include "tests/toolkit/DesktopFocus.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/DelayedCall.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIProgressHUD.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// Keeps the callbacks as words in order of arrival, so a missing, repeated or misplaced call shows
// up as a difference between two lists.
class LifeLog : public UIApplicationDelegate {
public:
    std::vector<QString> calls;
    void applicationDidFinishLaunching(UIApplication*) override { calls.push_back("launched"); }
    void applicationDidBecomeActive(UIApplication*) override { calls.push_back("active"); }
    void applicationWillResignActive(UIApplication*) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(UIApplication*) override { calls.push_back("background"); }
    void applicationWillEnterForeground(UIApplication*) override { calls.push_back("foreground"); }
    void applicationWillTerminate(UIApplication*) override { calls.push_back("terminate"); }
};

using ApplicationTest = ToolkitTest;

TEST_F(ApplicationTest, LaunchThenActivationAndEachChangeOfStateOnce) {
    LifeLog life;
    UIApplication* application = UIApplication::sharedApplication();

    application->launch(&life);
    EXPECT_EQ(life.calls, std::vector<QString>{"launched"})
        << "activation waits for the event loop";
    UITestSupport::processEvents();
    // Whichever of these two calls brings the activation, the expected list holds a single
    // "active" at this point.
    UITestSupport::becomeActive();
    // The first call accounts for both "resign" and "background"; the second finds the application
    // already in the background and must add nothing.
    UITestSupport::enterBackground();
    UITestSupport::enterBackground();
    // Coming back from the background gives two words, "foreground" and then "active", unlike the
    // first activation after launch, which gives "active" alone.
    UITestSupport::becomeActive();
    UITestSupport::terminate();
    // Termination is final: neither a second request nor a later activation may reach the
    // delegate, so "terminate" stays the last word.
    UITestSupport::terminate();
    UITestSupport::becomeActive();

    const std::vector<QString> expected = {"launched",   "active", "resign",   "background",
                                           "foreground", "active", "terminate"};
    EXPECT_EQ(life.calls, expected);
}

// The desktop's own window events, as the window system delivers them: each
// case starts with the application launched and active in its shown window.
struct DesktopCase {
    // Serves as the test's name suffix as well as the text printed for a failing case, so it must
    // be unique and hold only characters GoogleTest allows in names.
    const char* name;
    // Only the X11 platform (xcb, under Xvfb in the test run) can take the
    // focus away to no window of the application.
    bool needsX11;
    // Runs once the application is active. The second widget has been created but not shown; a
    // case that needs it has to show it.
    std::function<void(QWidget& window, QWidget& other)> events;
    std::vector<QString> expected;  // what the delegate is told after "active"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DesktopCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DesktopCase& c, std::ostream* os) {
    *os << c.name;
}

class DesktopEventTest : public ToolkitTest, public ::testing::WithParamInterface<DesktopCase> {};

TEST_P(DesktopEventTest, OnlyShowingHidingAndMinimisingMoveTheApplication) {
    // GTEST_SKIP returns from the test body, so a skipped case creates no window and launches
    // nothing.
    if (GetParam().needsX11 && !onX11()) {
        GTEST_SKIP() << "needs the xcb platform (the X11 run of these tests)";
    }
    LifeLog life;
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    // On X11 the focus is requested explicitly and waited for, so the launch below starts with a
    // window that is already active.
    if (onX11()) {
        focus(*window->widget());
    }
    UIApplication::sharedApplication()->launch(&life);
    UITestSupport::processEvents();
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Stopping here on a mismatch keeps a bad start from being blamed on the case's own events.
    ASSERT_EQ(life.calls, (std::vector<QString>{"launched", "active"}));

    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.resize(200, 100);
    GetParam().events(*window->widget(), other);
    // Delivers whatever the case's last step left waiting; "MinimisedOnly", for one, runs no
    // events itself.
    UITestSupport::processEvents();

    std::vector<QString> expected = {"launched", "active"};
    // The case's words follow the common start, so an empty list in a case means that the delegate
    // must hear nothing more.
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(life.calls, expected);
}

const std::vector<QString> kLeaveAndReturn = {"resign", "background", "foreground", "active"};

INSTANTIATE_TEST_SUITE_P(
    Window, DesktopEventTest,
    ::testing::Values(DesktopCase{"MinimisedAndRestored", false,
                                  [](QWidget& window, QWidget&) {
                                      window.showMinimized();
                                      // Running events between the two steps lets the minimising
                                      // be delivered before it is undone, so leaving and returning
                                      // are seen as two separate changes.
                                      UITestSupport::processEvents();
                                      window.showNormal();
                                  },
                                  kLeaveAndReturn},
                      DesktopCase{"MinimisedOnly",
                                  false,
                                  [](QWidget& window, QWidget&) { window.showMinimized(); },
                                  {"resign", "background"}},
                      DesktopCase{"HiddenAndShownAgain", false,
                                  [](QWidget& window, QWidget&) {
                                      window.hide();
                                      UITestSupport::processEvents();
                                      window.show();
                                  },
                                  kLeaveAndReturn},
                      DesktopCase{"MinimisedTwiceRestoredTwice", false,
                                  [](QWidget& window, QWidget&) {
                                      // The repeated request changes nothing about the window's
                                      // state, so the expected list still has one leave and one
                                      // return, four words and not eight.
                                      window.showMinimized();
                                      window.showMinimized();
                                      UITestSupport::processEvents();
                                      window.showNormal();
                                      window.showNormal();
                                  },
                                  kLeaveAndReturn},
                      DesktopCase{"FocusToAnotherWindowAndBack",
                                  false,
                                  [](QWidget& window, QWidget& other) {
                                      // Both windows belong to this process, and moving the focus
                                      // between them is no change of state for the application:
                                      // the expected list is empty.
                                      focusOther(window, other);
                                      focus(window);
                                  },
                                  {}},
                      DesktopCase{"FocusToAnotherProgramAndBack",
                                  true,
                                  [](QWidget& window, QWidget&) {
                                      // Here no window of the application has the focus for a
                                      // while, yet the delegate is still not told to resign.
                                      focusAwayFromTheApplication();
                                      focus(window);
                                  },
                                  {}},
                      DesktopCase{"MinimisedWhileAnotherProgramHasTheFocus", true,
                                  [](QWidget& window, QWidget&) {
                                      // The focus is already gone when the window is minimised.
                                      // "resign" must still come, and come with the minimising,
                                      // because losing the focus alone did not report it.
                                      focusAwayFromTheApplication();
                                      window.showMinimized();
                                      UITestSupport::processEvents();
                                      window.showNormal();
                                  },
                                  kLeaveAndReturn}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(ApplicationTest, ClosingTheWindowTerminatesOnce) {
    LifeLog life;
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    UIApplication::sharedApplication()->launch(&life);
    UITestSupport::processEvents();

    window->widget()->close();
    // A request that follows the close must not tell the delegate again. Counting one word leaves
    // the test independent of any other calls that closing the window causes.
    UITestSupport::terminate();

    EXPECT_EQ(std::count(life.calls.begin(), life.calls.end(), QStringLiteral("terminate")), 1);
}

TEST_F(ApplicationTest, TerminationSignalRunsWillTerminate) {
    LifeLog life;
    UIApplication* application = UIApplication::sharedApplication();
    // Must come before the signal is raised: the default action of SIGTERM would end the whole
    // test process.
    application->installSignalHandlers();
    application->launch(&life);
    UITestSupport::processEvents();

    ::raise(SIGTERM);
    // The delegate is checked after events have run, which leaves room for the signal to be passed
    // on through the event loop.
    UITestSupport::processEvents();
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);

    // Guards back(), which is undefined on an empty vector. The default signal actions are
    // restored before this line because a failing ASSERT leaves the test at once.
    ASSERT_FALSE(life.calls.empty());
    EXPECT_EQ(life.calls.back(), QStringLiteral("terminate"));
}

TEST_F(ApplicationTest, BadgeGoesToTheBadgeStoreAndOntoTheIcon) {
    tollmeter::test::TestDevice device;
    UIApplication* application = UIApplication::sharedApplication();
    // The program gives the icon (its installed one); the toolkit draws none
    // of its own.
    EXPECT_TRUE(application->applicationIcon().isNull());
    QImage plain(128, 128, QImage::Format_ARGB32_Premultiplied);
    plain.fill(QColor(40, 70, 110));
    application->setApplicationIcon(plain);

    // One call has to reach three places: the store, which keeps the number as text, the number
    // read back, and the drawn icon.
    application->setApplicationIconBadgeNumber(42);
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), std::optional<std::string>("42"));
    EXPECT_EQ(application->applicationIconBadgeNumber(), 42);
    EXPECT_NE(application->applicationIconWithBadge(), plain);
    EXPECT_FALSE(QApplication::windowIcon().isNull());

    // Zero is stored as the text "0" and does not remove the entry, while the icon is drawn
    // without a badge again.
    application->setApplicationIconBadgeNumber(0);
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), std::optional<std::string>("0"));
    // Both sides have the same pixel format, so the comparison is about the pixels themselves.
    EXPECT_EQ(application->applicationIconWithBadge(),
              plain.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST_F(ApplicationTest, URLsAreRecordedUnderTests) {
    const QUrl mail(
        QStringLiteral("mailto:feedback@example.com?subject=Voxtally%20v2.3%20feedback"));
    EXPECT_TRUE(UIApplication::sharedApplication()->openURL(mail));
    // An empty URL is refused, and the list checked next shows that it is not recorded either.
    EXPECT_FALSE(UIApplication::sharedApplication()->openURL(QUrl()));
    EXPECT_EQ(UITestSupport::openedURLs(), QList<QUrl>{mail});
}

TEST_F(ApplicationTest, TextWithoutATranslationIsShownUnchanged) {
    EXPECT_EQ(tr_("Duration Left"), QStringLiteral("Duration Left"));
    // The line break inside the text has to survive the lookup as well.
    EXPECT_EQ(tr_("Some problems have occurred.\nClear DB is not successful"),
              QStringLiteral("Some problems have occurred.\nClear DB is not successful"));
    EXPECT_EQ(tr_(QStringLiteral("Caf\u00e9 (count)")), QStringLiteral("Caf\u00e9 (count)"));
    EXPECT_EQ(tr_(""), QString());
}

TEST_F(ApplicationTest, DelayedCallsRunInTheirOrderAndNotForAGoneOwner) {
    std::vector<int> ran;
    auto owner = std::make_shared<int>(0);
    // The longer delay is scheduled first, so the expected order 1, 2 can come only from the
    // delays and not from the order of scheduling.
    DelayedCall::after(0.2, [&ran] { ran.push_back(2); });
    DelayedCall::after(0.1, [&ran] { ran.push_back(1); });
    // The call watches its owner through a weak pointer and does not keep it alive; the reset
    // below destroys the owner before the delay is over.
    DelayedCall::after(0.1, std::weak_ptr<const void>(owner), [&ran] { ran.push_back(3); });
    owner.reset();
    UITestSupport::processEvents();
    EXPECT_TRUE(ran.empty()) << "nothing runs before its delay";
    // The call of the destroyed owner still counts as pending; it is dropped when its turn comes,
    // not when the owner goes.
    EXPECT_EQ(DelayedCall::pendingCount(), 3);

    UITestSupport::runDelayedCalls();

    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(DelayedCall::pendingCount(), 0);
}

TEST_F(ApplicationTest, ProgressDisplayShowsItsTextUntilHidden) {
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    auto hud = std::make_shared<UIProgressHUD>(window.get());
    hud->setText(QStringLiteral("Generating Chart. Please wait."));
    hud->show(true);

    ASSERT_EQ(UITestSupport::currentHUD(), hud.get());
    EXPECT_EQ(UITestSupport::currentHUD()->text(),
              QStringLiteral("Generating Chart. Please wait."));
    EXPECT_EQ(hud->superview(), window.get());
    // Hiding takes the display out of the window, but the local pointer keeps the object alive, so
    // its superview can still be asked for.
    hud->show(false);
    EXPECT_EQ(UITestSupport::currentHUD(), nullptr);
    EXPECT_EQ(hud->superview(), nullptr);
}

}  // namespace

}  // namespace tollmeter::ui::test
