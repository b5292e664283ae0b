#include "importers/CsvDate.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/CallCsv.h"
#include "importers/IsoTime.h"
#include "platform/DeviceLocale.h"
#include "platform/TimeText.h"

namespace tollmeter::importers {

CsvDate::CsvDate() {
    std::string pattern = CallCsv::kDatePattern;
    const std::size_t marker = pattern.rfind(" a");
    if (marker == std::string::npos || marker + 2 != pattern.size()) {
        return;  // the export's pattern is known to end in its AM/PM marker
    }
    pattern.erase(marker);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = DeviceLocale::dates();
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                          locale, status);
    icu::DateFormatSymbols symbols(locale, status);
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    if (U_FAILURE(status)) {
        return;
    }
    // ICU takes the later of two moments a local time may be; the device
    // tool and the other forms take the earlier.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    format->adoptCalendar(calendar.release());
    format->setLenient(false);
    m_export = std::move(format);
    std::int32_t count = 0;
    const icu::UnicodeString* markers = symbols.getAmPmStrings(count);
    m_markers.assign(markers, markers + count);
}

std::optional<std::int64_t> CsvDate::parseExport(std::string_view text) {
    if (!m_export) {
        return std::nullopt;
    }
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    icu::ParsePosition position(0);
    const UDate date = m_export->parse(unicode, position);
    if (position.getErrorIndex() >= 0) {
        return std::nullopt;
    }
    const icu::UnicodeString rest = unicode.tempSubString(position.getIndex());
    const bool marked = std::any_of(m_markers.begin(), m_markers.end(), [&](const auto& marker) {
        return rest == icu::UnicodeString(u" ") + marker;
    });
    if (!marked) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::floor(date / 1000.0));
}

CsvDate::~CsvDate() = default;

namespace {

// The number of `digits` digits at `text[at]`, or -1.
int digitsAt(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<std::string> CsvDate::skippingZone(std::string_view text) {
    // YYYY-MM-DD HH:MM, then :SS or nothing.
    if (text.size() != 16 && text.size() != 19) {
        return std::nullopt;
    }
    if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || (text.size() == 19 && text[16] != ':')) {
        return std::nullopt;
    }
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = text.size() == 19 ? digitsAt(text, 17, 2) : 0;
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    calendar.clear();
    calendar.set(year, month - 1, 1);
    if (day > calendar.getActualMaximum(UCAL_DAY_OF_MONTH, status)) {
        return std::nullopt;  // no such day, in any zone
    }
    // Leniently the fields of a skipped time give a moment whose local
    // time differs from them.
    calendar.set(year, month - 1, day, hour, minute, second);
    const UDate moment = calendar.getTime(status);
    calendar.setTime(moment, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    if (calendar.get(UCAL_HOUR_OF_DAY, status) == hour &&
        calendar.get(UCAL_MINUTE, status) == minute && calendar.get(UCAL_DATE, status) == day) {
        return std::nullopt;
    }
    icu::UnicodeString id;
    calendar.getTimeZone().getID(id);
    std::string name;
    id.toUTF8String(name);
    return name;
}

std::optional<std::int64_t> CsvDate::parse(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    if (std::optional<std::int64_t> micros = IsoTime::parseMicroseconds(text)) {
        return IsoTime::floorSeconds(*micros);
    }
    // The device tool's forms, but for "now", which no file means.
    if (text != "now") {
        if (std::optional<TimePoint> local = TimeText::parse(text, 0)) {
            return *local;
        }
    }
    return parseExport(text);
}

}  // namespace tollmeter::importers
