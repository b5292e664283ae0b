// Local times of the programs against the C library's, which reads the
// system's time zone database: every zone of it, at every change of its
// clocks from 2020 to 2030 and on fixed days between.

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/LocalDates.h"
#include "engine/LocalDay.h"
#include "engine/LocalWeekClock.h"
#include "platform/SystemTimeZone.h"
#include "tests/cli/CliTest.h"
#include "tests/support/TestName.h"

namespace tollmeter::test {

namespace {

// The years compared, from 00:00 UTC of the first day to 00:00 UTC of the
// day after the last: 2020 to 2030, and 2036 to 2039, where the zone files'
// own transitions end (2037) and their rule for the times after takes over.
struct Years {
    std::time_t first;
    std::time_t end;
};
constexpr Years kYears[] = {{1577836800, 1924992000}, {2082758400, 2208988800}};

// Every name of the database, zones and links, as tzdata.zi lists them.
std::vector<std::string> zoneNames() {
    std::ifstream in(SystemTimeZone::databaseFolder() / "tzdata.zi");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        std::string first;
        std::string second;
        words >> kind >> first >> second;
        if (kind == "Z") {
            names.push_back(first);
        } else if (kind == "L") {
            names.push_back(second);
        }
    }
    return names;
}

std::tm cLocal(std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

// The C library's changes of local time (offset or daylight saving time) in
// [years.first, years.end): a look every twelve hours, then the exact second.
std::vector<std::time_t> cTransitions(const Years& years) {
    std::vector<std::time_t> found;
    auto same = [](const std::tm& a, const std::tm& b) {
        return a.tm_gmtoff == b.tm_gmtoff && a.tm_isdst == b.tm_isdst;
    };
    constexpr std::time_t kStep = 12 * 3600;
    std::tm before = cLocal(years.first);
    for (std::time_t t = years.first + kStep; t < years.end; t += kStep) {
        const std::tm now = cLocal(t);
        if (!same(before, now)) {
            std::time_t low = t - kStep;  // as before
            std::time_t high = t;         // changed
            while (high - low > 1) {
                const std::time_t middle = low + (high - low) / 2;
                (same(before, cLocal(middle)) ? low : high) = middle;
            }
            found.push_back(high);
        }
        before = now;
    }
    return found;
}

std::string cIsoTime(const std::tm& local) {
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return std::string(text) + zone;
}

// Whether the C library's stretch of local time that holds `t` is daylight
// saving time as ICU counts it. ICU has no negative saving: a stretch of
// daylight saving time below the standard time next to it (Europe/Dublin's
// winter) is standard time there, and a standard time between such
// stretches the one with the saving.
bool dstAsIcuCountsIt(std::time_t t, const std::vector<std::time_t>& transitions) {
    const std::tm here = cLocal(t);
    std::vector<std::tm> next;
    const auto after = std::upper_bound(transitions.begin(), transitions.end(), t);
    if (after != transitions.begin()) {
        next.push_back(cLocal(*(after - 1) - 1));
    }
    if (after != transitions.end()) {
        next.push_back(cLocal(*after));
    }
    auto lowerDst = [&](const std::tm& other) {
        return other.tm_isdst > 0 && other.tm_gmtoff < here.tm_gmtoff;
    };
    auto higherStandard = [&](const std::tm& other) {
        return other.tm_isdst == 0 && other.tm_gmtoff > here.tm_gmtoff;
    };
    if (here.tm_isdst > 0) {
        return std::none_of(next.begin(), next.end(), higherStandard);
    }
    return !next.empty() && std::all_of(next.begin(), next.end(), lowerDst);
}

bool sameDate(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// What the programs make of `t` in the process's zone, against the C
// library: a line for each difference.
class Comparison {
public:
    void check(const std::string& zone, std::time_t t,
               const std::vector<std::time_t>& transitions) {
        const std::tm local = cLocal(t);
        auto differs = [&](const std::string& what, const std::string& ours,
                           const std::string& theirs) {
            if (ours != theirs) {
                m_differences.push_back(zone + " at " + std::to_string(t) + ": " + what + " " +
                                        ours + ", the C library " + theirs);
            }
        };
        differs("time", m_dates.isoTime(t), cIsoTime(local));

        const WeekPosition position = m_clock.positionOf(t);
        const WeekPosition expected{(local.tm_wday + 6) % 7, local.tm_hour, local.tm_min};
        auto text = [](const WeekPosition& p) {
            return std::to_string(p.day) + " " + std::to_string(p.hour) + ":" +
                   std::to_string(p.min);
        };
        differs("week position", text(position), text(expected));

        const std::optional<LocalDay::Date> date = m_days.dateOf(t);
        char cDate[16];
        std::strftime(cDate, sizeof cDate, "%Y-%m-%d", &local);
        char ourDate[16] = "none";
        if (date) {
            std::snprintf(ourDate, sizeof ourDate, "%04d-%02d-%02d", date->year, date->month,
                          date->day);
        }
        differs("date", ourDate, cDate);

        // The day's first instant is in the day, the second before it not.
        const std::optional<TimePoint> start = m_days.startOf(t);
        const bool startHolds = start && *start <= t && sameDate(cLocal(*start), local) &&
                                !sameDate(cLocal(*start - 1), local);
        differs("start of the day", start ? cIsoTime(cLocal(*start)) : "none",
                startHolds ? cIsoTime(cLocal(*start)) : "not the first instant of the day");

        std::int32_t raw = 0;
        std::int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        m_zone->getOffset(static_cast<UDate>(t) * 1000.0, false, raw, dst, status);
        differs("daylight saving time", dst != 0 ? "yes" : "no",
                dstAsIcuCountsIt(t, transitions) ? "yes" : "no");
    }

    const std::vector<std::string>& differences() const { return m_differences; }

private:
    std::unique_ptr<icu::TimeZone> m_zone{icu::TimeZone::createDefault()};
    cli::LocalDates m_dates;
    LocalWeekClock m_clock;
    LocalDay m_days;
    std::vector<std::string> m_differences;
};

}  // namespace

TEST(ZoneRules, LocalTimesAreTheCLibrarysInEveryZoneOfTheSystem) {
    const std::vector<std::string> zones = zoneNames();
    ASSERT_FALSE(zones.empty()) << "no zones in " << SystemTimeZone::databaseFolder();
    std::vector<std::string> differences;
    std::size_t instants = 0;
    for (const std::string& zone : zones) {
        // As a program starts: TZ names the zone.
        ScopedEnvironment environment({{"TZ", zone}});
        ::tzset();
        SystemTimeZone::applyToProcess();
        Comparison comparison;
        for (const Years& years : kYears) {
            const std::vector<std::time_t> transitions = cTransitions(years);
            std::vector<std::time_t> instantsOfZone;
            for (const std::time_t t : transitions) {
                instantsOfZone.insert(instantsOfZone.end(), {t - 1, t, t + 1});
            }
            // The 1st and the 15th of every month, at noon UTC.
            for (std::time_t t = years.first + 12 * 3600; t < years.end; t += 86400) {
                std::tm utc{};
                ::gmtime_r(&t, &utc);
                if (utc.tm_mday == 1 || utc.tm_mday == 15) {
                    instantsOfZone.push_back(t);
                }
            }
            for (const std::time_t t : instantsOfZone) {
                comparison.check(zone, t, transitions);
            }
            instants += instantsOfZone.size();
        }
        differences.insert(differences.end(), comparison.differences().begin(),
                           comparison.differences().end());
    }
    ::tzset();
    SystemTimeZone::applyToProcess();
    std::string shown;
    for (std::size_t i = 0; i < differences.size() && i < 40; ++i) {
        shown += differences[i] + "\n";
    }
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences in " << instants
                                     << " instants of " << zones.size() << " zones, the first:\n"
                                     << shown;
}

}  // namespace tollmeter::test

namespace tollmeter::test {

// --- The programs ----------------------------------------------------------------------------

struct ProgramCase {
    const char* zone;
    std::int64_t call;  // UTC
    const char* date;   // the local day of the call
    const char* listed;
    const char* exported;
};

class ZoneRulesProgramTest : public ::testing::TestWithParam<ProgramCase> {};

// Zones whose clocks changed after the rules ICU was built with: the call's
// local time in the tool's list and in its CSV is the system's.
TEST_P(ZoneRulesProgramTest, TheToolWritesTheSystemsLocalTime) {
    const ProgramCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    ScopedEnvironment environment(
        ScopedEnvironment::locale({{"LC_ALL", "en_US.UTF-8"}, {"TZ", std::string(c.zone)}}));
    TestDevice device;
    device.seed();
    device.addStoredCall("5550002", c.call, 60, kIn);
    const Outcome listed = runProcess({"calls", "--from", c.date, "--to", c.date});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out.substr(0, listed.out.find(' ')), c.listed) << listed.out;
    const Outcome exported = runProcess({"calls", "--from", c.date, "--to", c.date, "--csv"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, std::string("Name,Number,Date,Duration,Type\n5550002,5550002,") +
                                c.exported + ",60,INCOMING\n");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneRulesProgramTest,
    ::testing::Values(
        // 1 July 2027, 12:00 UTC: Mexico keeps standard time all year since 2022.
        ProgramCase{"America/Mexico_City", 1814443200, "2027-07-01", "2027-07-01T06:00:00-06:00",
                    "01 Jul 2027 06:00:00 AM"},
        // 1 July 2026, 12:00 UTC: Egypt has summer time again since 2023,
        // Paraguay keeps −03 all year since 2024, Greenland's standard time
        // is −02 since 2023, with summer time from 2024.
        ProgramCase{"Africa/Cairo", 1782907200, "2026-07-01", "2026-07-01T15:00:00+03:00",
                    "01 Jul 2026 15:00:00 PM"},
        ProgramCase{"America/Asuncion", 1782907200, "2026-07-01", "2026-07-01T09:00:00-03:00",
                    "01 Jul 2026 09:00:00 AM"},
        ProgramCase{"America/Nuuk", 1782907200, "2026-07-01", "2026-07-01T11:00:00-01:00",
                    "01 Jul 2026 11:00:00 AM"}),
    [](const ::testing::TestParamInfo<ProgramCase>& param) {
        return testNameOf(param.param.zone);
    });

struct FallbackCase {
    const char* name;
    const char* zone;
    // The zone's file in a database of the test's own (TZDIR), or none.
    std::optional<std::string> file;
    const char* listed;
    const char* logged;  // after the zone's name; DB stands for the database's folder
};

class ZoneRulesFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

// A zone the system has no usable rules of: the tool runs on, in the
// fallback's local time, and says so once on standard error.
TEST_P(ZoneRulesFallbackTest, TheToolRunsOnTheFallbackAndSaysSo) {
    const FallbackCase& c = GetParam();
    TestDevice device;
    const std::filesystem::path database = device.root() / "zoneinfo";
    std::filesystem::create_directories(database);
    if (c.file) {
        device.writeFile(database / c.zone, *c.file);
    }
    ScopedEnvironment environment(ScopedEnvironment::locale(
        {{"LC_ALL", "en_US.UTF-8"}, {"TZ", std::string(c.zone)}, {"TZDIR", database.string()}}));
    device.seed();
    device.addStoredCall("5550002", 1782907200, 60, kIn);  // 1 July 2026, 12:00 UTC
    const Outcome listed = runProcess({"calls", "--from", "2026-06-30", "--to", "2026-07-02"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.substr(0, listed.out.find(' ')), c.listed) << listed.out;
    std::string logged = c.logged;
    logged.replace(logged.find("DB"), 2, database.string());
    EXPECT_EQ(listed.err, std::string("tollmeter-cli: time zone ") + c.zone + ": " + logged + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneRulesFallbackTest,
    ::testing::Values(
        FallbackCase{"Unknown", "Nowhere/Atlantis", std::nullopt, "2026-07-01T12:00:00+00:00",
                     "no such zone in DB; local times are in UTC"},
        FallbackCase{"Damaged", "Europe/Berlin", std::string("TZif2 and nothing more"),
                     "2026-07-01T14:00:00+02:00",
                     "DB/Europe/Berlin: damaged zone file: cut short; local times follow ICU's own "
                     "rules for it"}),
    [](const ::testing::TestParamInfo<FallbackCase>& param) { return param.param.name; });

}  // namespace tollmeter::test
