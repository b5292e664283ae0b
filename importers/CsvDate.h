#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace tollmeter::importers {

// The dates a CSV file of calls may hold, tried in this order:
//   - ISO 8601 with an offset: 2026-03-05T14:05:09Z, 2026-03-05T22:05:09+08:00
//   - local time: 2026-03-05 14:05[:09] or 2026-03-05T14:05[:09]
//   - @SECONDS since 1970
//   - the application's CSV export, "dd MMM yyyy HH:mm:ss a" in the date
//     locale (LC_TIME): 05 Mar 2026 14:05:09 PM
// Local times are in the process's time zone (TZ); one that happens twice
// (when the clocks go back) is the earlier moment. Not thread-safe.
class CsvDate {
public:
    CsvDate();
    ~CsvDate();
    CsvDate(const CsvDate&) = delete;
    CsvDate& operator=(const CsvDate&) = delete;

    // Seconds since 1970, or nullopt when the text is none of the forms.
    std::optional<std::int64_t> parse(std::string_view text);

    // The zone's name when `text` is a local time of the form
    // YYYY-MM-DD HH:MM[:SS] that the zone skips (the clocks go forward over
    // it), nullopt otherwise: such a text has the form but no moment.
    static std::optional<std::string> skippingZone(std::string_view text);

    static constexpr const char* kForms =
        "YYYY-MM-DD HH:MM[:SS], ISO 8601 with an offset, @SECONDS or the export's "
        "'05 Mar 2026 14:05:09 PM'";

private:
    std::optional<std::int64_t> parseExport(std::string_view text);

    // The export's pattern without its AM/PM marker: ICU reads "14:05:09
    // PM" as the marker's hour 0 plus 12, losing the 24-hour field, so the
    // marker is checked apart (one of the locale's) and the hour read alone.
    std::unique_ptr<icu::DateFormat> m_export;
    std::vector<icu::UnicodeString> m_markers;
};

}  // namespace tollmeter::importers
