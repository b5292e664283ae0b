#include "engine/MonthlyReport.h"

#include <unicode/bytestream.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <optional>

#include "engine/CallCounter.h"
#include "engine/CallHelper.h"
#include "platform/DeviceLocale.h"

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
    if (U_FAILURE(status)) {
        return;
    }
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
    if (date >= m_dayStart && date < m_dayEnd) {
        return m_dayText;
    }
    m_dayText = monthText(date);
    // The local day of the date, which ends where the next one starts. A day
    // whose bounds the calendar cannot give (or that would not hold the
    // date) is not cached: the next record is formatted anew.
    const std::optional<TimePoint> start = m_days.startOf(date);
    const std::optional<TimePoint> end = m_days.nextStart(date);
    if (start && end && *start <= date && date < *end) {
        m_dayStart = *start;
        m_dayEnd = *end;
    } else {
        m_dayStart = 0;
        m_dayEnd = 0;
    }
    return m_dayText;
}

MonthlyReport::Result MonthlyReport::build(std::span<const CallRecord> records,
                                           std::int32_t billingPlan) {
    clear();
    for (const CallRecord& record : records) {
        add(record, billingPlan);
    }
    return m_result;
}

void MonthlyReport::clear() {
    m_result = {};
    m_dayStart = 0;
    m_dayEnd = 0;
}

void MonthlyReport::add(const CallRecord& record, std::int32_t billingPlan) {
    const std::string& text = cachedMonthText(record.date());
    if (m_result.months.empty() || text != m_result.months.back().text) {
        m_result.months.push_back({text, {}});
    }
    const std::int64_t billed = CallHelper::calculateBillingSec(record.duration(), billingPlan);
    m_result.months.back().figures.add(record.flags(), billed);
    m_result.total.add(record.flags(), billed);
}

}  // namespace tollmeter
