// The date range and contact screens opened alone over a shared state of
// their own: what they hand back lands in the state they were given, and
// they ask for the recount through the command they were given, once per
// change and never for a change that was not made.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DateViewController.h"
#include "app/PersonSelectViewController.h"
#include "engine/Person.h"
#include "tests/support/OneScreenTest.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

class FilterScreenAloneTest : public test::OneScreenTest {
protected:
    void SetUp() override {
        OneScreenTest::SetUp();
        device.seed();
        loadState();
    }

    int recounts = 0;
};

TEST_F(FilterScreenAloneTest, DoneHandsTheRangeToTheStateAndAsksForOneRecount) {
    auto dates = std::make_shared<DateViewController>(rv, [this] { ++recounts; });
    show(dates);
    ASSERT_EQ(rv.from, localTime(2026, 3, 1));
    dates->setDates(localTime(2026, 2, 2), localTime(2026, 2, 10, 23, 59, 59));
    EXPECT_EQ(rv.from, localTime(2026, 3, 1)) << "the screen works on its own copy";
    EXPECT_EQ(recounts, 0);
    dates->save();
    EXPECT_EQ(rv.from, localTime(2026, 2, 2));
    EXPECT_EQ(rv.to, localTime(2026, 2, 10, 23, 59, 59));
    EXPECT_EQ(recounts, 1);
}

TEST_F(FilterScreenAloneTest, CancelLeavesTheRangeAndAsksForNothing) {
    auto dates = std::make_shared<DateViewController>(rv, [this] { ++recounts; });
    show(dates);
    const std::optional<TimePoint> from = rv.from;
    const std::optional<TimePoint> to = rv.to;
    dates->setDates(localTime(2026, 2, 2), localTime(2026, 2, 10, 23, 59, 59));
    dates->cancel();
    EXPECT_EQ(rv.from, from);
    EXPECT_EQ(rv.to, to);
    EXPECT_EQ(recounts, 0);
}

// A tap on the contact list (Ann Lee, Bo; Bo chosen before) and the contact
// filter it leaves (nullopt: all contacts).
struct ContactTapCase {
    const char* name;
    int row;
    std::optional<std::string> selected;
    int recounts;
};

class ContactScreenAloneTest : public FilterScreenAloneTest,
                               public ::testing::WithParamInterface<ContactTapCase> {};

TEST_P(ContactScreenAloneTest, ATapChoosesFromTheStatesContactList) {
    const ContactTapCase& c = GetParam();
    for (const char* name : {"Ann Lee", "Bo"}) {
        Person person;
        person.setRecordID(Person::kNoRecord);
        person.setName(name);
        person.addNumber(std::string("555") + std::to_string(rv.personArray.size()));
        rv.personArray.push_back(person);
    }
    rv.selectedPerson = rv.personArray.back();
    auto contacts = std::make_shared<PersonSelectViewController>(rv, [this] { ++recounts; });
    show(contacts);
    ASSERT_EQ(contacts->tableView()->numberOfRowsInSection(0), 3);
    contacts->didSelectRowAtIndexPath(contacts->tableView(), {0, c.row});
    ASSERT_EQ(rv.selectedPerson.has_value(), c.selected.has_value());
    if (c.selected) {
        EXPECT_EQ(rv.selectedPerson->name(), *c.selected);
    }
    EXPECT_EQ(recounts, c.recounts);
}

INSTANTIATE_TEST_SUITE_P(Rows, ContactScreenAloneTest,
                         ::testing::Values(ContactTapCase{"All", 0, std::nullopt, 1},
                                           ContactTapCase{"First", 1, "Ann Lee", 1},
                                           ContactTapCase{"Second", 2, "Bo", 1},
                                           ContactTapCase{"PastTheList", 3, "Bo", 0}),
                         [](const ::testing::TestParamInfo<ContactTapCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tollmeter
