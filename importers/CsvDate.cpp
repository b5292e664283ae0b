/*
 * Turns the date text of a CSV row into seconds since 1970, trying the ISO form, then the device
 * tool's local forms, then the pattern of the application's own export. The export format is built
 * once in the constructor; if that fails, only this last form is lost and the others still work.
 * skippingZone() stands apart from parsing and explains why a well-formed local time was refused.
 */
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
    // Returning early leaves m_export null, and parseExport() then refuses every text.
    if (marker == std::string::npos || marker + 2 != pattern.size()) {
        return;  // the export's pattern is known to end in its AM/PM marker
    }
    // The format reads only the part before the marker; parseExport() matches the marker itself
    // against the locale's texts.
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
    // Comes after adoptCalendar because leniency is held by the calendar; set earlier, it would be
    // lost with the replaced one. Without it an impossible date would roll over into the next
    // month.
    format->setLenient(false);
    m_export = std::move(format);
    std::int32_t count = 0;
    const icu::UnicodeString* markers = symbols.getAmPmStrings(count);
    // Copied, because the array belongs to `symbols`, which ends with the constructor.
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
    // Parsing stops where the pattern ends. What is left has to be one space and a marker with
    // nothing after it; the marker does not alter the hour.
    const icu::UnicodeString rest = unicode.tempSubString(position.getIndex());
    const bool marked = std::any_of(m_markers.begin(), m_markers.end(), [&](const auto& marker) {
        return rest == icu::UnicodeString(u" ") + marker;
    });
    if (!marked) {
        return std::nullopt;
    }
    // ICU counts in milliseconds. Rounding down keeps times before 1970 in their own second: -500
    // becomes -1, not 0.
    return static_cast<std::int64_t>(std::floor(date / 1000.0));
}

CsvDate::~CsvDate() = default;

std::optional<std::string> CsvDate::skippingZone(std::string_view text) {
    const std::optional<TimeText::LocalFields> fields = TimeText::localFields(text);
    if (!fields) {
        return std::nullopt;
    }
    const auto [year, month, day, hour, minute, second] = *fields;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // A new calendar holds the current time; clearing it keeps the present milliseconds out of the
    // result.
    calendar.clear();
    // The first of the month exists in any month, so the maximum is asked of the right one: for 31
    // April it is 30 and the date is refused. ICU counts months from 0.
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
    // Where the clocks jump from 2:00 to 3:00, 02:30 comes back with another hour, and the zone is
    // named. The day is compared too, since a zone that skips a whole day keeps the hour and
    // minute.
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
    // The result is rounded down to whole seconds, so fractions of a second are dropped.
    if (std::optional<std::int64_t> micros = IsoTime::parseMicroseconds(text)) {
        return IsoTime::floorSeconds(*micros);
    }
    // The device tool's forms, but for "now", which no file means.
    if (text != "now") {
        if (std::optional<TimePoint> local = TimeText::parse(text, 0)) {
            return *local;
        }
    }
    // Tried last, so a text that the earlier forms accept never depends on the locale's export
    // format.
    return parseExport(text);
}

}  // namespace tollmeter::importers
