#pragma once

#include <unicode/locid.h>

#include <optional>
#include <string>
#include <string_view>

namespace tollmeter {

// The phone's locale settings, taken from the process environment the way
// the C library chooses them for a category: LC_ALL, then the category's own
// variable, then LANG (the first that is set and not empty). The names are
// read as POSIX locale names whether or not the C library has that locale
// generated, so LANG=de_DE.UTF-8 gives German dates and the region DE on a
// machine that only has C.UTF-8. Every call reads the environment afresh.
class DeviceLocale {
public:
    enum class Category {
        Time,       // LC_TIME: dates, calendars, ordinals
        Collate,    // LC_COLLATE: sorting of names
        Telephone,  // LC_TELEPHONE: the region of phone numbers
        Messages,   // LC_MESSAGES: the catalogue's language
    };

    // The parts of a POSIX locale name language[_TERRITORY][.codeset][@modifier].
    struct PosixName {
        std::string language;   // lower case: "de"
        std::string territory;  // upper case: "DE", or empty
        std::string codeset;    // as written: "UTF-8", or empty
        std::string modifier;   // as written: "euro", "latin", or empty
    };

    // The environment's locale name for the category, or the empty text when
    // none of its variables is set.
    static std::string environmentName(Category category);
    static const char* variableName(Category category);

    // The parts of a locale name; nullopt for "C", "POSIX" (with or without a
    // codeset), the empty name, and any text that is not such a name.
    [[nodiscard]] static std::optional<PosixName> parse(std::string_view name);

    // The ICU locale of a locale name: "de_DE.UTF-8" is de_DE,
    // "sr_RS@latin" sr_Latn_RS; a name without a language (C, POSIX, empty,
    // unreadable) is en_US_POSIX, ICU's own name for the C locale.
    static icu::Locale icuLocale(std::string_view name);

    // The locale of dates, calendars and ordinals (LC_TIME).
    static icu::Locale dates();
    // The locale of collation (LC_COLLATE); ICU's root locale, the neutral
    // order, when the choice names no language.
    static icu::Locale collation();

    // The region of phone numbers without a country code: the one chosen
    // for the process (setPhoneRegion), else the territory of the
    // LC_TELEPHONE choice when libphonenumber knows it, otherwise
    // kDefaultRegion (also for a choice that names no territory).
    static std::string phoneRegion();
    static constexpr const char* kDefaultRegion = "US";

    // Chooses the phone region of this process over the locale's, for a
    // program whose command line names it (tollmeter-cli --region);
    // nullopt gives the locale's back. `region` is one isPhoneRegion knows.
    static void setPhoneRegion(std::optional<std::string> region);
    // True for a region code that libphonenumber knows, in upper case ("DE",
    // "SG").
    static bool isPhoneRegion(std::string_view region);

    // Makes dates() ICU's default locale and the system's rules of the
    // process's zone ICU's default zone (SystemTimeZone), so that whatever
    // ICU formats with its defaults agrees with the device and the C
    // library. Each program calls it at start.
    static void applyToProcess();
};

}  // namespace tollmeter
