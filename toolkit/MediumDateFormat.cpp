/*
 * Formats time points as dates with ICU. An object keeps one formatter from reload() on; without
 * it each text() call makes a temporary one. The locale is read when a formatter is made, so a
 * kept one follows a changed locale only after another reload().
 */
#include "toolkit/MediumDateFormat.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/DeviceLocale.h"

namespace tollmeter {

namespace {

constexpr double kMillisPerSecond = 1000.0;

std::unique_ptr<icu::DateFormat> mediumFormat() {
    return std::unique_ptr<icu::DateFormat>(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, DeviceLocale::dates()));
}

QString format(const icu::DateFormat& format, TimePoint time) {
    icu::UnicodeString text;
    // ICU counts milliseconds as a double: 86400 seconds become 86400000.0.
    format.format(static_cast<UDate>(time) * kMillisPerSecond, text);
    // Both sides are UTF-16; the length is passed because getBuffer() need not end in a zero.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

// Defined here, where icu::DateFormat is complete, as unique_ptr needs for deleting it.
MediumDateFormat::MediumDateFormat() = default;
MediumDateFormat::~MediumDateFormat() = default;
MediumDateFormat::MediumDateFormat(MediumDateFormat&&) noexcept = default;
MediumDateFormat& MediumDateFormat::operator=(MediumDateFormat&&) noexcept = default;

void MediumDateFormat::reload() {
    m_format = mediumFormat();
}

QString MediumDateFormat::text(TimePoint time) const {
    if (!m_format) {
        return mediumDateText(time);
    }
    return format(*m_format, time);
}

QString MediumDateFormat::mediumDateText(TimePoint time) {
    const std::unique_ptr<icu::DateFormat> once = mediumFormat();
    if (!once) {
        return {};
    }
    return format(*once, time);
}

}  // namespace tollmeter
