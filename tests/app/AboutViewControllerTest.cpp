/*
 * Drives the About screen through the toolkit's test support, inside the same window and
 * navigation stack as the main screen. The fixture pushes the screen, and the tests read its
 * visible cells or tap rows, then check which URLs were opened and which controller is on top.
 * Events are processed after each step that changes the interface, since the checks look at the
 * settled state.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "app/AboutViewController.h"
#include "app/RootViewController.h"
#include "tests/support/TestDevice.h"
#include "toolkit/UIColor.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;

// Every test starts with the main screen at the bottom of the stack and `about` pushed on top of
// it.
class AboutScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests expect an exact number of opened URLs, so they must start from a reset state.
        UITestSupport::reset();
        rv = std::make_shared<RootViewController>();
        rv->setUpComponents();
        navigation = std::make_shared<ui::UINavigationController>(rv);
        window = std::make_shared<ui::UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
        about = std::make_shared<AboutViewController>();
        about->setBackgroundColor(ui::UIColor::groupTableViewBackgroundColor());
        navigation->pushViewController(about, true);
        UITestSupport::processEvents();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against
        // the wrong screen.
        ASSERT_EQ(navigation->topViewController(), about.get());
    }

    void TearDown() override {
        // Releases holders before what they hold: the window, then the navigation, then the two
        // screens. The reset comes when none of the fixture's own pointers remain.
        window.reset();
        navigation.reset();
        about.reset();
        rv.reset();
        UITestSupport::reset();
    }

    QStringList rows() {
        UITestSupport::processEvents();
        return UITestSupport::visibleCellTexts(about->tableView());
    }

    // Also checks that the row does not stay selected after the tap. The ASSERT leaves only this
    // helper, so a test goes on to its own checks even when the tap failed.
    void tap(int section, int row) {
        ASSERT_TRUE(UITestSupport::tapRow(about->tableView(), section, row));
        UITestSupport::processEvents();
        EXPECT_FALSE(about->tableView()->indexPathForSelectedRow().has_value());
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TestDevice device;
    std::shared_ptr<RootViewController> rv;
    std::shared_ptr<ui::UINavigationController> navigation;
    std::shared_ptr<ui::UIWindow> window;
    std::shared_ptr<AboutViewController> about;
};

// A cell's title and detail are joined by " | " in the texts, so the first row is the title
// "Version" with the version as its detail. That row alone has no disclosure indicator, matching
// the test below where tapping it does nothing.
TEST_F(AboutScreenTest, ShowsTheVersionAndTheWaysToReachTheMaker) {
    EXPECT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("About"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Version | " TOLLMETER_VERSION),
                                   QStringLiteral("Email Feedback"),
                                   QString::fromUtf8(TOLLMETER_OWNER_NOTICE)}));
    const auto cells = UITestSupport::visibleCells(about->tableView());
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].accessory, ui::UITableViewCellAccessoryType::None);
    EXPECT_EQ(cells[1].accessory, ui::UITableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(cells[2].accessory, ui::UITableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(about->tableView()->rectForRowAtIndexPath(ui::NSIndexPath{1, 0}).height, 40);
    EXPECT_EQ(about->tableView()->backgroundColor(), ui::UIColor::groupTableViewBackgroundColor());
}

// Pops the fixture's screen first, so the button has to create and push a new one. That is why the
// check uses the type of the top controller and not the `about` pointer.
TEST_F(AboutScreenTest, TheMainScreensInfoButtonOpensIt) {
    navigation->popViewControllerAnimated(false);
    UITestSupport::processEvents();
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    UITestSupport::processEvents();
    auto* screen = dynamic_cast<AboutViewController*>(navigation->topViewController());
    ASSERT_NE(screen, nullptr);
    // value(1) gives an empty string when there are fewer rows, so a short list fails the
    // comparison and does not index out of range.
    EXPECT_EQ(UITestSupport::visibleCellTexts(screen->tableView()).value(1),
              QStringLiteral("Email Feedback"));
}

TEST_F(AboutScreenTest, TappingTheVersionDoesNothing) {
    tap(AboutViewController::kVersionSection, 0);
    EXPECT_TRUE(UITestSupport::openedURLs().isEmpty());
    EXPECT_EQ(navigation->topViewController(), about.get());
}

TEST_F(AboutScreenTest, EmailFeedbackOpensAMailToTheFeedbackAddress) {
    tap(AboutViewController::kFeedbackSection, 0);
    const QList<QUrl> opened = UITestSupport::openedURLs();
    ASSERT_EQ(opened.size(), 1);
    // In a mailto URL the path is the recipient and the subject is a query item. The subject is
    // compared decoded, and its escaping is checked separately below.
    const QUrl& url = opened.front();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QString::fromUtf8(TOLLMETER_FEEDBACK_ADDRESS));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Voxtally v" TOLLMETER_VERSION " feedback"));
    // Escaped: no blank reaches the URL opener.
    EXPECT_FALSE(url.toEncoded().contains(' '));
    // The blanks must be %20: a mailto query is not form data, so a "+" would show up as a plus
    // sign in the subject.
    EXPECT_TRUE(url.toEncoded().contains("%20"));
    EXPECT_EQ(navigation->topViewController(), about.get());
}

TEST_F(AboutScreenTest, TheOwnerNoticeOpensTheWebPage) {
    tap(AboutViewController::kFeedbackSection, 1);
    const QList<QUrl> opened = UITestSupport::openedURLs();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(QString::fromUtf8(TOLLMETER_WEB_PAGE)));
}

// Passes when the picture could be written; its content is not compared with anything.
TEST_F(AboutScreenTest, RendersTheScreen) {
    const QString path = QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                             .filePath(QStringLiteral("AboutViewController.png"));
    EXPECT_TRUE(UITestSupport::saveScreenshot(window.get(), path));
}

}  // namespace

}  // namespace tollmeter::test
