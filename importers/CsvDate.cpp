#include "CsvDate.h"

#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cmath>

#include "CallCsv.h"
#include "DeviceLocale.h"
#include "IsoTime.h"
#include "TimeText.h"

namespace tollmeter::importers {

CsvDate::CsvDate() {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(CallCsv::kDatePattern), DeviceLocale::dates(), status);
    if (U_SUCCESS(status)) {
        format->setLenient(false);
        m_export = std::move(format);
    }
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
        if (std::optional<TimePoint> local = tools::TimeText::parse(text, 0)) {
            return *local;
        }
    }
    if (m_export) {
        const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
        icu::ParsePosition position(0);
        const UDate date = m_export->parse(unicode, position);
        if (position.getErrorIndex() < 0 && position.getIndex() == unicode.length()) {
            return static_cast<std::int64_t>(std::floor(date / 1000.0));
        }
    }
    return std::nullopt;
}

}  // namespace tollmeter::importers
