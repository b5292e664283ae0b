// The call list: its rows, cells and title, the CSV export and the mail
// hand-over, over a real device's call store, with stand-ins of the
// desktop's xdg-email and xdg-mime alone on PATH.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "engine/CallCsv.h"
#include "platform/PrivateFile.h"
#include "reports/CallDetailViewController.h"
#include "reports/MyTableViewCell.h"
#include "reports/RecordViewController.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/MailStandIn.h"
#include "tests/support/TestDevice.h"
#include "toolkit/MFMailComposeViewController.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UIImage.h"
#include "toolkit/UIImageView.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using test::MailStandIn;
using ui::UITestSupport;

// The codes given to addStoredCall for a call's direction: 4 comes out as INCOMING in the CSV and
// 5 as OUTGOING. The main screen's messageType counts differently, 1 for incoming and 2 for
// outgoing, so the two sets must not be mixed.
constexpr std::int32_t kIn = 4;
constexpr std::int32_t kOut = 5;

// The application on a fresh device in Singapore with US English dates, the
// clock at 20 March 2026, three calls: a contact's, a number nobody has,
// and one without a number.
class CallListTest : public test::LaunchedAppTest {
protected:
    // The tests compare dates as literal texts, such as 07 Mar 2026 02:05:09 PM, so zone and
    // locale are set here and not taken from the machine.
    CallListTest() : LaunchedAppTest("Asia/Singapore", usEnglish()) {}

    // The base's set-up runs first, then the device is seeded. Tests add their contacts and calls
    // after this and before launch().
    void SetUp() override {
        LaunchedAppTest::SetUp();
        device.seed();
    }
    // The take-over delay is static and so outlives a test. Google Test runs TearDown even after a
    // failed ASSERT, so a test that shortens the delay cannot pass its value on to the next one.
    void TearDown() override {
        LaunchedAppTest::TearDown();
        ui::MFMailComposeViewController::setTakeOverDelay(2.0);
    }

    // The lengths 59, 60 and 61 lie around the full minute and read 59s, 1m and 1m 1s. The
    // contact's number is stored with blanks and the call's without, so "Mei Tan" appears only if
    // the look-up ignores the blanks.
    void addThreeCalls() {
        device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
        device.addStoredCall("+6591234567", localTime(2026, 3, 7, 14, 5, 9), 59, kIn);
        device.addStoredCall("5550002", localTime(2026, 3, 8, 9, 30, 0), 60, kOut);
        device.addStoredCall("UNKNOWN", localTime(2026, 3, 9, 23, 0, 1), 61, kIn);
    }

    // Needs launch() first, for it taps row 0 in section 2 of the main screen's filter table. The
    // EXPECT does not stop a test, and the cast gives null when another screen is on top, so
    // callers assert the result before using it.
    RecordViewController* openList() {
        EXPECT_TRUE(UITestSupport::tapRow(rv->filterTableView(), 2, 0));
        UITestSupport::processEvents();
        return dynamic_cast<RecordViewController*>(navigation->topViewController());
    }

    // Each visible row, top first: name | number | date | length.
    static QStringList rows(RecordViewController* list) {
        QStringList out;
        ui::UITableView* table = list->tableView();
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
            auto* cell = dynamic_cast<MyTableViewCell*>(table->cellForRowAtIndexPath({0, r}));
            // A row without a MyTableViewCell is left out, so the list comes out shorter than the
            // row count and a comparison with the full expected list fails.
            if (cell == nullptr) {
                continue;
            }
            // An empty label still takes its place in the join, which is why a call without a
            // separate number reads "UNKNOWN |  | ..." with two blanks between the bars.
            out << QStringList{cell->nameLabel()->text(), cell->numLabel()->text(),
                               cell->dateLabel()->text(), cell->textLabel()->text()}
                       .join(QStringLiteral(" | "));
        }
        return out;
    }

    // A file that gives no contents reads as "(no file)", which keeps it apart from an empty one,
    // which would read as "".
    static std::string exported() {
        return PrivateFile::read(CallCsv::exportPath()).value_or("(no file)");
    }

    // Both texts end in a line break because expectNoMailAlert appends the path of the export file
    // to them.
    static constexpr const char* kSavedIn =
        "No mail program can send the calls. They were saved in the file:\n";
    static constexpr const char* kNotWritten =
        "No mail program can send the calls, and the file could not be written:\n";

    // The alert of an export without a mail program: where the file is, or
    // that it could not be written. Its one button closes it.
    static void expectNoMailAlert(const char* saying) {
        // An ASSERT in a helper leaves the helper alone: a missing alert is recorded as a failure,
        // but the calling test goes on.
        ui::UIAlertView* alert = UITestSupport::currentAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QStringLiteral("Export"));
        EXPECT_EQ(alert->message(), QString::fromUtf8(saying) +
                                        QString::fromStdString(CallCsv::exportPath().string()));
        EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
        // Pressing the button is part of the check and also clears the screen, so a test may
        // export again and call this helper a second time. Anything that needs the alert on screen
        // has to come before the call.
        ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
        EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
    }

    // The three calls, oldest first, as the export writes them.
    static constexpr const char* kThreeCallsCsv =
        "Name,Number,Date,Duration,Type\n"
        "Mei Tan,+6591234567,07 Mar 2026 14:05:09 PM,59,INCOMING\n"
        "5550002,5550002,08 Mar 2026 09:30:00 AM,60,OUTGOING\n"
        "UNKNOWN,UNKNOWN,09 Mar 2026 23:00:01 PM,61,INCOMING\n";
};

// The calls are added oldest first and the rows must come out the other way round.
TEST_F(CallListTest, NewestFirstWithNameNumberTwelveHourDateAndLength) {
    addThreeCalls();
    launch();
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    // Addresses are compared, not contents: an equal copy would fail. The refresh test below
    // relies on the list and the main screen sharing this one object.
    EXPECT_EQ(list->data(), &rv->tmpData()) << "the main screen's own list";
    // The list uses the twelve-hour clock, so 23:00:01 reads 11:00:01 PM. The number column is
    // empty for the two calls without a contact, whose number already stands in the name column. A
    // length of 60 seconds drops the seconds and reads 1m.
    EXPECT_EQ(rows(list), (QStringList{
                              "UNKNOWN |  | 09 Mar 2026 11:00:01 PM | 1m 1s",
                              "5550002 |  | 08 Mar 2026 09:30:00 AM | 1m",
                              "Mei Tan | +6591234567 | 07 Mar 2026 02:05:09 PM | 59s",
                          }));
    auto* top = dynamic_cast<MyTableViewCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    auto* middle = dynamic_cast<MyTableViewCell*>(list->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(top->imgView()->image(), ui::UIImage::imageNamed(QStringLiteral("incoming.png")));
    EXPECT_EQ(middle->imgView()->image(), ui::UIImage::imageNamed(QStringLiteral("outgoing.png")));
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Details"));
}

// A screen reader tells the rows apart by what differs between them: the
// contact, the date, the length; the direction and the number describe them.
TEST_F(CallListTest, AScreenReaderNamesRowsByContactDateAndLength) {
    addThreeCalls();
    launch();
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    QStringList read;
    for (int row = 0; row < 3; ++row) {
        ui::UITableViewCell* cell = list->tableView()->cellForRowAtIndexPath({0, row});
        ASSERT_NE(cell, nullptr);
        QAccessibleInterface* item = test::accessibleOf(cell);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        // Name and description are joined with a slash so that one comparison shows which part
        // each text is in. The number follows the direction only for Mei Tan, since for the other
        // rows it is already the name.
        read << item->text(QAccessible::Name) + QStringLiteral(" / ") +
                    item->text(QAccessible::Description);
    }
    EXPECT_EQ(read, (QStringList{
                        "UNKNOWN, 09 Mar 2026 11:00:01 PM, 1m 1s / Incoming",
                        "5550002, 08 Mar 2026 09:30:00 AM, 1m / Outgoing",
                        "Mei Tan, 07 Mar 2026 02:05:09 PM, 59s / Incoming, +6591234567",
                    }));
}

TEST_F(CallListTest, CellsHaveTheirFramesFontsAndHeight) {
    addThreeCalls();
    launch();
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ui::UITableView* table = list->tableView();
    // The same 35 is used as the row height in the scrolling test below, to work out how many rows
    // fit and where row 400 begins; a change here has to be made there too.
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 1}).height, 35);
    auto* cell = dynamic_cast<MyTableViewCell*>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("Cell"));
    const auto image = ui::UIImage::imageNamed(QStringLiteral("outgoing.png"));
    ASSERT_NE(image, nullptr);
    // The picture's frame follows the size of the image itself, so the image must be there before
    // its size is read.
    EXPECT_EQ(cell->imgView()->frame(),
              (ui::CGRect{0, 0, image->size().width, image->size().height}));
    // The labels form two columns, at x 30 and x 170, with two lines each, at y 2 and y 16. The
    // lower line ends at 16 + 15 = 31, inside the row's height of 35.
    EXPECT_EQ(cell->nameLabel()->frame(), (ui::CGRect{30, 2, 130, 15}));
    EXPECT_EQ(cell->numLabel()->frame(), (ui::CGRect{30, 16, 120, 15}));
    EXPECT_EQ(cell->dateLabel()->frame(), (ui::CGRect{170, 2, 150, 15}));
    EXPECT_EQ(cell->textLabel()->frame(), (ui::CGRect{170, 16, 120, 15}));
    EXPECT_EQ(cell->nameLabel()->font(), ui::UIFont::boldSystemFontOfSize(12));
    const ui::UIFont arial = ui::UIFont::fontWithName(QStringLiteral("Arial"), 12);
    EXPECT_EQ(cell->numLabel()->font(), arial);
    EXPECT_EQ(cell->dateLabel()->font(), arial);
    EXPECT_EQ(cell->textLabel()->font(), arial);
    EXPECT_EQ(cell->dateLabel()->textColor(), ui::UIColor::blueColor());
    // The label frames above are relative to the cell's content view, so each label has to be a
    // direct child of it.
    for (const ui::UILabel* label :
         {cell->nameLabel(), cell->numLabel(), cell->dateLabel(), cell->textLabel()}) {
        EXPECT_TRUE(label->backgroundColor().isClear());
        EXPECT_EQ(label->superview(), cell->contentView());
    }
}

// One filter setting and what the list must show for it. The name becomes part of the test's name,
// where Google Test accepts only letters and digits reliably; the rows are counted out of the
// three calls of addThreeCalls.
struct TitleCase {
    const char* name;
    std::int32_t messageType;
    const char* title;
    int rows;
};

// CallListTest is already a Google Test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CallListTitleTest : public CallListTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(CallListTitleTest, TheTitleFollowsTheCallTypeAndTheListItsCalls) {
    addThreeCalls();
    launch();
    // The type is set straight in the state, without a tap, so updateMessageCount() is called by
    // hand before the list is opened. With type 1 the calls of 59 and 61 seconds remain, hence two
    // rows.
    rv->state().messageType = GetParam().messageType;
    rv->updateMessageCount();
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(CallTypes, CallListTitleTest,
                         ::testing::Values(TitleCase{"Both", 0, "Details", 3},
                                           TitleCase{"Incoming", 1, "Incoming", 2},
                                           TitleCase{"Outgoing", 2, "Outgoing", 1}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CallListTest, OnlyTheVisibleRowsHaveCellsAndScrolledOffCellsAreReused) {
    // Time, number and length all rise with i, so the text of a row tells which call it shows:
    // call i has the number 555 followed by 1000 + i and lasts i + 1 seconds.
    for (int i = 0; i < 500; ++i) {
        device.addStoredCall("555" + std::to_string(1000 + i), localTime(2026, 3, 1) + 600 * i,
                             i + 1, i % 2 == 0 ? kIn : kOut);
    }
    launch();
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ui::UITableView* table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 500);
    std::set<const ui::UITableViewCell*> made;
    // The number of whole rows that fit: a table 350 high would show 10. The limit below allows
    // two more, for rows cut off at the upper and lower edge.
    const double visibleRows = table->bounds().height / 35;
    // Each step scrolls by seven rows, 245 points, and events are processed before the cells are
    // read so that the table can lay itself out at the new place.
    for (double y = 0; y < table->maximumContentOffset().y; y += 35 * 7) {
        table->setContentOffset({0, y});
        UITestSupport::processEvents();
        const auto cells = table->visibleCells();
        EXPECT_LE(static_cast<double>(cells.size()), visibleRows + 2);
        // The set holds cell addresses, so a cell used again for other rows adds nothing. With a
        // new cell kept for each row it would grow towards 500 and break the limit after the loop.
        made.insert(cells.begin(), cells.end());
    }
    EXPECT_LE(static_cast<double>(made.size()), visibleRows + 10) << "cells are reused";
    // The row at the top shows its own record: row r is the r-th newest call.
    table->setContentOffset({0, 35 * 400});
    UITestSupport::processEvents();
    auto* cell = dynamic_cast<MyTableViewCell*>(table->cellForRowAtIndexPath({0, 400}));
    ASSERT_NE(cell, nullptr);
    // The newest call is i = 499, so row 400 shows i = 499 - 400 = 99: the number is 555 and 1099,
    // the length 100 seconds, or 1m 40s. A reused cell that kept its old texts would show another
    // call here.
    EXPECT_EQ(cell->nameLabel()->text(), QStringLiteral("5551099"));
    EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("1m 40s"));
}

// The list shown is the main screen's own: a foreground refresh while it is
// on screen recounts into it. It stays in date order and is drawn anew, so
// what is drawn, what a tap opens and what is mailed are one list.
TEST_F(CallListTest, AForegroundRefreshWhileTheListIsShownKeepsItInDateOrder) {
    addThreeCalls();
    launch();
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    // Without a mail program the export at the end of this test stops at the written file, and no
    // composer covers the list.
    MailStandIn standIn({.installMailProgram = false});
    // A call the phone recorded meanwhile, which the refresh's sync copies.
    device.addCall("5550003", localTime(2026, 3, 8, 12, 0, 0), 62, false);
    // Going to the background and coming back sets off the refresh. The list has to stay the top
    // screen throughout, as the ASSERT after it checks, or the rows would be read from a list that
    // is not shown.
    UITestSupport::enterBackground();
    UITestSupport::becomeActive();
    UITestSupport::processEvents();
    ASSERT_EQ(navigation->topViewController(), list);

    // The new call, at noon on 8 March, falls between two calls that were already there. Adding it
    // at either end of the list would give a wrong order here.
    EXPECT_EQ(rows(list), (QStringList{
                              "UNKNOWN |  | 09 Mar 2026 11:00:01 PM | 1m 1s",
                              "5550003 |  | 08 Mar 2026 12:00:00 PM | 1m 2s",
                              "5550002 |  | 08 Mar 2026 09:30:00 AM | 1m",
                              "Mei Tan | +6591234567 | 07 Mar 2026 02:05:09 PM | 59s",
                          }));
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(UITestSupport::tapRow(list->tableView(), 0, row));
        UITestSupport::processEvents();
        ASSERT_NE(list->detailController(), nullptr);
        ASSERT_TRUE(list->detailController()->explanation().has_value());
        // The shared list runs oldest first and the rows newest first, so row r shows element size
        // - 1 - r: with four calls row 0 is element 3 and row 3 is element 0.
        const TimePoint shown = rv->tmpData()[rv->tmpData().size() - 1 - row].date();
        EXPECT_EQ(list->detailController()->explanation()->call.date, shown);
        // The times are also written out, since the comparison above would still pass if the
        // shared list and the detail screen were wrong in the same way.
        EXPECT_EQ(shown, (std::vector<TimePoint>{
                             localTime(2026, 3, 9, 23, 0, 1), localTime(2026, 3, 8, 12),
                             localTime(2026, 3, 8, 9, 30), localTime(2026, 3, 7, 14, 5, 9)}[row]));
        // The detail screen must be closed before the next round, which taps a row of the list
        // again.
        ASSERT_TRUE(UITestSupport::tapBackButton(navigation));
        UITestSupport::processEvents();
    }
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    UITestSupport::processEvents();
    // The export reads the same refreshed list but in its stored order, oldest first. It repeats
    // the number where the list leaves the column empty, and it writes the hour in 24-hour form
    // with AM or PM after it.
    EXPECT_EQ(exported(),
              "Name,Number,Date,Duration,Type\n"
              "Mei Tan,+6591234567,07 Mar 2026 14:05:09 PM,59,INCOMING\n"
              "5550002,5550002,08 Mar 2026 09:30:00 AM,60,OUTGOING\n"
              "5550003,5550003,08 Mar 2026 12:00:00 PM,62,INCOMING\n"
              "UNKNOWN,UNKNOWN,09 Mar 2026 23:00:01 PM,61,INCOMING\n");
}

TEST_F(CallListTest, TheExportWritesThePrivateCsvOldestFirstAndWithoutMailTellsWhereItIs) {
    addThreeCalls();
    launch();
    MailStandIn standIn({.installMailProgram = false});
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    UITestSupport::processEvents();
    // The file is compared while the alert is still open, so it must have been written without
    // waiting for the user's answer.
    EXPECT_EQ(exported(), kThreeCallsCsv);
    EXPECT_EQ(list->modalViewController(), nullptr);
    // The picture is taken before expectNoMailAlert, because that helper closes the alert the
    // picture is meant to show.
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(), QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                               .filePath(QStringLiteral("RecordViewController-no-mail.png"))));
    expectNoMailAlert(kSavedIn);
}

TEST_F(CallListTest, WithoutAMailtoHandlerTheFileIsWrittenAndItsPlaceTold) {
    addThreeCalls();
    launch();
    MailStandIn standIn({.mailtoHandler = false});
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    UITestSupport::processEvents();
    EXPECT_EQ(exported(), kThreeCallsCsv);
    EXPECT_EQ(list->modalViewController(), nullptr);
    EXPECT_FALSE(standIn.called());
    expectNoMailAlert(kSavedIn);
    // The alert is kept for the next export.
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    UITestSupport::processEvents();
    expectNoMailAlert(kSavedIn);
}

TEST_F(CallListTest, WithoutMailAFileThatCannotBeWrittenIsTold) {
    addThreeCalls();
    launch();
    MailStandIn standIn({.installMailProgram = false});
    // A file where the documents folder belongs.
    std::filesystem::remove_all(CallCsv::exportPath().parent_path());
    // The folder is removed first because a file cannot be written over a directory. With a plain
    // file under its name nothing can be created below it, which holds even for a user whom write
    // permissions do not stop.
    device.writeFile(CallCsv::exportPath().parent_path(), "not a folder\n");
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    UITestSupport::processEvents();
    EXPECT_EQ(exported(), "(no file)");
    expectNoMailAlert(kNotWritten);
}

TEST_F(CallListTest, TheMailIsHandedToTheDesktopsMailProgramWithTheCsvAttached) {
    addThreeCalls();
    launch();
    MailStandIn standIn;
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    // The composer is fetched right after the tap, before events are processed, because it leaves
    // the screen once the hand-over is finished. The tap itself must therefore have presented it.
    ui::MFMailComposeViewController* composer = list->mailComposer();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(list->modalViewController(), composer);
    // The hand-over goes on in the event loop, so the test keeps the loop running until the
    // composer reports its end. The further round after it lets the composer be dismissed.
    ASSERT_TRUE(UITestSupport::processEventsUntil([&] { return composer->isFinished(); }));
    UITestSupport::processEvents();

    const auto attachments = standIn.attachments();
    // The count is asserted, not merely expected, since the lines below read the first element.
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(standIn.arguments(),
              (std::vector<std::string>{"--utf8", "--subject", "Voxtally Exported CSV", "--body",
                                        "", "--attach", attachments[0].path}));
    EXPECT_EQ(attachments[0].contents, kThreeCallsCsv);
    // Mode 600 lets the owner read and write and nobody else, so the call data stays private in
    // the attachment too.
    EXPECT_EQ(attachments[0].mode, "600");
    EXPECT_EQ(exported(), kThreeCallsCsv);
    // Saved: the mail program took it over; the composer is gone, nothing shown.
    EXPECT_EQ(list->modalViewController(), nullptr);
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
}

// An empty list is not an error: the screen opens with no rows, and both the file and the
// attachment hold the header line alone.
TEST_F(CallListTest, NoCallsExportTheHeaderAloneAndAttachTheSame) {
    launch();
    MailStandIn standIn;
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    ASSERT_TRUE(
        UITestSupport::processEventsUntil([&] { return list->mailComposer()->isFinished(); }));
    EXPECT_EQ(exported(), "Name,Number,Date,Duration,Type\n");
    ASSERT_EQ(standIn.attachments().size(), 1u);
    EXPECT_EQ(standIn.attachments()[0].contents, "Name,Number,Date,Duration,Type\n");
}

TEST_F(CallListTest, AFailedHandOverShowsTheExportAlert) {
    addThreeCalls();
    launch();
    // An exit status other than zero counts as a failed send. The alert then has its own text,
    // unlike the one shown when there is no mail program, and the composer is gone by the time it
    // is read.
    MailStandIn standIn({.exitStatus = 3});
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    ASSERT_TRUE(
        UITestSupport::processEventsUntil([&] { return list->mailComposer()->isFinished(); }));
    UITestSupport::processEvents();
    ui::UIAlertView* alert = UITestSupport::currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Export"));
    EXPECT_EQ(alert->message(), QStringLiteral("Your email has failed to send"));
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(list->modalViewController(), nullptr);
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
    EXPECT_EQ(exported(), kThreeCallsCsv) << "the file is written all the same";
}

TEST_F(CallListTest, AMailProgramStillStartingHasTakenTheMailOver) {
    addThreeCalls();
    launch();
    ui::MFMailComposeViewController::setTakeOverDelay(0.05);
    MailStandIn standIn({.pauseSeconds = 1});
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    ASSERT_TRUE(
        UITestSupport::processEventsUntil([&] { return list->mailComposer()->isFinished(); }));
    UITestSupport::processEvents();
    // The list still gives access to the composer after it is dismissed, so its hand-over can be
    // asked. Running shows that the composer finished without waiting for the program's exit.
    EXPECT_EQ(list->mailComposer()->handOver()->state(), DesktopMail::HandOver::State::Running);
    EXPECT_EQ(list->modalViewController(), nullptr);
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
}

TEST_F(CallListTest, RendersTheCallList) {
    device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
    device.addContact("Ahmad", "Rahman", std::nullopt, {"+65 8765 4321"});
    const char* numbers[] = {"+6591234567", "+6587654321", "62345678", "UNKNOWN"};
    for (int i = 0; i < 14; ++i) {
        // One call a day from 1 to 14 March, going round the four numbers, with every third one
        // outgoing. The minutes wrap at 60: i = 9 gives 63 % 60 = 3. The lengths start at 0; i = 5
        // gives 225 + 34 = 259 seconds, or 4m 19s.
        device.addStoredCall(numbers[i % 4], localTime(2026, 3, 1 + i, 8 + i % 12, 7 * i % 60),
                             45 * i + 17 * (i % 3), i % 3 == 0 ? kOut : kIn);
    }
    launch();
    ASSERT_NE(openList(), nullptr);
    UITestSupport::processEvents();
    // Only the saving is checked, not the look. The folder comes from a macro that must be a
    // string literal, as QStringLiteral accepts nothing else.
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(), QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                               .filePath(QStringLiteral("RecordViewController.png"))));
}

}  // namespace
}  // namespace tollmeter
