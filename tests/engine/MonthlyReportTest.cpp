// The report's month rows: grouped by the month text of each record's date,
// billed call by call, with 64-bit figures that stop at the largest value.

#include <gtest/gtest.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "engine/CallRecord.h"
#include "engine/MonthlyReport.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Checks MonthlyReport::build in two ways: short record lists whose figures are written out by
// hand, and lists whose rows are compared with those of a plain reference loop. One helper makes
// the records with a fixed person, so date, duration and flags alone tell them apart. The month
// text depends on the default time zone, so the tests that compare texts set a ScopedTimeZone
// before they make dates, formatter or report, and keep it until they end.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

CallRecord call(TimePoint date, std::int64_t duration, std::int32_t flags) {
    Person person;
    person.setName("Mei Tan");
    person.addNumber("+6591234567");
    return CallRecord::initWithPerson(person, "+6591234567", date, duration, flags);
}

// The rows as the plain loop makes them: every record's date formatted, a
// row whenever the text changes between two consecutive records.
std::vector<MonthlyReport::Month> plainRows(const std::vector<CallRecord>& records,
                                            std::int32_t plan, const icu::Locale& locale) {
    // The formatter takes the default time zone when it is constructed, so the caller's
    // ScopedTimeZone has to be in place by then.
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8("MMM yyyy"), locale, status);
    std::vector<MonthlyReport::Month> rows;
    std::string previous;
    for (std::size_t i = 0; i < records.size(); ++i) {
        icu::UnicodeString text;
        // UDate counts milliseconds since 1970, while the records hold seconds.
        format.format(static_cast<UDate>(records[i].date()) * 1000.0, text);
        std::string month;
        text.toUTF8String(month);
        // The text is compared with the previous record's alone, so May, March, May gives three
        // rows. The first record opens a row whatever its text, so rows.back() below has an
        // element to refer to.
        if (i == 0 || month != previous) {
            rows.push_back({month, {}});
        }
        rows.back().figures.add(records[i].flags(),
                                CallHelper::calculateBillingSec(records[i].duration(), plan));
        previous = month;
    }
    return rows;
}

TEST(MonthlyReportTest, NoRecordsNoRows) {
    MonthlyReport report{icu::Locale("en_US")};
    const MonthlyReport::Result result = report.build({}, 0);
    EXPECT_TRUE(result.months.empty());
    EXPECT_EQ(result.total, MonthlyReport::Figures{});
}

TEST(MonthlyReportTest, MonthsWithCallsOnlyInCalendarOrderBilledCallByCall) {
    ScopedTimeZone zone("Asia/Singapore");
    // The first two calls lie in the first and last local second of March. In UTC the first is
    // still 28 February, 16:00, so grouping by UTC would split the pair. April has no call and
    // must get no row.
    const std::vector<CallRecord> records = {
        call(localTime(2026, 3, 1, 0, 0, 0), 10, 4),
        call(localTime(2026, 3, 31, 23, 59, 59), 10, 4),
        call(localTime(2026, 5, 2, 12), 61, 5),
    };
    MonthlyReport report{icu::Locale("en_US")};
    // Plan 1 bills each call up to the next whole minute.
    const MonthlyReport::Result result = report.build(records, 1);
    ASSERT_EQ(result.months.size(), 2u);
    EXPECT_EQ(result.months[0].text, "Mar 2026");
    // Incoming seconds and count come first, then outgoing. Two calls of 10 seconds are billed 60
    // each, which makes 120; rounding their sum of 20 would give 60.
    EXPECT_EQ(result.months[0].figures, (MonthlyReport::Figures{120, 2, 0, 0}));
    EXPECT_EQ(result.months[1].text, "May 2026");
    EXPECT_EQ(result.months[1].figures, (MonthlyReport::Figures{0, 0, 120, 1}));
    EXPECT_EQ(result.total, (MonthlyReport::Figures{120, 2, 120, 1}));
}

TEST(MonthlyReportTest, FiguresStopAtTheLargestValueInsteadOfWrapping) {
    // kMax is odd, so two halves add up to kMax - 1 and the third call crosses the limit. The
    // dates span four seconds in mid-November 2023, one month in any time zone, so no zone is set.
    const std::vector<CallRecord> records = {
        call(1'700'000'000, kMax / 2, 4), call(1'700'000'001, kMax / 2, 4),
        call(1'700'000'002, kMax / 2, 4), call(1'700'000'003, 3'000'000'000, 5),
        call(1'700'000'004, 3'000'000'000, 5)};
    MonthlyReport report{icu::Locale("en_US")};
    const MonthlyReport::Result result = report.build(records, 0);
    ASSERT_EQ(result.months.size(), 1u);
    EXPECT_EQ(result.months[0].figures.durationIncoming, kMax);
    // The count still takes in the call at which the duration stopped.
    EXPECT_EQ(result.months[0].figures.incomingCount, 3);
    // Beyond 32 bits, summed without loss.
    EXPECT_EQ(result.months[0].figures.durationOutgoing, 6'000'000'000);
    EXPECT_EQ(result.total.durationIncoming, kMax);
}

// One window of random calls: from and span are in seconds, and name becomes the test's suffix.
// The anonymous namespace keeps this type apart from the GroupingCase of GroupingTest.cpp.
struct GroupingCase {
    const char* name;
    const char* zone;
    const char* locale;
    TimePoint from;
    TimePoint span;
};

class MonthlyReportGroupingTest : public ::testing::TestWithParam<GroupingCase> {};

// The rows are exactly those of formatting every record, though the report
// formats only once per local day: around daylight-saving changes, at month
// ends, and where an era starts within a month (the Japanese calendar's
// Heisei began on 8 January 1989, so that January has two month texts).
TEST_P(MonthlyReportGroupingTest, RowsAreThoseOfFormattingEveryRecord) {
    const GroupingCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    const icu::Locale locale(c.locale);
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(42);
    std::uniform_int_distribution<TimePoint> at(c.from, c.from + c.span);
    std::uniform_int_distribution<std::int64_t> length(0, 4000);
    std::vector<CallRecord> records;
    for (int i = 0; i < 3000; ++i) {
        records.push_back(call(at(random), length(random), i % 3 == 0 ? 5 : 4));
    }
    std::sort(records.begin(), records.end(),
              [](const CallRecord& a, const CallRecord& b) { return a.compare(b) < 0; });
    MonthlyReport report(locale);
    const MonthlyReport::Result result = report.build(records, 7);
    EXPECT_EQ(result.months, plainRows(records, 7, locale));
    // Summed from the records and not from the rows, so the total is checked independently of the
    // grouping.
    MonthlyReport::Figures total;
    for (const CallRecord& record : records) {
        total.add(record.flags(), CallHelper::calculateBillingSec(record.duration(), 7));
    }
    EXPECT_EQ(result.total, total);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, MonthlyReportGroupingTest,
    ::testing::Values(GroupingCase{"BerlinYear", "Europe/Berlin", "de_DE", 1'704'067'200,
                                   366 * 86'400},
                      GroupingCase{"SaoPauloMidnightChanges", "America/Sao_Paulo", "pt_BR",
                                   1'509'000'000, 200 * 86'400},
                      GroupingCase{"TokyoEraChange", "Asia/Tokyo", "ja_JP@calendar=japanese",
                                   599'400'000, 40 * 86'400},
                      GroupingCase{"LordHoweHalfHourShift", "Australia/Lord_Howe", "en_AU",
                                   1'680'000'000, 200 * 86'400},
                      // Midnight of 31 March 2024 was skipped: the day of 23
                      // hours is the last of its month.
                      GroupingCase{"BeirutMidnightSkippedAtTheMonthsEnd", "Asia/Beirut", "en_US",
                                   1'711'400'000, 10 * 86'400}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(MonthlyReportTest, UnsortedRecordsStillFollowTheTextChanges) {
    ScopedTimeZone zone("Asia/Singapore");
    // May, March, May: the second May call must open a third row and not join the first.
    const std::vector<CallRecord> records = {call(localTime(2026, 5, 2), 60, 4),
                                             call(localTime(2026, 3, 2), 60, 4),
                                             call(localTime(2026, 5, 3), 60, 4)};
    MonthlyReport report{icu::Locale("en_US")};
    EXPECT_EQ(report.build(records, 0).months, plainRows(records, 0, icu::Locale("en_US")));
}

}  // namespace

}  // namespace tollmeter::test
