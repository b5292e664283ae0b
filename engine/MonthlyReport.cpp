/*
 * Turns a list of call records into month rows and a grand total of billed seconds and call
 * counts. For each record, build takes the month text from a cache of one local day, opens a row
 * when that text changes, and adds the billed time to the row and the total. The calendar and the
 * cached day change along the way.
 */
#include "MonthlyReport.h"

#include <unicode/bytestream.h>
#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "CallCounter.h"
#include "CallHelper.h"
#include "DeviceLocale.h"

namespace tollmeter {

namespace {

constexpr double kMillisPerSecond = 1000.0;

}  // namespace

void MonthlyReport::Figures::add(std::int32_t flags, std::int64_t billed) {
    if (flags == CallRecord::kIncoming) {
        durationIncoming = CallCounter::saturatingAdd(durationIncoming, billed);
        incomingCount = CallCounter::saturatingAdd(incomingCount, 1);
    } else {
        durationOutgoing = CallCounter::saturatingAdd(durationOutgoing, billed);
        outgoingCount = CallCounter::saturatingAdd(outgoingCount, 1);
    }
}

MonthlyReport::MonthlyReport() : MonthlyReport(DeviceLocale::dates()) {}

MonthlyReport::MonthlyReport(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(kMonthPattern), locale, status);
    // Both pointers stay null on failure; monthText then gives an empty text, and build puts the
    // whole list into a single unnamed row.
    if (U_FAILURE(status)) {
        return;
    }
    // The formatter's own calendar and zone, so that a day never straddles
    // two month texts.
    m_calendar.reset(format->getCalendar()->clone());
    m_format = std::move(format);
}

MonthlyReport::~MonthlyReport() = default;

std::string MonthlyReport::monthText(TimePoint date) {
    std::string out;
    if (m_format) {
        icu::UnicodeString text;
        m_format->format(static_cast<UDate>(date) * kMillisPerSecond, text);
        icu::StringByteSink<std::string> sink(&out);
        text.toUTF8(sink);
    }
    return out;
}

const std::string& MonthlyReport::cachedMonthText(TimePoint date) {
    const double millis = static_cast<double>(date) * kMillisPerSecond;
    // The end is exclusive, so midnight belongs to the new day. With both bounds 0 no date passes,
    // which is how the cache is emptied.
    if (millis >= m_dayStart && millis < m_dayEnd) {
        return m_dayText;
    }
    m_dayText = monthText(date);
    UErrorCode status = U_ZERO_ERROR;
    if (m_calendar) {
        // Goes back to local midnight, then adds a calendar day rather than 24 hours, so that a
        // day of 23 or 25 hours at a daylight saving change gets its true end.
        m_calendar->setTime(millis, status);
        m_calendar->set(UCAL_HOUR_OF_DAY, 0);
        m_calendar->set(UCAL_MINUTE, 0);
        m_calendar->set(UCAL_SECOND, 0);
        m_calendar->set(UCAL_MILLISECOND, 0);
        const double start = m_calendar->getTime(status);
        m_calendar->add(UCAL_DATE, 1, status);
        const double end = m_calendar->getTime(status);
        // A day whose bounds the calendar cannot give (or that would not
        // hold the date) is not cached: the next record is formatted anew.
        if (U_SUCCESS(status) && start <= millis && millis < end) {
            m_dayStart = start;
            m_dayEnd = end;
            return m_dayText;
        }
    }
    m_dayStart = 0;
    m_dayEnd = 0;
    return m_dayText;
}

MonthlyReport::Result MonthlyReport::build(std::span<const CallRecord> records,
                                           std::int32_t billingPlan) {
    Result result;
    m_dayStart = 0;
    m_dayEnd = 0;
    bool first = true;
    for (const CallRecord& record : records) {
        // The reference is to the cached text, which the next lookup may overwrite; the row
        // therefore keeps its own copy.
        const std::string& text = cachedMonthText(record.date());
        // Only the last row is compared, so records in the order March, April, March give three
        // rows. The flag keeps back() from being called on an empty list.
        if (first || text != result.months.back().text) {
            result.months.push_back({text, {}});
            first = false;
        }
        const std::int64_t billed = CallHelper::calculateBillingSec(record.duration(), billingPlan);
        result.months.back().figures.add(record.flags(), billed);
        result.total.add(record.flags(), billed);
    }
    return result;
}

}  // namespace tollmeter
