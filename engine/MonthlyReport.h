#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <unicode/locid.h>
#include <unicode/uversion.h>

#include "engine/CallRecord.h"
#include "engine/LocalDay.h"
#include "platform/Clock.h"

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace tollmeter {

// The month-by-month figures of the report: billed seconds and numbers of
// calls, incoming (direction code 4) and outgoing (every other code), of
// each month that has a call, and of the whole list. Every figure is 64-bit
// and stops at the largest value instead of wrapping. Not thread-safe: one
// object per thread.
class MonthlyReport {
public:
    static constexpr const char* kMonthPattern = "MMM yyyy";

    struct Figures {
        std::int64_t durationIncoming = 0;
        std::int64_t incomingCount = 0;
        std::int64_t durationOutgoing = 0;
        std::int64_t outgoingCount = 0;

        // Adds one call of `billed` seconds.
        void add(std::int32_t flags, std::int64_t billed);
        friend bool operator==(const Figures&, const Figures&) = default;
    };

    struct Month {
        std::string text;  // the month as "MMM yyyy" shows it, UTF-8
        Figures figures;
        friend bool operator==(const Month&, const Month&) = default;
    };

    struct Result {
        std::vector<Month> months;
        Figures total;
    };

    // Months named in `locale` (the phone's date locale by default), in its
    // calendar and ICU's default time zone.
    MonthlyReport();
    explicit MonthlyReport(const icu::Locale& locale);
    ~MonthlyReport();
    MonthlyReport(const MonthlyReport&) = delete;
    MonthlyReport& operator=(const MonthlyReport&) = delete;

    // Bills each call by itself under `billingPlan` and groups the records
    // in list order (oldest first): a new month row starts whenever the
    // month text of a record differs from the one before it, so that the
    // rows are those of formatting every record's date, though the text is
    // formatted only once per local day that has calls.
    Result build(std::span<const CallRecord> records, std::int32_t billingPlan);

    // The same one record at a time, for records that are read as a
    // stream: clear(), then add() for each record in list order; result()
    // holds the rows of the records added so far.
    void clear();
    void add(const CallRecord& record, std::int32_t billingPlan);
    const Result& result() const { return m_result; }

    // The month text of one point in time.
    std::string monthText(TimePoint date);

private:
    // The text of `date`, from the local day last formatted when the date
    // lies in it.
    const std::string& cachedMonthText(TimePoint date);

    std::unique_ptr<icu::DateFormat> m_format;
    LocalDay m_days;
    // The local day [m_dayStart, m_dayEnd) whose month text is m_dayText;
    // empty before the first record.
    TimePoint m_dayStart = 0;
    TimePoint m_dayEnd = 0;
    std::string m_dayText;
    Result m_result;
};

}  // namespace tollmeter
