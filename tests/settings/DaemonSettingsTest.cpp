/*
 * Checks what the daemon takes from the settings file and what it writes back. A test stores
 * entries as typed nodes, has DaemonSettings::read turn them into values, saves the file and loads
 * it again to see what reached the disk. Reading is therefore not free of effects: it may put
 * badgetype and nearestmin into their proper form inside the SettingsFile, and only save() makes
 * that last. The badge type steers the rest, since with the badge off the lists are not loaded and
 * nearestmin is left as it is.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"
#include "settings/DaemonSettings.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The value goes in unescaped, so a caller has to avoid characters that mean something in XML,
// such as & and <.
std::string text(const std::string& value) {
    return "<string>" + value + "</string>";
}
// Makes a number node. Several tests depend on the difference between this and a text node with
// the same digits.
std::string integer(std::int64_t value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}

// GoogleTest builds a new fixture for each test, but the loops inside a test share one device.
// They rely on writeSettings replacing the earlier entries: "nothing stored" runs after the cycle
// mode cases and still expects 0.
class DaemonSettingsTest : public ::testing::Test {
protected:
    // Reads the settings as the daemon's call event does, saves what it
    // changed, and returns the file as it is afterwards.
    DaemonSettings readAndSave(const Entries& entries, TimePoint now = 0) {
        device.writeSettings(entries);
        SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
        DaemonSettings result = DaemonSettings::read(settings, now);
        // Saving must succeed even when nothing was changed, and it has to come before onDisk(),
        // which would otherwise see the file as it was written by the test.
        EXPECT_TRUE(settings.save());
        return result;
    }
    // Loads afresh, so a check sees what was really saved and not the object that read() worked
    // on.
    SettingsFile onDisk() const { return SettingsFile::loadFrom(device.settingsPath()); }

    // Set up before the test body runs, so that localTime() there and the cycle start inside
    // read() use the same zone.
    ScopedTimeZone zone{"Europe/Berlin"};
    TestDevice device;
};

TEST_F(DaemonSettingsTest, EmptyMapGivesDefaultsAndWritesThemBack) {
    DaemonSettings read = readAndSave({}, localTime(2024, 3, 20, 10));
    EXPECT_EQ(read.badgeType, BadgeType::BothTotal);
    EXPECT_EQ(read.billingPlan, 0);
    EXPECT_EQ(read.callQuota, 0);
    // A real `now` is passed, yet the start is 0: without cycle mode or a fixed date the daemon
    // counts from 1970.
    EXPECT_EQ(read.start, 0);
    EXPECT_TRUE(read.excludedPeriods.empty());
    EXPECT_TRUE(read.excludedEntries.empty());

    SettingsFile after = onDisk();
    // The type of the node is checked as well as its value, because the defaults differ in kind:
    // badgetype becomes a number, nearestmin a text.
    EXPECT_TRUE(after.isIntegerNode("badgetype"));
    EXPECT_EQ(after.integerValue("badgetype"), 0);
    EXPECT_EQ(after.textValue("nearestmin"), "YES");
    EXPECT_FALSE(after.isIntegerNode("nearestmin"));
    // The daemon writes back nothing else.
    EXPECT_FALSE(after.contains("billingplan"));
    EXPECT_FALSE(after.contains("callquota"));
    EXPECT_FALSE(after.contains("cyclemode"));
}

// Whatever form the badge type was stored in, the file holds a number node afterwards, with the
// same value that read() returned.
TEST_F(DaemonSettingsTest, BadgeTypeIsWrittenBackAsANumber) {
    struct Case {
        const char* name;
        std::string stored;
        std::int32_t expected;
    };
    // Blanks around the digits are ignored, text without digits counts as 0, and a real is cut, so
    // 4.7 gives 4 and not 5.
    const Case cases[] = {
        {"text", text("5"), 5},
        {"text with blanks", text(" 2 "), 2},
        {"text without digits", text("abc"), 0},
        {"real", "<real>4.7</real>", 4},
        {"number", integer(6), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DaemonSettings read = readAndSave({{"badgetype", c.stored}});
        EXPECT_EQ(SettingsCodes::code(read.badgeType), c.expected);
        SettingsFile after = onDisk();
        EXPECT_TRUE(after.isIntegerNode("badgetype"));
        EXPECT_EQ(after.integerValue("badgetype"), c.expected);
    }
}

// Guards against needless writes: with a number for badgetype and "NO" as text, read() has nothing
// to correct.
TEST_F(DaemonSettingsTest, ValuesAlreadyInTheirFormAreNotChanged) {
    device.writeSettings({{"badgetype", integer(2)}, {"nearestmin", text("NO")}});
    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    // Called directly and not through readAndSave, because the question is whether changes are
    // pending before a save.
    DaemonSettings::read(settings, 0);
    EXPECT_FALSE(settings.hasChanges());
}

// Plan and quota are stored as text here and still come out as the numbers 7 and 100.
TEST_F(DaemonSettingsTest, PlanAndQuotaAreReadLikeNumbers) {
    DaemonSettings read = readAndSave(
        {{"badgetype", integer(5)}, {"billingplan", text("7")}, {"callquota", text("100")}});
    EXPECT_EQ(read.badgeType, BadgeType::IncomingLeft);
    EXPECT_EQ(read.billingPlan, 7);
    EXPECT_EQ(read.callQuota, 100);
}

// Only a missing entry or the exact text "YES" ends as "YES". Other content becomes "NO",
// including "yes" in lower case and the number 1, whose node is turned into text.
TEST_F(DaemonSettingsTest, NearestMinuteIsYesOrNo) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::string expected;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "YES"},   {"YES", text("YES"), "YES"},
        {"NO", text("NO"), "NO"},           {"lower case yes", text("yes"), "NO"},
        {"empty", text(""), "NO"},          {"other text", text("maybe"), "NO"},
        {"integer node", integer(1), "NO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The badge must be on for this test, since with the badge off nearestmin would not be
        // touched.
        Entries entries = {{"badgetype", integer(0)}};
        // The missing case leaves the key out altogether, which is not the same as storing an
        // empty text: that one gives "NO".
        if (c.stored) {
            entries.emplace_back("nearestmin", *c.stored);
        }
        readAndSave(entries);
        SettingsFile after = onDisk();
        EXPECT_EQ(after.textValue("nearestmin"), c.expected);
        EXPECT_FALSE(after.isIntegerNode("nearestmin"));
    }
}

TEST_F(DaemonSettingsTest, BadgeOffLeavesNearestMinuteAndReadsNoLists) {
    const std::int32_t ann = device.addContact("Ann", "Lee", std::nullopt, {"+6591234567"});
    // The lists are filled, and the excluded number belongs to a real contact, so that empty
    // results below come from the badge being off and not from a lack of data.
    const Entries lists = {{"eperiodcount", integer(1)},
                           {"eperiod0", text("0 9 0 4 17 30")},
                           {"epersoncount", integer(1)},
                           {"eperson0", integer(ann)},
                           {"epersonnum0", text("+6591234567")},
                           {"cyclemode", text("Y")},
                           {"cycleday", text("15")}};
    // Runs once without the key and once with "maybe", which would become "YES" and "NO" if the
    // badge were on.
    for (const std::optional<std::string>& nearest :
         {std::optional<std::string>(), std::optional<std::string>(text("maybe"))}) {
        SCOPED_TRACE(nearest.value_or("no nearestmin"));
        Entries entries = lists;
        // Stored as text on purpose: even with the badge off, badgetype itself is still rewritten
        // as a number.
        entries.emplace_back("badgetype", text("3"));
        if (nearest) {
            entries.emplace_back("nearestmin", *nearest);
        }
        DaemonSettings read = readAndSave(entries, localTime(2024, 3, 20, 10));
        EXPECT_EQ(read.badgeType, BadgeType::Off);
        EXPECT_TRUE(read.excludedPeriods.empty());
        EXPECT_TRUE(read.excludedEntries.empty());
        SettingsFile after = onDisk();
        EXPECT_TRUE(after.isIntegerNode("badgetype"));
        EXPECT_EQ(after.integerValue("badgetype"), 3);
        if (nearest) {
            EXPECT_EQ(after.textValue("nearestmin"), "maybe");
        } else {
            EXPECT_FALSE(after.contains("nearestmin"));
        }
    }
}

// Covers the order of precedence: cycle mode first, then a fixed date, then 1970.
TEST_F(DaemonSettingsTest, StartPointRules) {
    const TimePoint now = localTime(2024, 3, 20, 10);
    struct Case {
        const char* name;
        Entries entries;
        TimePoint expected;
    };
    // With 20 March as now, day 15 gives 15 March, while day 25 is still ahead and falls back to
    // 25 February. The fixed date 5.5 would give 5 if it were used, so the "wins over" case can
    // tell the two apart.
    const Case cases[] = {
        {"cycle mode",
         {{"cyclemode", text("Y")}, {"cycleday", text("15")}},
         localTime(2024, 3, 15)},
        {"cycle mode, billing day later in the month",
         {{"cyclemode", text("Y")}, {"cycleday", text("25")}},
         localTime(2024, 2, 25)},
        {"cycle mode, billing day as a number",
         {{"cyclemode", text("Y")}, {"cycleday", integer(1)}},
         localTime(2024, 3, 1)},
        // Day 0 is the last day of the month before.
        {"cycle mode without cycleday", {{"cyclemode", text("Y")}}, localTime(2024, 2, 29)},
        {"cycle mode wins over a fixed date",
         {{"cyclemode", text("Y")}, {"cycleday", text("15")}, {"lastfromdate", "<real>5.5</real>"}},
         localTime(2024, 3, 15)},
        {"fixed date is cut to whole seconds",
         {{"lastfromdate", "<real>1700000000.75</real>"}},
         1700000000},
        {"fixed date as an integer", {{"lastfromdate", integer(1600000000)}}, 1600000000},
        {"cycleday without cyclemode counts from 1970", {{"cycleday", text("20")}}, 0},
        {"nothing stored", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entries entries = c.entries;
        // Keeps the badge on, so the cases run along the daemon's full reading path.
        entries.emplace_back("badgetype", integer(0));
        EXPECT_EQ(readAndSave(entries, now).start, c.expected);
    }
}

// One entry in each of the first two lists is left out: eperiod0 has five numbers where a window
// has six, and Acme is a contact without a personal name.
TEST_F(DaemonSettingsTest, ListsAreLoadedWithTheDaemonsNamingRule) {
    const std::int32_t ann = device.addContact("Ann", std::nullopt, std::nullopt, {"+6591234567"});
    // Only the third name argument is given, unlike Ann, who has the first one. That difference
    // decides which of the two is kept.
    const std::int32_t acme =
        device.addContact(std::nullopt, std::nullopt, "Acme", {"+6561234567"});
    DaemonSettings read = readAndSave({{"badgetype", integer(5)},
                                       {"eperiodcount", integer(2)},
                                       {"eperiod0", text("0 9 0 4 17")},
                                       {"eperiod1", text("5 0 0 6 23 59")},
                                       {"epersoncount", integer(2)},
                                       {"eperson0", integer(acme)},
                                       {"epersonnum0", text("+6561234567")},
                                       {"eperson1", integer(ann)},
                                       {"epersonnum1", text("+6591234567")},
                                       {"epersoncountNA", integer(1)},
                                       {"epersonNA0", text("1800*")}});
    // Stops the test on a wrong size, as the indexing below would run past the end of the list.
    ASSERT_EQ(read.excludedPeriods.size(), 1u);
    // The window kept is eperiod1, so a bad entry is skipped without ending the reading of the
    // list.
    EXPECT_EQ(ExclusionSettings::windowText(read.excludedPeriods[0]), "5 0 0 6 23 59");
    // Contacts come first, then the entries of the NA list. With Acme dropped, Ann moves up to
    // index 0.
    ASSERT_EQ(read.excludedEntries.size(), 2u);
    EXPECT_EQ(read.excludedEntries[0].name(), "Ann");
    EXPECT_EQ(read.excludedEntries[0].recordID(), ann);
    EXPECT_EQ(read.excludedEntries[1].name(), "1800*");
    // An entry from the NA list has no contact behind it; its number, wildcard included, serves as
    // the name.
    EXPECT_EQ(read.excludedEntries[1].recordID(), Person::kNoRecord);
}

// Defaults are returned in memory, but they must not replace content that could not be read.
TEST_F(DaemonSettingsTest, UnreadableFileGivesDefaultsAndIsNotWritten) {
    device.writeFile(device.settingsPath(), "garbage");
    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    DaemonSettings read = DaemonSettings::read(settings, localTime(2024, 3, 20, 10));
    EXPECT_EQ(read.badgeType, BadgeType::BothTotal);
    EXPECT_EQ(read.start, 0);
    // Refusing to save is the expected result here, so this test can't use readAndSave, which
    // demands success.
    EXPECT_FALSE(settings.save());
    // The file on disk must still be unreadable, which shows that no fresh settings were put in
    // its place.
    EXPECT_EQ(onDisk().readable(), false);
}

}  // namespace

}  // namespace tollmeter::test
