// The screens under the phone's locale, taken from the locale variables of
// the process, for locales that are not generated on a fresh machine
// (en_SG, de_DE): callers are named by the region's reading of their
// numbers, dates and the date picker's months come in the locale's language.

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/DateViewController.h"
#include "app/PersonSelectViewController.h"
#include "app/RootViewController.h"
#include "engine/CallHelper.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"
#include "toolkit/UIDatePicker.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;

// The main screen on a stack in a window, over the device's calls, with the
// process's locale variables set as the phone's.
class LocaleScreenTest : public ::testing::Test {
protected:
    explicit LocaleScreenTest(const ScopedEnvironment::Entries& locale) {
        environment.emplace(ScopedEnvironment::locale(locale));
    }

    void SetUp() override {
        m_messagesLocale = std::setlocale(LC_MESSAGES, nullptr);
        UITestSupport::reset();
        Clock::setNow(localTime(2024, 3, 25, 14, 30));
        device.seed();
    }

    void TearDown() override {
        window.reset();
        navigation.reset();
        rv.reset();
        UITestSupport::reset();
        Clock::reset();
        // The catalogue's fallback changed the message locale and LANGUAGE:
        // put both back, the variables first. Only a pass through plain C
        // makes glibc drop the texts it found through LANGUAGE.
        environment.reset();
        std::setlocale(LC_MESSAGES, "C");
        std::setlocale(LC_MESSAGES, m_messagesLocale.c_str());
    }

    void start() {
        // As the application's start does: the catalogue's fallback must
        // leave the dates and the region alone.
        Localization::bindCatalogue(TOLLMETER_BUILD_LOCALE);
        SettingsFile settings = SettingsFile::load();
        ASSERT_EQ(SyncCycle::syncCallStore(settings), CallHelper::kSyncOK);
        rv = std::make_shared<RootViewController>();
        rv->setUpComponents();
        rv->state().from = localTime(2024, 3, 1);
        rv->state().to = Clock::now();
        navigation = std::make_shared<ui::UINavigationController>(rv);
        window = std::make_shared<ui::UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
    }

    std::optional<ScopedEnvironment> environment;
    ScopedTimeZone zone{"Europe/Berlin"};
    TestDevice device;
    std::shared_ptr<RootViewController> rv;
    std::shared_ptr<ui::UINavigationController> navigation;
    std::shared_ptr<ui::UIWindow> window;

private:
    std::string m_messagesLocale;
};

class SingaporeScreenTest : public LocaleScreenTest {
protected:
    SingaporeScreenTest() : LocaleScreenTest({{"LANG", "en_SG.UTF-8"}}) {}
};

TEST_F(SingaporeScreenTest, ThePersonScreenNamesCallersOfLocalNumbers) {
    device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
    device.addCall("91234567", localTime(2024, 3, 4, 10), 120, false);
    device.addCall("9123 4567", localTime(2024, 3, 5, 10), 60, false);
    device.addCall("+6591234567", localTime(2024, 3, 6, 10), 180, true);
    device.addCall("81234567", localTime(2024, 3, 7, 10), 240, false);
    start();
    ASSERT_EQ(rv->msgCount(), 600);

    auto ps = std::make_shared<PersonSelectViewController>(
        rv->state(), [root = rv.get()] { root->filtersChanged(); });
    navigation->pushViewController(ps, true);
    UITestSupport::processEvents();
    const QStringList rows = UITestSupport::visibleCellTexts(ps->tableView());
    ASSERT_EQ(rows.size(), 3) << rows.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("All"));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("81234567"))) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("Mei Tan"))) << rows[2].toStdString();

    // Mei Tan's calls are counted as hers, in whichever form they came.
    ASSERT_TRUE(UITestSupport::tapRow(ps->tableView(), 0, 2));
    UITestSupport::processEvents();
    ASSERT_TRUE(rv->state().selectedPerson.has_value());
    EXPECT_EQ(rv->state().selectedPerson->name(), "Mei Tan");
    EXPECT_EQ(rv->msgCount(), 360);
}

class GermanScreenTest : public LocaleScreenTest {
protected:
    GermanScreenTest() : LocaleScreenTest({{"LANG", "de_DE.UTF-8"}}) {}
};

TEST_F(GermanScreenTest, DatesAndThePickersMonthsAreGerman) {
    device.addContact("J\u00fcrgen", "Wei\u00df", std::nullopt, {"+49 30 1234567"});
    device.addCall("030 1234567", localTime(2024, 3, 4, 10), 120, false);
    start();
    EXPECT_EQ(rv->dates().text(localTime(2024, 3, 1)), QStringLiteral("01.03.2024"));
    ASSERT_EQ(rv->state().personArray.size(), 1u);
    EXPECT_EQ(rv->state().personArray[0].name(), "J\u00fcrgen Wei\u00df");

    auto dv = std::make_shared<DateViewController>(rv->state(),
                                                   [root = rv.get()] { root->filtersChanged(); });
    dv->setDates(rv->state().from, rv->state().to);
    navigation->pushViewController(dv, true);
    UITestSupport::processEvents();
    const QStringList rows = UITestSupport::visibleCellTexts(dv->tableView());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("01.03.2024"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral("25.03.2024"))) << rows[1].toStdString();

    // German dates put the day first, then the month, then the year.
    ui::UIPickerView* wheels = dv->datePicker()->pickerView();
    ASSERT_EQ(wheels->numberOfComponents(), 3);
    EXPECT_EQ(wheels->numberOfRowsInComponent(0), 31);
    EXPECT_EQ(wheels->numberOfRowsInComponent(1), 12);
    QStringList months;
    for (int row = 0; row < 12; ++row) {
        months << wheels->delegate()->titleForRow(wheels, row, 1).value_or(QString());
    }
    EXPECT_EQ(months[0], QStringLiteral("Januar"));
    EXPECT_EQ(months[2], QStringLiteral("M\u00e4rz"));
    EXPECT_EQ(months[11], QStringLiteral("Dezember"));
    EXPECT_EQ(wheels->selectedRowInComponent(1), 2);
}

}  // namespace

}  // namespace tollmeter::test
