// Property lists nested deeper than any real one are refused before libplist
// builds them (it recurses once per level and more when it frees, copies or
// writes a tree), in both forms; what libplist skips (comments, CDATA, the
// DOCTYPE, quoted attribute values) hides no level and invents none.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/BadgeStore.h"
#include "platform/DevicePaths.h"
#include "platform/PropertyList.h"
#include "platform/PropertyListDepth.h"
#include "platform/SystemVersion.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/support/NestedPropertyList.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

using Verdict = PropertyListDepth::Verdict;

// Most depths below are written relative to this limit, so they move with it. The binary cases
// also bound it: their object numbers and object count take one byte each, and the chain past the
// limit has kLimit + 2 objects.
constexpr std::size_t kLimit = PropertyListDepth::kMaxDepth;

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// The integer 7 at the bottom of a list that was read.
std::int64_t innermost(plist_t node) {
    // Goes down in a loop rather than by recursion, so the depth of the list costs the test no
    // stack. An integer right under "nested" needs no turn of the loop.
    node = plist_dict_get_item(node, "nested");
    while (node != nullptr && plist_get_node_type(node) == PLIST_ARRAY) {
        node = plist_array_get_item(node, 0);
    }
    // Stays 0 when the way down ends in null or in anything but an integer, so a tree cut short
    // cannot pass for the 7 the test expects.
    uint64_t value = 0;
    if (node != nullptr && plist_get_node_type(node) == PLIST_UINT) {
        plist_get_uint_val(node, &value);
    }
    return static_cast<std::int64_t>(value);
}

struct DepthCase {
    ListForm form;
    std::size_t depth;
};

class PropertyListDepthTest : public ::testing::TestWithParam<DepthCase> {};

// The same contents go through the measuring alone and through the reader that opens the file, so
// a limit kept by just one of them would show.
TEST_P(PropertyListDepthTest, AFileIsReadUpToTheLimitAndRefusedPastIt) {
    const DepthCase& c = GetParam();
    TestDevice device;
    const std::filesystem::path path = device.root() / "nested.plist";
    const std::string contents = nestedPropertyList(c.form, c.depth);
    device.writeFile(path, contents);

    // The limit itself is still allowed: kLimit levels fit, kLimit + 1 are too deep.
    const bool fits = c.depth <= kLimit;
    EXPECT_EQ(PropertyListDepth::measure(contents), fits ? Verdict::Fits : Verdict::TooDeep);
    const PlistNode root = PropertyList::readDictionary(path);
    // Has to end the test on a mismatch: with a null root where a list was due, the next step
    // would look for "nested" in nothing.
    ASSERT_EQ(root != nullptr, fits);
    if (fits) {
        // Reaching the 7 shows that the list was built down to its bottom; a root that is not null
        // vouches for the top alone.
        EXPECT_EQ(innermost(static_cast<plist_t>(root.get())), 7);
    }
}

// Both forms get the same eight depths: the two smallest, the last two that fit, the first two
// that do not, and two so far past the limit that building them would recurse tens of thousands of
// times.
INSTANTIATE_TEST_SUITE_P(
    Depths, PropertyListDepthTest,
    ::testing::Values(DepthCase{ListForm::Xml, 1}, DepthCase{ListForm::Xml, 2},
                      DepthCase{ListForm::Xml, kLimit - 1}, DepthCase{ListForm::Xml, kLimit},
                      DepthCase{ListForm::Xml, kLimit + 1}, DepthCase{ListForm::Xml, kLimit + 2},
                      DepthCase{ListForm::Xml, 30000}, DepthCase{ListForm::Xml, 200000},
                      DepthCase{ListForm::Binary, 1}, DepthCase{ListForm::Binary, 2},
                      DepthCase{ListForm::Binary, kLimit - 1}, DepthCase{ListForm::Binary, kLimit},
                      DepthCase{ListForm::Binary, kLimit + 1},
                      DepthCase{ListForm::Binary, kLimit + 2}, DepthCase{ListForm::Binary, 30000},
                      DepthCase{ListForm::Binary, 200000}),
    [](const ::testing::TestParamInfo<DepthCase>& param) {
        // GoogleTest needs a different name for each case, in letters, digits and underscores;
        // form and depth together give one.
        return std::string(listFormName(param.param.form)) + "Depth" +
               std::to_string(param.param.depth);
    });

// --- What the XML scan skips --------------------------------------------------

std::string plist(const std::string& body) {
    // The plist element counts as no level: the case at the limit puts kLimit dictionaries inside
    // it and still fits.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
           "\n</plist>\n";
}

// Ten levels more than allowed, so a scan that counted these tags where they are mere text would
// call a list that fits too deep.
const std::string kDeepOpen = repeated("<array>", kLimit + 10);
// Closes what kDeepOpen opens, tag for tag, which leaves depth as the one reason to refuse a list
// made of both.
const std::string kDeepClose = repeated("</array>", kLimit + 10);

struct XmlCase {
    const char* name;
    std::string text;
    Verdict verdict;
};

class PropertyListXmlScanTest : public ::testing::TestWithParam<XmlCase> {};

TEST_P(PropertyListXmlScanTest, CountsTheLevelsLibplistBuilds) {
    const XmlCase& c = GetParam();
    // This check tells too deep from damaged. The reader further down gives null for both, so its
    // result is compared with nothing more than whether the text fits.
    EXPECT_EQ(PropertyListDepth::measure(c.text), c.verdict);
    TestDevice device;
    const std::filesystem::path path = device.root() / "scan.plist";
    device.writeFile(path, c.text);
    // A list that fits is one libplist reads (these are all well formed).
    EXPECT_EQ(PropertyList::readFile(path) != nullptr, c.verdict == Verdict::Fits);
}

// The side-by-side case has 3001 containers but only two levels, so an empty element must give its
// level back at once, in the short form too. In a="&gt;" written with a bare bracket, the quoted
// one must not end the tag. The mismatched case has as many closing tags as opening ones and is
// damaged by their order alone, so counting is not enough.
INSTANTIATE_TEST_SUITE_P(
    Texts, PropertyListXmlScanTest,
    ::testing::Values(
        XmlCase{"LevelsInAComment",
                plist("<dict><!-- " + kDeepOpen + " --><key>a</key><integer>1</integer></dict>"),
                Verdict::Fits},
        XmlCase{"LevelsInCdata",
                plist("<dict><key>a</key><string><![CDATA[" + kDeepOpen + "]]></string></dict>"),
                Verdict::Fits},
        XmlCase{"LevelsAsEntities",
                plist("<dict><key>a</key><string>" + repeated("&lt;array&gt;", kLimit + 10) +
                      "</string></dict>"),
                Verdict::Fits},
        XmlCase{"EmptyElementsSideBySide",
                plist("<array>" + repeated("<array/><dict /><array></array>", 1000) + "</array>"),
                Verdict::Fits},
        XmlCase{"LevelsInAQuotedAttribute",
                plist("<dict note=\"" + kDeepOpen + "\"><key>a</key><true/></dict>"),
                Verdict::Fits},
        XmlCase{"LevelsInTheDoctypeSubset",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!-- " + kDeepOpen +
                    " --> ]>\n<plist version=\"1.0\"><dict/></plist>\n",
                Verdict::Fits},
        XmlCase{"LevelsInAProcessingInstruction",
                "<?xml version=\"1.0\"?><?note " + kDeepOpen +
                    " ?>\n<plist version=\"1.0\"><dict/></plist>\n",
                Verdict::Fits},
        XmlCase{
            "DictionariesAtTheLimit",
            plist(repeated("<dict><key>k</key>", kLimit) + "<true/>" + repeated("</dict>", kLimit)),
            Verdict::Fits},
        XmlCase{"DictionariesPastTheLimit",
                plist(repeated("<dict><key>k</key>", kLimit + 1) + "<true/>" +
                      repeated("</dict>", kLimit + 1)),
                Verdict::TooDeep},
        XmlCase{"LevelsAmongCommentsAndBlanks",
                plist(repeated("<array >\n<!-- x -->\t", kLimit + 1) + "<true/>" +
                      repeated("</array\n>", kLimit + 1)),
                Verdict::TooDeep},
        XmlCase{"LevelsWithAttributes",
                plist(repeated("<array a=\">\">", kLimit + 1) + repeated("</array>", kLimit + 1)),
                Verdict::TooDeep},
        XmlCase{"LevelsAfterAClosedComment", plist("<!-- <array> -->" + kDeepOpen + kDeepClose),
                Verdict::TooDeep},
        // Left open: libplist gives up at the end, then frees what it built.
        XmlCase{"LevelsNeverClosed", plist(kDeepOpen), Verdict::TooDeep},
        XmlCase{"AnUnclosedComment", plist("<dict/><!-- "), Verdict::Damaged},
        XmlCase{"AMismatchedClosingTag", plist("<array><dict></array></dict>"), Verdict::Damaged}),
    [](const ::testing::TestParamInfo<XmlCase>& param) { return std::string(param.param.name); });

// --- Binary references ------------------------------------------------------------

// A binary list of arrays: `refs[i]` are the references of object i, all
// one byte, object 0 the top one; an object without references is an empty
// array, and one given as -1 an integer.
std::string binaryOf(const std::vector<std::vector<int>>& refs) {
    // Offsets count from the start of the file, so the first object lies at 8, after these eight
    // bytes. For {{0}} the array is A1 00 at 8, the table starts at 10 and holds 00 08, and the
    // whole list is 10 + 2 + 32 = 44 bytes.
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::vector<int>& object : refs) {
        offsets.push_back(out.size());
        // A lone negative reference stands for the integer: 10 marks a one-byte integer and 07 is
        // its value.
        if (object.size() == 1 && object[0] < 0) {
            out += "\x10\x07";
            continue;
        }
        // Up to 14 references the count sits in the marker's low half, so {1, 1, 1, 2, 2} starts
        // with A5. From 15 on that half is F and the count follows as a two-byte integer: 100
        // references give AF 11 00 64.
        if (object.size() < 15) {
            out += static_cast<char>(0xA0 | object.size());
        } else {
            out += "\xAF\x11";
            out += static_cast<char>(object.size() >> 8);
            out += static_cast<char>(object.size() & 0xFF);
        }
        for (int ref : object) {
            out += static_cast<char>(ref);
        }
    }
    const std::size_t table = out.size();
    for (std::size_t offset : offsets) {
        // High byte first, as the format has all its numbers. Two bytes are enough only while the
        // objects end below 65536.
        out += static_cast<char>(offset >> 8);
        out += static_cast<char>(offset & 0xFF);
    }
    std::string trailer(32, '\0');
    // Bytes 6 and 7 give the widths used above: two bytes for an offset, one for a reference.
    // Changing how either is written means changing these as well.
    trailer[6] = 2;
    trailer[7] = 1;
    // Only the lowest byte of the count is filled in, so a case can have at most 255 objects. The
    // number of the top object stays zero, which makes object 0 the root.
    trailer[15] = static_cast<char>(refs.size());
    trailer[30] = static_cast<char>(table >> 8);
    trailer[31] = static_cast<char>(table & 0xFF);
    return out + trailer;
}

struct BinaryCase {
    const char* name;
    std::vector<std::vector<int>> refs;
    Verdict verdict;
};

class PropertyListBinaryWalkTest : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(PropertyListBinaryWalkTest, FollowsEveryReference) {
    const BinaryCase& c = GetParam();
    const std::string contents = binaryOf(c.refs);
    EXPECT_EQ(PropertyListDepth::measure(contents), c.verdict);
    TestDevice device;
    const std::filesystem::path path = device.root() / "walk.plist";
    device.writeFile(path, contents);
    EXPECT_EQ(PropertyList::readFile(path) != nullptr, c.verdict == Verdict::Fits);
}

// Arrays 0 .. n-1, each holding the next one `times` times; the last holds
// the integer.
std::vector<std::vector<int>> chain(int n, int times) {
    // chain(2, 1) gives {{1}, {2}, {-1}}: two levels of arrays and the integer, which is no level
    // itself. So n is the depth to compare with the limit.
    std::vector<std::vector<int>> refs;
    for (int i = 0; i < n; ++i) {
        refs.push_back(std::vector<int>(static_cast<std::size_t>(times), i + 1));
    }
    // Gets index n, the very number the last array refers to.
    refs.push_back({-1});
    return refs;
}

// Being referred to twice is no fault, as the shared leaf shows; only a way back to an array still
// being walked is. The list of arrays shared over and over has just 41 objects, so its size in the
// file says nothing about the size of the tree. The hundred integers also use the long form of the
// count.
INSTANTIATE_TEST_SUITE_P(
    Graphs, PropertyListBinaryWalkTest,
    ::testing::Values(
        BinaryCase{"ALeafSharedByManyArrays", {{1, 1, 1, 2, 2}, {-1}, {1, 1}}, Verdict::Fits},
        BinaryCase{"OneIntegerAHundredTimes", {std::vector<int>(100, 1), {-1}}, Verdict::Fits},
        BinaryCase{"ChainAtTheLimit", chain(static_cast<int>(kLimit), 1), Verdict::Fits},
        BinaryCase{"ChainPastTheLimit", chain(static_cast<int>(kLimit) + 1, 1), Verdict::TooDeep},
        // An array first reached near the top, and later again through the
        // long way down, which makes the list one level too deep.
        BinaryCase{"ASharedArrayMadeDeepThroughAnotherWay",
                   [] {
                       std::vector<std::vector<int>> refs = chain(static_cast<int>(kLimit) + 1, 1);
                       // Array 32 is met first at level 2, and the kLimit - 31 arrays from it
                       // downwards then end within the limit. Through array 1 it lies at level 33,
                       // and the same arrays end at kLimit + 1. A walk that skipped it as already
                       // seen would miss this.
                       refs[0] = {32, 1};
                       return refs;
                   }(),
                   Verdict::TooDeep},
        // Every level twice the one below: 2^40 arrays once copied.
        BinaryCase{"ArraysSharedOverAndOver", chain(40, 2), Verdict::TooLarge},
        BinaryCase{"AnArrayHoldingItself", {{0}}, Verdict::Damaged},
        BinaryCase{"ACycleOfTwo", {{1}, {0}}, Verdict::Damaged},
        BinaryCase{"AReferencePastTheObjects", {{5}}, Verdict::Damaged}),
    [](const ::testing::TestParamInfo<BinaryCase>& param) {
        return std::string(param.param.name);
    });

// libplist's own binary writing of a real settings file is read as it was.
TEST(PropertyListBinaryWalk, ReadsWhatLibplistWrites) {
    TestDevice device;
    device.writeOwnersChoices();
    const PlistNode settings = PropertyList::readDictionary(device.settingsPath());
    ASSERT_TRUE(settings);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(settings.get()), &bin, &length);
    ASSERT_NE(bin, nullptr);
    // Copied by length, since binary contents hold zero bytes, and before the buffer goes back to
    // libplist, which allocated it.
    const std::string contents(bin, length);
    plist_to_bin_free(bin);
    EXPECT_EQ(PropertyListDepth::measure(contents), Verdict::Fits);
    // Overwrites the file the first tree came from; that tree stays in memory to be compared with
    // the second.
    device.writeFile(device.settingsPath(), contents);
    const PlistNode again = PropertyList::readDictionary(device.settingsPath());
    ASSERT_TRUE(again);
    EXPECT_EQ(plist_dict_get_size(static_cast<plist_t>(again.get())),
              plist_dict_get_size(static_cast<plist_t>(settings.get())));
}

// --- Every reader ----------------------------------------------------------------

struct ReaderCase {
    const char* name;
    // A function, not a path, so that it is asked inside the test, once the TestDevice exists.
    std::function<std::filesystem::path()> file;
    // What the reader makes of a list it cannot read, after a list that it can.
    std::function<std::string()> read;
    // An entry for nestedPropertyList to put into the list, in which the reader finds something
    // other than its answer for an unreadable file.
    const char* readable;
    const char* unreadable;
};

class PropertyListReaderTest : public ::testing::TestWithParam<std::tuple<ReaderCase, ListForm>> {};

TEST_P(PropertyListReaderTest, ADeepListReadsAsADamagedFile) {
    const auto& [c, form] = GetParam();
    TestDevice device;
    // The shallow list comes first to prove that the reader does find the entry. Without it, a
    // reader that found nothing in any list would pass the check at the end.
    device.writeFile(c.file(), nestedPropertyList(ListForm::Xml, 3, c.readable));
    ASSERT_NE(c.read(), c.unreadable);
    // Carries the same entry as the shallow list. As it replaces that file, an answer remembered
    // from the first reading would fail the test too.
    const std::string contents = nestedPropertyList(form, 200000, c.readable);
    device.writeFile(c.file(), contents);
    EXPECT_EQ(c.read(), c.unreadable);
}

// Three readers times two forms make six tests. Each reader has its own way of having nothing: the
// fallback -1, an empty text, or no badge, which is spelled "none" here.
INSTANTIATE_TEST_SUITE_P(
    Readers, PropertyListReaderTest,
    ::testing::Combine(
        ::testing::Values(
            ReaderCase{"SettingsFile", [] { return DevicePaths::settingsFile(); },
                       [] {
                           return std::to_string(
                               SettingsFile::load().integerValue(SettingsKeys::kCallQuota, -1));
                       },
                       "<key>callquota</key><integer>71</integer>", "-1"},
            ReaderCase{"SystemVersion", [] { return DevicePaths::systemVersion(); },
                       [] { return SystemVersion::systemVersion(); },
                       "<key>ProductVersion</key><string>7.1</string>", ""},
            ReaderCase{
                "Badge", [] { return DevicePaths::badgeStore(); },
                [] { return BadgeStore::badge(BadgeStore::kBundleIdentifier).value_or("none"); },
                "<key>com.quillfen.voxtally</key><string>9</string>", "none"}),
        ::testing::Values(ListForm::Xml, ListForm::Binary)),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).name) + listFormName(std::get<1>(param.param));
    });

}  // namespace

}  // namespace tollmeter::test
