#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace tollmeter {

class PosixZoneRule;
class TzifFile;

// ICU time zones with the rules of the system's time zone database (the
// zone files of /usr/share/zoneinfo, or of TZDIR), the ones the C library
// uses, instead of the rules ICU was built with, which grow older with
// every change of a country's clocks. ICU keeps the calendars, the formats
// and the zones' names; only the offsets and their changes come from the
// system. A zone the system has no readable file of falls back to ICU's own
// rules for it, or to UTC where ICU does not know it either, with a line in
// the system log.
class SystemTimeZone {
public:
    // The zone of this process, chosen as the C library chooses it: TZ (a
    // zone name, a path to a zone file, or a POSIX TZ text; empty is UTC),
    // else /etc/localtime.
    static std::unique_ptr<icu::TimeZone> forHost();
    // The zone named `id` ("America/Mexico_City") in the system's database.
    static std::unique_ptr<icu::TimeZone> forId(std::string_view id);
    // Makes forHost() ICU's default zone, the one every calendar and format
    // made without a zone of its own takes. Each program calls it at start
    // (through DeviceLocale::applyToProcess).
    static void applyToProcess();

    // The zone of a zone file's contents, named `id`; nullptr with `error`
    // set where the file's rules cannot be given to ICU.
    static std::unique_ptr<icu::TimeZone> fromFile(const TzifFile& file, std::string_view id,
                                                   std::string& error);
    // The zone of a POSIX TZ text's rule alone, named `id`.
    static std::unique_ptr<icu::TimeZone> fromRule(const PosixZoneRule& rule, std::string_view id,
                                                   std::string& error);

    // Where the zone files are: TZDIR, else /usr/share/zoneinfo.
    static std::filesystem::path databaseFolder();
};

}  // namespace tollmeter
