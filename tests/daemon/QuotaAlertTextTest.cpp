// The texts of the quota alerts: the last day of the billing cycle as the
// device writes a short date, and the figures in the device's language.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "daemon/QuotaAlert.h"
#include "settings/BillingCycle.h"
#include "tests/support/ScopedCatalogue.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

struct LastDayCase {
    const char* name;
    const char* locale;
    const char* zone;
    std::int32_t day;
    // A moment inside the cycle, local time.
    int year, month, date;
    const char* expected;
};

const LastDayCase kLastDayCases[] = {
    {"AcrossTheYear", "en_GB.UTF-8", "Asia/Singapore", 23, 2027, 1, 3, "22 Jan"},
    {"German", "de_DE.UTF-8", "Asia/Singapore", 23, 2027, 1, 3, "22. Jan."},
    {"American", "en_US.UTF-8", "Asia/Singapore", 23, 2027, 1, 3, "Jan 22"},
    {"FirstOfTheMonth", "en_GB.UTF-8", "Europe/Berlin", 1, 2027, 1, 15, "31 Jan"},
    // The 31st of a short month is the first days of the next: the cycle
    // from 31 January ends on 2 March, the one from "31 February" (3 March)
    // on 30 March.
    {"DayPastAShortMonth", "en_GB.UTF-8", "Europe/Berlin", 31, 2027, 2, 15, "2 Mar"},
    {"CycleFromThePastShortMonth", "en_GB.UTF-8", "Europe/Berlin", 31, 2027, 3, 10, "30 Mar"},
    {"LeapYear", "en_GB.UTF-8", "Europe/Berlin", 30, 2028, 2, 10, "29 Feb"},
    // Summer time begins and ends inside these cycles.
    {"SummerTimeBegins", "en_GB.UTF-8", "Europe/Berlin", 28, 2027, 4, 2, "27 Apr"},
    {"SummerTimeEnds", "en_GB.UTF-8", "Europe/Berlin", 31, 2027, 11, 5, "30 Nov"},
};

void PrintTo(const LastDayCase& lastDayCase, std::ostream* out) {
    *out << lastDayCase.name;
}

}  // namespace

class QuotaAlertLastDay : public ::testing::TestWithParam<LastDayCase> {};

TEST_P(QuotaAlertLastDay, IsTheDayBeforeTheNextCycle) {
    const LastDayCase& c = GetParam();
    ScopedEnvironment locale(ScopedEnvironment::locale({{"LANG", c.locale}}));
    ScopedTimeZone zone(c.zone);
    const TimePoint start =
        BillingCycle::cycleStart(c.day, localTime(c.year, c.month, c.date, 12, 0, 0));
    EXPECT_EQ(tollwatch::QuotaAlert::lastDayText(c.day, start), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cycles, QuotaAlertLastDay, ::testing::ValuesIn(kLastDayCases),
                         [](const ::testing::TestParamInfo<LastDayCase>& param) {
                             return param.param.name;
                         });

struct TextCase {
    const char* name;
    const char* language;  // of the catalogue: "en" needs none
    std::int32_t percent;
    std::int64_t used;
    std::int32_t quota;
    std::optional<std::string> until;
    const char* summary;
    const char* body;
};

const TextCase kTextCases[] = {
    {"EightyPercent", "en", 80, 240, 300, "22 Jan", "80 % of the call quota used",
     "240 of 300 minutes used; 60 left until 22 Jan"},
    // Past the quota nothing is left, never less.
    {"PastTheQuota", "en", 100, 312, 300, "22 Jan", "Call quota used up",
     "312 of 300 minutes used; 0 left until 22 Jan"},
    // A fixed start date counts on without an end.
    {"FixedStartDate", "en", 80, 8, 10, std::nullopt, "80 % of the call quota used",
     "8 of 10 minutes used; 2 left"},
    {"GermanEightyPercent", "de", 80, 240, 300, "22. Jan.",
     "80 % des Minutenkontingents verbraucht",
     "240 von 300 Minuten verbraucht; 60 übrig bis 22. Jan."},
    {"GermanUsedUp", "de", 100, 300, 300, std::nullopt, "Minutenkontingent aufgebraucht",
     "300 von 300 Minuten verbraucht; 0 übrig"},
};

void PrintTo(const TextCase& textCase, std::ostream* out) {
    *out << textCase.name;
}

class QuotaAlertText : public ::testing::TestWithParam<TextCase> {};

TEST_P(QuotaAlertText, TellsTheFigures) {
    const TextCase& c = GetParam();
    if (std::string(c.language) != "en" && !ScopedCatalogue::built(c.language)) {
        GTEST_SKIP() << "the catalogue of " << c.language << " is not built";
    }
    ScopedCatalogue catalogue(ScopedEnvironment::Entries{{"LANGUAGE", c.language}});
    EXPECT_EQ(tollwatch::QuotaAlert::summary(c.percent), c.summary);
    EXPECT_EQ(tollwatch::QuotaAlert::body(c.used, c.quota, c.until), c.body);
}

INSTANTIATE_TEST_SUITE_P(Texts, QuotaAlertText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& param) {
                             return param.param.name;
                         });

}  // namespace tollmeter::test
