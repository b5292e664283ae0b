/*
 * Checks how SettingsFile decodes, changes and saves a property list, with each test working on
 * the files of its own TestDevice. A test writes a list, loads it into a SettingsFile and reads it
 * through the typed accessors. Setters and remove() only queue changes in the object; save()
 * applies them to what the disk holds at that moment, so results are read back through a freshly
 * loaded object. Two tables drive the decoding rules and the refusal of files that hold no usable
 * root dictionary. Small helpers look past the accessors at raw bytes, permission bits, key names
 * and folder contents.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/PrivateFile.h"
#include "settings/SettingsFile.h"
#include "tests/support/SettingsReadBack.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// The ends of both ranges, used in the tables as the results that too large or too small values
// must stop at.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// A file that cannot be read yields the marker text, so a before and after comparison also works
// where no file exists. The marker alone does not prove absence; tests that care ask the file
// system as well.
std::string bytesOf(const std::filesystem::path& path) {
    return PrivateFile::read(path).value_or("<missing>");
}

// Returns 0 when stat fails, which can match neither of the modes the tests expect. The mask drops
// the file type bits, so a regular file with owner read and write compares equal to 0600.
unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<unsigned>(info.st_mode) & 0777u;
}

// The keys of the file's root dictionary in the order the file holds them.
std::vector<std::string> keysOf(const std::filesystem::path& path) {
    std::vector<std::string> keys;
    // The value node is ignored; only the key is copied out, so the list stays valid after the
    // walk ends.
    forEachRootEntry(path, [&](const std::string& key, plist_t) { keys.push_back(key); });
    return keys;
}

// Lists bare names of one folder level. The folder itself must exist, since directory_iterator
// throws otherwise.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().filename());
    }
    // Directory order is unspecified, so the names are sorted to make whole-vector comparisons
    // stable.
    std::sort(files.begin(), files.end());
    return files;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own device
// and no settings carry over from another one.
class SettingsFileTest : public ::testing::Test {
protected:
    std::filesystem::path path() const { return device.settingsPath(); }
    // Reads the disk anew into a separate object, so it shows nothing of the changes still queued
    // in another SettingsFile.
    SettingsFile reload() const { return SettingsFile::loadFrom(path()); }

    TestDevice device;
};

// How one stored value reads through each accessor. nullopt in an expected
// column means "no value"; kUnchecked skips the column.
struct Decoding {
    // Becomes the test name's suffix, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // The complete value element as it stands in the list, tags included; the test puts it under
    // one fixed key.
    const char* xml;
    std::optional<std::int64_t> integer;
    // Never empty, because the accessor always returns a number: the value clamped to 32 bits, or
    // -77 where the node has no integer reading.
    std::int32_t int32;  // with fallback -77
    std::optional<std::string> text;
    std::optional<double> real;
    // False skips the column, and the nullopt written there then claims nothing. As this flag
    // comes before checkText, a row that skips only the text has to spell out both.
    bool checkReal = true;
    bool checkText = true;
};

// Texts are read like strtoll does: " 12abc" skips the blank, takes 12 and stops at the letter. A
// text without digits reads as 0, not as "no value", so the fallback is not used. Reals are cut
// toward zero, -3.9 giving -3. The two integer widths clamp separately: 2147483648 stays whole as
// 64 bits but becomes 2147483647 as 32 bits. Only the array and dictionary rows have no integer at
// all.
const Decoding kDecodings[] = {
    {"IntegerNode", "<integer>42</integer>", 42, 42, "42", 42.0},
    {"NegativeIntegerNode", "<integer>-17</integer>", -17, -17, "-17", -17.0},
    {"DecimalText", "<string>5</string>", 5, 5, "5", 5.0},
    {"LeadingBlanksAndTrailingJunk", "<string> 12abc</string>", 12, 12, " 12abc", 12.0},
    {"SignedText", "<string>-7</string>", -7, -7, "-7", -7.0},
    {"PlusSignText", "<string>+8</string>", 8, 8, "+8", 8.0},
    {"TextWithoutDigits", "<string>abc</string>", 0, 0, "abc", std::nullopt, false},
    {"EmptyText", "<string></string>", 0, 0, "", std::nullopt, false},
    {"RealIsCut", "<real>3.9</real>", 3, 3, std::nullopt, 3.9},
    {"NegativeRealIsCutTowardZero", "<real>-3.9</real>", -3, -3, std::nullopt, -3.9},
    {"RealText", "<string>1234.5</string>", 1234, 1234, "1234.5", 1234.5},
    {"BooleanTrue", "<true/>", 1, 1, std::nullopt, std::nullopt, false},
    {"BooleanFalse", "<false/>", 0, 0, std::nullopt, std::nullopt, false},
    {"Int32Max", "<integer>2147483647</integer>", 2147483647, kInt32Max, "2147483647",
     2147483647.0},
    {"Int32MaxText", "<string>2147483647</string>", 2147483647, kInt32Max, "2147483647",
     2147483647.0},
    {"JustPastInt32Clamps", "<integer>2147483648</integer>", 2147483648LL, kInt32Max, "2147483648",
     2147483648.0},
    {"JustPastInt32TextClamps", "<string>2147483648</string>", 2147483648LL, kInt32Max,
     "2147483648", 2147483648.0},
    {"BelowInt32Clamps", "<integer>-2147483649</integer>", -2147483649LL, kInt32Min, "-2147483649",
     -2147483649.0},
    {"HugeTextSaturates", "<string>99999999999999999999999</string>", kInt64Max, kInt32Max,
     "99999999999999999999999", 1e23},
    {"HugeNegativeTextSaturates", "<string>-99999999999999999999999</string>", kInt64Min, kInt32Min,
     "-99999999999999999999999", -1e23},
    {"HugeRealSaturates", "<real>1e300</real>", kInt64Max, kInt32Max, std::nullopt, 1e300},
    {"HugeNegativeRealSaturates", "<real>-1e300</real>", kInt64Min, kInt32Min, std::nullopt,
     -1e300},
    {"Int64MaxNode", "<integer>9223372036854775807</integer>", kInt64Max, kInt32Max,
     "9223372036854775807", std::nullopt, false},
    // Beyond the signed 64-bit range: must saturate, not wrap to a negative value.
    {"PastInt64NodeSaturates", "<integer>9223372036854775808</integer>", kInt64Max, kInt32Max,
     std::nullopt, std::nullopt, false, false},
    {"MaxUnsignedNodeSaturates", "<integer>18446744073709551615</integer>", kInt64Max, kInt32Max,
     std::nullopt, std::nullopt, false, false},
    {"ArrayIsNoValue", "<array><integer>1</integer></array>", std::nullopt, -77, std::nullopt,
     std::nullopt},
    {"DictionaryIsNoValue", "<dict/>", std::nullopt, -77, std::nullopt, std::nullopt},
};

// GoogleTest finds this overload by argument type and prints a failing row readably instead of as
// raw bytes.
void PrintTo(const Decoding& c, std::ostream* os) {
    *os << c.name << " " << c.xml;
}

class SettingsDecodingTest : public ::testing::TestWithParam<Decoding> {};

TEST_P(SettingsDecodingTest, ReadsValueThroughEachAccessor) {
    const Decoding& c = GetParam();
    TestDevice device;
    device.writeSettings({{"value", c.xml}});
    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    ASSERT_TRUE(settings.readable());
    // Holds for the array and dictionary rows too: a key can be present while no accessor gets a
    // value from it.
    EXPECT_TRUE(settings.contains("value"));

    EXPECT_EQ(settings.integerValue("value"), c.integer);
    // The fallback may appear only where the row expects no integer. "abc" must give 0 here, and a
    // -77 would mean that it was taken for a missing value.
    EXPECT_EQ(settings.integerValue("value", -77), c.integer.value_or(-77));
    EXPECT_EQ(settings.int32Value("value", -77), c.int32);
    if (c.checkText) {
        EXPECT_EQ(settings.textValue("value"), c.text);
    }
    if (c.checkReal) {
        // ASSERT leaves the test on a mismatch, so the dereference below is reached only when both
        // sides hold a value.
        ASSERT_EQ(settings.realValue("value").has_value(), c.real.has_value());
        if (c.real) {
            EXPECT_DOUBLE_EQ(*settings.realValue("value"), *c.real);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsDecodingTest, ::testing::ValuesIn(kDecodings),
                         [](const ::testing::TestParamInfo<Decoding>& param) {
                             return std::string(param.param.name);
                         });

// The file is readable and merely lacks the key, which separates this case from an unreadable
// file. Accessors with a fallback return it, those without return nullopt.
TEST_F(SettingsFileTest, MissingKeyTakesTheFallback) {
    device.writeSettings({{"other", "<integer>1</integer>"}});
    SettingsFile settings = reload();
    ASSERT_TRUE(settings.readable());
    EXPECT_FALSE(settings.contains("value"));
    EXPECT_EQ(settings.integerValue("value"), std::nullopt);
    EXPECT_EQ(settings.integerValue("value", 9), 9);
    EXPECT_EQ(settings.int32Value("value", -3), -3);
    EXPECT_EQ(settings.textValue("value"), std::nullopt);
    EXPECT_EQ(settings.realValue("value"), std::nullopt);
    EXPECT_FALSE(settings.isIntegerNode("value"));
}

// The same 5 in three element types. integerValue() would read 5 from each, so the node type is
// the only thing that tells them apart.
TEST_F(SettingsFileTest, IsIntegerNodeTellsNumbersFromTexts) {
    device.writeSettings({{"number", "<integer>5</integer>"},
                          {"text", "<string>5</string>"},
                          {"real", "<real>5</real>"}});
    SettingsFile settings = reload();
    EXPECT_TRUE(settings.isIntegerNode("number"));
    EXPECT_FALSE(settings.isIntegerNode("text"));
    EXPECT_FALSE(settings.isIntegerNode("real"));
}

// load() takes no path, so it must find by itself the file that writeSettings() put on the device.
TEST_F(SettingsFileTest, LoadReadsTheDeviceSettingsFile) {
    device.writeSettings({{"callquota", "<integer>300</integer>"}});
    SettingsFile settings = SettingsFile::load();
    ASSERT_TRUE(settings.readable());
    EXPECT_EQ(settings.integerValue("callquota", 0), 300);
}

TEST_F(SettingsFileTest, BinaryPropertyListIsRead) {
    // plist_dict_set_item hands each new node to the dictionary, so the single plist_free(dict)
    // below releases them all.
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "badgetype", plist_new_uint(4));
    plist_dict_set_item(dict, "cycleday", plist_new_string("15"));
    plist_dict_set_item(dict, "lastfromdate", plist_new_real(1700000000.25));
    plist_dict_set_item(dict, "nearestmin", plist_new_string("NO"));
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bin, &length);
    plist_free(dict);
    ASSERT_NE(bin, nullptr);
    // Built with an explicit length because binary lists may contain zero bytes, at which a plain
    // C string would end. The copy also lets the library's buffer be freed right away.
    const std::string bytes(bin, length);
    plist_to_bin_free(bin);
    // Makes sure the input really is binary; with XML here the rest would pass without testing the
    // conversion.
    ASSERT_EQ(bytes.substr(0, 6), "bplist");
    device.writeFile(path(), bytes);

    SettingsFile settings = reload();
    ASSERT_TRUE(settings.readable());
    EXPECT_EQ(settings.integerValue("badgetype", -1), 4);
    EXPECT_TRUE(settings.isIntegerNode("badgetype"));
    EXPECT_EQ(settings.int32Value("cycleday", -1), 15);
    EXPECT_EQ(settings.textValue("nearestmin"), "NO");
    ASSERT_TRUE(settings.realValue("lastfromdate").has_value());
    EXPECT_DOUBLE_EQ(*settings.realValue("lastfromdate"), 1700000000.25);

    // A write turns it into XML and keeps the keys it did not change.
    settings.setInteger("callquota", 120);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(bytesOf(path()).substr(0, 5), "<?xml");
    SettingsFile again = reload();
    EXPECT_EQ(again.integerValue("badgetype", -1), 4);
    EXPECT_EQ(again.textValue("cycleday"), "15");
    EXPECT_EQ(again.textValue("nearestmin"), "NO");
    // The default of 0 turns a lost key into a plain mismatch instead of a dereference of an empty
    // optional.
    EXPECT_DOUBLE_EQ(again.realValue("lastfromdate").value_or(0), 1700000000.25);
    EXPECT_EQ(again.integerValue("callquota", -1), 120);
}

// Files that give no map: every key takes its default and nothing is written.
struct Unreadable {
    const char* name;
    std::optional<std::string> contents;  // nullopt: no file at all
};

// The rows fail at different stages: no file, nothing to parse, broken XML or binary, and lists
// that parse well but whose root is an array or a string. Each text is built from a literal, which
// ends at its first zero byte, so new rows must not contain one unless a length is given.
const Unreadable kUnreadable[] = {
    {"MissingFile", std::nullopt},
    {"EmptyFile", std::string()},
    {"GarbageBytes", std::string("\x01\x02garbage\xff\xfe<<not a plist")},
    {"TruncatedXml",
     std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                 "<key>badgetype</key><integer>4")},
    {"TruncatedBinary", std::string("bplist00\xd1\x01\x02")},
    {"ArrayRoot",
     std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>"
                 "<integer>4</integer></array>\n</plist>\n")},
    {"StringRoot",
     std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                 "<string>badgetype</string>\n</plist>\n")},
};

void PrintTo(const Unreadable& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableSettingsTest : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableSettingsTest, GivesDefaultsAndIsNeverWritten) {
    const Unreadable& c = GetParam();
    TestDevice device;
    const std::filesystem::path path = device.settingsPath();
    if (c.contents) {
        device.writeFile(path, *c.contents);
    }
    // Taken after the optional write, so it holds the damaged bytes, or the marker for the row
    // without a file.
    const std::string before = bytesOf(path);

    SettingsFile settings = SettingsFile::loadFrom(path);
    EXPECT_FALSE(settings.readable());
    EXPECT_FALSE(settings.contains("badgetype"));
    EXPECT_EQ(settings.integerValue("badgetype", 0), 0);
    EXPECT_EQ(settings.int32Value("badgetype", 6), 6);
    EXPECT_EQ(settings.textValue("nearestmin"), std::nullopt);

    // Changes are accepted without complaint on an unreadable file; the refusal comes from save(),
    // whose result a caller therefore has to check.
    settings.setInteger("badgetype", 2);
    settings.setText("nearestmin", "NO");
    settings.remove("cyclemode");
    EXPECT_FALSE(settings.save());
    EXPECT_EQ(bytesOf(path), before);
    // Settles what the byte comparison cannot: the missing file was not created, and an existing
    // one was not deleted.
    EXPECT_EQ(std::filesystem::exists(path), c.contents.has_value());
    // Nothing left behind beside the file either.
    std::vector<std::filesystem::path> expected;
    // For the row without a file the expected list stays empty, so even a leftover temporary or
    // lock file in the folder would fail the test.
    if (c.contents) {
        expected.push_back(path.filename());
    }
    EXPECT_EQ(filesIn(path.parent_path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSettingsTest, ::testing::ValuesIn(kUnreadable),
                         [](const ::testing::TestParamInfo<Unreadable>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SettingsFileTest, SaveWritesPrivateXmlAndKeepsOtherKeys) {
    device.writeSettings({{"billingplan", "<integer>3</integer>"},
                          {"messagetype", "<string>1</string>"},
                          {"lastfromdate", "<real>1700000000.5</real>"},
                          {"custom", "<array><string>a</string><integer>2</integer></array>"}});
    ::chmod(path().c_str(), 0644);
    // Confirms the wide mode took effect. Otherwise the 0600 seen after the save might have been
    // there from the start.
    ASSERT_EQ(modeOf(path()), 0644u);

    SettingsFile settings = reload();
    settings.setInteger("callquota", 500);
    settings.setText("messagetype", "2");
    ASSERT_TRUE(settings.save());

    const std::string written = bytesOf(path());
    EXPECT_EQ(written.substr(0, 5), "<?xml");
    EXPECT_NE(written.find("<key>callquota</key>"), std::string::npos);
    EXPECT_EQ(modeOf(path()), 0600u);

    SettingsFile again = reload();
    EXPECT_EQ(again.integerValue("callquota", 0), 500);
    EXPECT_TRUE(again.isIntegerNode("callquota"));
    EXPECT_EQ(again.textValue("messagetype"), "2");
    // setText() stores a string element even when the text is a number, so the key keeps the type
    // it had in the file.
    EXPECT_FALSE(again.isIntegerNode("messagetype"));
    EXPECT_EQ(again.integerValue("billingplan", 0), 3);
    EXPECT_TRUE(again.isIntegerNode("billingplan"));
    EXPECT_DOUBLE_EQ(again.realValue("lastfromdate").value_or(0), 1700000000.5);
    // A key of a type the programs never read survives unchanged.
    EXPECT_NE(written.find("<key>custom</key>"), std::string::npos);
    EXPECT_NE(written.find("<string>a</string>"), std::string::npos);
    // Four keys from the start plus callquota. The changed messagetype must replace its old entry
    // and not add a second one.
    EXPECT_EQ(keysOf(path()).size(), 5u);
}

TEST_F(SettingsFileTest, SaveReplacesTheFileInsteadOfRewritingIt) {
    device.writeSettings({{"badgetype", "<integer>1</integer>"}});
    const std::string before = bytesOf(path());
    const std::filesystem::path oldLink = path().parent_path() / "old-link";
    // The second name keeps the old file's data reachable. Writing in place would change what both
    // names show, while renaming a new file over the path leaves this one with the old bytes.
    std::filesystem::create_hard_link(path(), oldLink);

    SettingsFile settings = reload();
    settings.setInteger("badgetype", 2);
    ASSERT_TRUE(settings.save());

    // A reader that had the old file open still sees all of the old file.
    EXPECT_EQ(bytesOf(oldLink), before);
    EXPECT_EQ(reload().integerValue("badgetype", 0), 2);
    // One link means the path now names a new file that it does not share with old-link.
    EXPECT_EQ(std::filesystem::hard_link_count(path()), 1u);
    // Must go before the listing below, which expects the settings file alone.
    std::filesystem::remove(oldLink);
    // No temporary file is left in the data folder.
    EXPECT_EQ(filesIn(path().parent_path()), std::vector<std::filesystem::path>{path().filename()});
}

TEST_F(SettingsFileTest, ChangesAreVisibleBeforeSave) {
    device.writeSettings({{"cyclemode", "<string>Y</string>"}});
    SettingsFile settings = reload();
    // One change of each kind: text, integer, real and removal. The accessors must see them
    // through the queue although the file still has its old contents.
    settings.setText("cycleday", "12");
    settings.setInteger("badgetype", 5);
    settings.setReal("lastfromdate", 99.5);
    settings.remove("cyclemode");
    EXPECT_TRUE(settings.hasChanges());
    EXPECT_EQ(settings.int32Value("cycleday", 0), 12);
    EXPECT_EQ(settings.integerValue("badgetype", 0), 5);
    EXPECT_DOUBLE_EQ(settings.realValue("lastfromdate").value_or(0), 99.5);
    EXPECT_FALSE(settings.contains("cyclemode"));
    // Not on disk yet.
    EXPECT_TRUE(reload().contains("cyclemode"));
    EXPECT_FALSE(reload().contains("cycleday"));
}

TEST_F(SettingsFileTest, RemoveDeletesTheKeyFromTheFile) {
    device.writeSettings({{"lastrecordnumber", "<string>+6591234567</string>"},
                          {"lastfromdate", "<real>10.5</real>"},
                          {"billingplan", "<integer>2</integer>"}});
    SettingsFile settings = reload();
    settings.remove("lastrecordnumber");
    settings.remove("lastfromdate");
    // Removing a key that was never there must neither make save() fail nor disturb the other
    // removals.
    settings.remove("neverthere");
    ASSERT_TRUE(settings.save());
    // A successful save empties the queue, so a later one does not apply the same changes again.
    EXPECT_FALSE(settings.hasChanges());
    EXPECT_EQ(keysOf(path()), std::vector<std::string>{"billingplan"});
}

TEST_F(SettingsFileTest, LastChangeOfAKeyWins) {
    device.writeSettings({{"cyclemode", "<string>Y</string>"}});
    SettingsFile settings = reload();
    // Three orders are tried: a second set also replaces the element type, a set after a removal
    // brings the key back, and a removal after a set leaves nothing, even for a key the file never
    // had.
    settings.setInteger("badgetype", 1);
    settings.setText("badgetype", "4");
    settings.remove("cyclemode");
    settings.setText("cyclemode", "Y");
    settings.setText("nearestmin", "YES");
    settings.remove("nearestmin");
    ASSERT_TRUE(settings.save());
    SettingsFile again = reload();
    EXPECT_EQ(again.textValue("badgetype"), "4");
    EXPECT_FALSE(again.isIntegerNode("badgetype"));
    EXPECT_EQ(again.textValue("cyclemode"), "Y");
    EXPECT_FALSE(again.contains("nearestmin"));
}

TEST_F(SettingsFileTest, TwoWritersKeepEachOthersChanges) {
    device.writeSettings({{"lastsyncrdate", "<integer>100</integer>"},
                          {"lastsyncsdate", "<integer>200</integer>"},
                          {"badgetype", "<integer>0</integer>"},
                          {"lastrecordnumber", "<string>555</string>"}});
    // Both objects load the same state before either saves, so each holds old values for the keys
    // the other is about to change.
    SettingsFile daemon = reload();
    SettingsFile app = reload();

    daemon.setInteger("lastsyncrdate", 301);
    daemon.setInteger("lastsyncsdate", 401);
    app.setInteger("badgetype", 5);
    app.remove("lastrecordnumber");

    ASSERT_TRUE(daemon.save());
    // Has to merge into the file the daemon just wrote. Writing out the copy loaded earlier would
    // set lastsyncrdate back from 301 to 100.
    ASSERT_TRUE(app.save());

    SettingsFile result = reload();
    EXPECT_EQ(result.integerValue("lastsyncrdate", 0), 301);
    EXPECT_EQ(result.integerValue("lastsyncsdate", 0), 401);
    EXPECT_EQ(result.integerValue("badgetype", 0), 5);
    EXPECT_FALSE(result.contains("lastrecordnumber"));

    // After its save a writer sees the other's changes and still applies only
    // its own new ones.
    EXPECT_EQ(app.integerValue("lastsyncrdate", 0), 301);
    // The app saved badgetype as 5 before. If its queue still held that change, its next save
    // would turn this 6 back into 5.
    daemon.setInteger("badgetype", 6);
    ASSERT_TRUE(daemon.save());
    app.setText("nearestmin", "NO");
    ASSERT_TRUE(app.save());
    SettingsFile last = reload();
    EXPECT_EQ(last.integerValue("badgetype", 0), 6);
    EXPECT_EQ(last.textValue("nearestmin"), "NO");
    EXPECT_EQ(last.integerValue("lastsyncsdate", 0), 401);
}

TEST_F(SettingsFileTest, SaveRefusesAFileDeletedSinceLoad) {
    device.writeSettings({{"badgetype", "<integer>1</integer>"}});
    SettingsFile settings = reload();
    ASSERT_TRUE(settings.readable());
    // The object stays readable in memory, so the refusal shows that save() looks at the disk
    // again and does not rely on what it loaded.
    std::filesystem::remove(path());

    settings.setInteger("badgetype", 4);
    EXPECT_FALSE(settings.save());
    EXPECT_FALSE(std::filesystem::exists(path()));
    EXPECT_TRUE(filesIn(path().parent_path()).empty());
}

TEST_F(SettingsFileTest, SaveRefusesAFileDamagedSinceLoad) {
    device.writeSettings({{"badgetype", "<integer>1</integer>"}});
    SettingsFile settings = reload();
    ASSERT_TRUE(settings.readable());
    const std::string garbage = "<?xml version=\"1.0\"?><plist><dict><key>bad";
    device.writeFile(path(), garbage);

    settings.setInteger("badgetype", 4);
    EXPECT_FALSE(settings.save());
    // The damaged bytes stay exactly as they are; the good copy loaded earlier is not used to
    // overwrite them.
    EXPECT_EQ(bytesOf(path()), garbage);
    EXPECT_EQ(filesIn(path().parent_path()), std::vector<std::filesystem::path>{path().filename()});
}

TEST_F(SettingsFileTest, IntegersRoundTripWithTheirSign) {
    // An empty dictionary is still a readable file. Without it save() would refuse and nothing
    // could be stored.
    device.writeSettings({});
    // Values on both sides of the 32-bit limits. Cut to 32 bits, 4294967296 would become 0 and
    // -2147483649 would become 2147483647, so a narrowing step anywhere on the way shows up.
    const std::int64_t values[] = {-1, -5,         -2147483648LL, -2147483649LL,
                                   0,  2147483647, 4294967296LL,  kInt64Min + 1};
    SettingsFile settings = reload();
    for (size_t i = 0; i < std::size(values); ++i) {
        settings.setInteger("n" + std::to_string(i), values[i]);
    }
    ASSERT_TRUE(settings.save());
    SettingsFile again = reload();
    for (size_t i = 0; i < std::size(values); ++i) {
        // Adds the value to failure messages, since the checks share their lines across all turns
        // of the loop.
        SCOPED_TRACE(values[i]);
        const std::string key = "n" + std::to_string(i);
        EXPECT_TRUE(again.isIntegerNode(key));
        EXPECT_EQ(again.integerValue(key), values[i]);
        EXPECT_EQ(again.textValue(key), std::to_string(values[i]));
    }
    // Key n1 holds the second value, -5. The raw search after it checks that the file has the
    // signed number, not its unsigned 64-bit form.
    EXPECT_EQ(again.int32Value("n1", 0), -5);
    EXPECT_NE(bytesOf(path()).find("<integer>-5</integer>"), std::string::npos);
}

TEST_F(SettingsFileTest, TextsAndRealsRoundTrip) {
    device.writeSettings({});
    SettingsFile settings = reload();
    // The characters <, > and & have meaning in XML, so they must be escaped on writing and
    // restored on reading.
    settings.setText("epersonNA0", "+65 <9123> & \"4567\"*");
    settings.setText("empty", "");
    settings.setReal("lastfromdate", 1712345678.875);
    ASSERT_TRUE(settings.save());
    SettingsFile again = reload();
    EXPECT_EQ(again.textValue("epersonNA0"), "+65 <9123> & \"4567\"*");
    // An empty text is a value of its own and must not come back as nullopt.
    EXPECT_EQ(again.textValue("empty"), "");
    EXPECT_FALSE(again.isIntegerNode("lastfromdate"));
    // The fraction .875 is exact in binary, so a difference here would come from the way the
    // number is written or read.
    EXPECT_DOUBLE_EQ(again.realValue("lastfromdate").value_or(0), 1712345678.875);
    EXPECT_EQ(again.textValue("lastfromdate"), std::nullopt);
}

}  // namespace

}  // namespace tollmeter::test

namespace tollmeter::test {

// A writer killed between writing its temporary and renaming it leaves the
// temporary behind; the next writer (holding the lock) removes it, and
// nothing else in the folder.
TEST_F(SettingsFileTest, SaveRemovesTemporariesOfWritersThatDied) {
    device.writeSettings({{"billingplan", "<integer>3</integer>"}});
    const std::filesystem::path folder = path().parent_path();
    const std::filesystem::path stale = folder / "properties.plist.tmp-Ab12Cd";
    // Shares the start "properties.plist." with the stale file but lacks "tmp-", so a cleanup that
    // matched too loosely would delete it.
    const std::filesystem::path other = folder / "properties.plist.backup";
    device.writeFile(stale, "half a plist");
    device.writeFile(other, "kept");

    SettingsFile settings = reload();
    settings.setInteger("callquota", 1);
    ASSERT_TRUE(settings.save());
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(other));
}

}  // namespace tollmeter::test
