#include <gtest/gtest.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemTimeZone.h"
#include "platform/TzifFile.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestName.h"

namespace tollmeter::test {

namespace {

// 15 January and 15 July 2026, 12:00 UTC.
constexpr std::int64_t kWinter = 1768478400;
constexpr std::int64_t kSummer = 1784116800;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int32_t offsetAt(const icu::TimeZone& zone, std::int64_t t) {
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(static_cast<UDate>(t) * 1000.0, false, raw, dst, status);
    return (raw + dst) / 1000;
}

std::string formatted(const icu::TimeZone& zone, std::int64_t t, const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern), icu::Locale("en_US"), status);
    format.setTimeZone(zone);
    icu::UnicodeString text;
    format.format(static_cast<UDate>(t) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A zone database of its own for a test: TZDIR names a folder of the test.
class ZoneFolder {
public:
    ZoneFolder() : m_environment({{"TZDIR", m_device.root().string() + "/zoneinfo"}}) {}
    std::filesystem::path folder() const { return m_device.root() / "zoneinfo"; }
    void write(const std::string& name, const std::string& bytes) {
        m_device.writeFile(folder() / name, bytes);
    }

private:
    TestDevice m_device{"7.0", false};
    ScopedEnvironment m_environment;
};

}  // namespace

// --- What the zone says --------------------------------------------------------------------

struct NameCase {
    const char* zone;
    std::int64_t at;
    const char* name;    // "zzzz"
    const char* offset;  // "xxx"
};

class SystemZoneNameTest : public ::testing::TestWithParam<NameCase> {};

// ICU's names of a zone depend on whether it is on daylight saving time,
// which the system's rules decide: Mexico has none since 2022, Egypt has it
// again since 2023. Each zone's raw offset and saving are split as ICU's
// names expect them.
TEST_P(SystemZoneNameTest, TheNameAndOffsetFollowTheSystemsRules) {
    const NameCase& c = GetParam();
    const std::unique_ptr<icu::TimeZone> zone = SystemTimeZone::forId(c.zone);
    EXPECT_EQ(formatted(*zone, c.at, "zzzz"), c.name);
    EXPECT_EQ(formatted(*zone, c.at, "xxx"), c.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, SystemZoneNameTest,
    ::testing::Values(NameCase{"America/New_York", kWinter, "Eastern Standard Time", "-05:00"},
                      NameCase{"America/New_York", kSummer, "Eastern Daylight Time", "-04:00"},
                      NameCase{"America/Mexico_City", kSummer, "Central Standard Time", "-06:00"},
                      NameCase{"Africa/Cairo", kSummer, "Eastern European Summer Time", "+03:00"},
                      NameCase{"Africa/Cairo", kWinter, "Eastern European Standard Time", "+02:00"},
                      NameCase{"Europe/London", kSummer, "British Summer Time", "+01:00"},
                      // The system has Irish winter time as a negative saving.
                      NameCase{"Europe/Dublin", kWinter, "Greenwich Mean Time", "+00:00"},
                      NameCase{"Europe/Dublin", kSummer, "Irish Standard Time", "+01:00"}),
    [](const ::testing::TestParamInfo<NameCase>& param) {
        return testNameOf(param.param.zone) + (param.param.at == kSummer ? "_July" : "_January");
    });

// --- The choice of the zone ---------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    std::optional<std::string> tz;
    // Zone files of the test's own database (TZDIR), by name.
    std::vector<std::pair<std::string, std::string>> files;
    std::int32_t winter;  // seconds east of UTC
    std::int32_t summer;
    const char* logged;  // in the line on standard error, or "" for none
};

class SystemZoneChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// TZ as the C library reads it; a zone without usable rules of the system
// falls back, and says so, and no zone file makes a program fail.
TEST_P(SystemZoneChoiceTest, TheProcesssZoneIsTheCLibrarysOrAFallbackThatIsLogged) {
    const ChoiceCase& c = GetParam();
    ZoneFolder database;
    for (const auto& [name, bytes] : c.files) {
        database.write(name, bytes);
    }
    ScopedEnvironment environment({{"TZ", c.tz}});
    ::testing::internal::CaptureStderr();
    const std::unique_ptr<icu::TimeZone> zone = SystemTimeZone::forHost();
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(offsetAt(*zone, kWinter), c.winter);
    EXPECT_EQ(offsetAt(*zone, kSummer), c.summer);
    if (*c.logged == '\0') {
        EXPECT_EQ(log, "");
    } else {
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

namespace {

const std::string kBerlin = readFile("/usr/share/zoneinfo/Europe/Berlin");
const std::string kTokyo = readFile("/usr/share/zoneinfo/Asia/Tokyo");
// The header of a zone file (version 2) that announces `transitions`
// transitions of one type.
std::string headerOf(std::uint32_t transitions) {
    std::string bytes = "TZif2" + std::string(15, '\0');
    for (const std::uint32_t count : {0u, 0u, 0u, transitions, 1u, 4u}) {
        for (const int shift : {24, 16, 8, 0}) {
            bytes += static_cast<char>((count >> shift) & 0xff);
        }
    }
    return bytes;
}

const char* const kOwnRules = "; local times follow ICU's own rules for it";
const char* const kUtc = "; local times are in UTC";

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Zones, SystemZoneChoiceTest,
    ::testing::Values(
        ChoiceCase{"AZoneFile", "Europe/Berlin", {{"Europe/Berlin", kBerlin}}, 3600, 7200, ""},
        ChoiceCase{"WithAColon", ":Europe/Berlin", {{"Europe/Berlin", kBerlin}}, 3600, 7200, ""},
        // The rules are the file's, whatever the zone's name says.
        ChoiceCase{"TheFilesRules", "Europe/Berlin", {{"Europe/Berlin", kTokyo}}, 32400, 32400, ""},
        ChoiceCase{"APath", "/usr/share/zoneinfo/Asia/Tokyo", {}, 32400, 32400, ""},
        ChoiceCase{"APosixRule", "CET-1CEST,M3.5.0,M10.5.0/3", {}, 3600, 7200, ""},
        ChoiceCase{"APosixRuleWithoutDst", "<+0545>-5:45", {}, 20700, 20700, ""},
        ChoiceCase{"EmptyIsUtc", "", {}, 0, 0, ""},
        ChoiceCase{"NoFileIcuKnows", "Europe/Berlin", {}, 3600, 7200, kOwnRules},
        ChoiceCase{"ADamagedFile",
                   "Europe/Berlin",
                   {{"Europe/Berlin", kBerlin.substr(0, kBerlin.size() / 2)}},
                   3600,
                   7200,
                   "damaged zone file"},
        ChoiceCase{
            "NotAZoneFile", "Europe/Berlin", {{"Europe/Berlin", "hello"}}, 3600, 7200, kOwnRules},
        ChoiceCase{"ADamagedFooter",
                   "Europe/Berlin",
                   {{"Europe/Berlin", kBerlin.substr(0, kBerlin.rfind('\n', kBerlin.size() - 2)) +
                                          "\nCET-1CEST,M13.5.0\n"}},
                   3600,
                   7200,
                   "cannot be read: CET-1CEST,M13.5.0"},
        // Far more transitions than any zone: refused before they are read.
        ChoiceCase{"MoreTransitionsThanAnyZone",
                   "Europe/Berlin",
                   {{"Europe/Berlin", headerOf(1'000'000)}},
                   3600,
                   7200,
                   "more than any zone has"},
        ChoiceCase{"UnknownToBoth", "Nowhere/Atlantis", {}, 0, 0, kUtc},
        ChoiceCase{"NotAName", "../Europe/Berlin", {}, 0, 0, kUtc},
        // A day of the year that moves with 29 February has no ICU rule.
        ChoiceCase{"AnUnusableRule", "XST-3XDT,100,200", {}, 0, 0, kUtc}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param) { return param.param.name; });

// Every shortening of a zone file, and every byte of it changed, is read as
// a damaged file or as a zone, never beyond its end.
TEST(TzifFileTest, ADamagedFileIsRefusedOrReadNeverOverrun) {
    for (std::size_t size = 0; size < kBerlin.size(); ++size) {
        std::string error;
        EXPECT_FALSE(TzifFile::parse(kBerlin.substr(0, size), error)) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
    std::string error;
    ASSERT_TRUE(TzifFile::parse(kBerlin, error)) << error;
    for (std::size_t at = 0; at < kBerlin.size(); ++at) {
        std::string changed = kBerlin;
        changed[at] = static_cast<char>(changed[at] ^ 0xa5);
        if (const std::optional<TzifFile> file = TzifFile::parse(changed, error)) {
            // What it says can still be made a zone or refused, no more.
            SystemTimeZone::fromFile(*file, "Europe/Berlin", error);
        }
    }
}

}  // namespace tollmeter::test
