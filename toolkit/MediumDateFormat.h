#pragma once

#include <memory>

#include <unicode/uversion.h>
#include <QString>

#include "platform/Clock.h"

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace tollmeter {

// Dates as the screens show them: the medium date of the phone's date locale
// (LC_TIME), no time, in the process's time zone: "Mar 5, 2026" in English.
// A formatter made once serves a screen that shows many dates.
class MediumDateFormat {
public:
    MediumDateFormat();  // without a formatter: text() makes one per call
    ~MediumDateFormat();
    MediumDateFormat(MediumDateFormat&&) noexcept;
    MediumDateFormat& operator=(MediumDateFormat&&) noexcept;

    // Makes the formatter for the date locale in force now.
    void reload();
    // The date through the formatter, or through mediumDateText without one.
    QString text(TimePoint time) const;

    // The date through a formatter made for this one call.
    static QString mediumDateText(TimePoint time);

private:
    std::unique_ptr<icu::DateFormat> m_format;
};

}  // namespace tollmeter
