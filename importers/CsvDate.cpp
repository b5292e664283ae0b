#include "importers/CsvDate.h"

#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>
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
    if (U_FAILURE(status)) {
        return;
    }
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
