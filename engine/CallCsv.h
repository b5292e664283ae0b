#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/uversion.h>

#include "engine/CallRecord.h"
#include "platform/Clock.h"

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace tollmeter {

// The CSV text of a list of calls, as the call list exports it and mails it:
// UTF-8 without a byte-order mark, lines ended by a line feed (the last one
// too), first the header "Name,Number,Date,Duration,Type", then one line per
// call in list order: the contact's name, its first number, the start
// ("dd MMM yyyy HH:mm:ss a" in the given locale and ICU's default time zone),
// the unbilled length in whole seconds, and INCOMING (direction code 4) or
// OUTGOING (any other code). A field that holds a comma, a double quote, a
// carriage return or a line feed is enclosed in double quotes with its
// quotes doubled (RFC 4180); every other field is written as it is. Not
// thread-safe: one object per thread.
class CallCsv {
public:
    static constexpr std::string_view kHeader = "Name,Number,Date,Duration,Type";
    static constexpr const char* kDatePattern = "dd MMM yyyy HH:mm:ss a";
    // The export's place below the application's home folder, and the name
    // and type of the mail attachment.
    static constexpr std::string_view kDocumentsFile = "Documents/data.csv";
    static constexpr std::string_view kFileName = "data.csv";
    static constexpr std::string_view kMimeType = "text/csv";

    // Dates in the phone's date locale (DeviceLocale::dates()).
    CallCsv();
    explicit CallCsv(const icu::Locale& locale);
    ~CallCsv();
    CallCsv(const CallCsv&) = delete;
    CallCsv& operator=(const CallCsv&) = delete;

    // The whole text; with no records the header and one line feed.
    std::string text(std::span<const CallRecord> records);
    // Appends "\n" and the record's line (without its line feed).
    void appendLine(std::string& out, const CallRecord& record);
    // The date field's text, unquoted.
    std::string formatDate(TimePoint date);

    // Appends one field, quoted only where it needs it.
    static void appendField(std::string& out, std::string_view field);

    // <device root>/private/var/mobile/Documents/data.csv
    static std::filesystem::path exportPath();
    // Replaces the export file atomically (mode 0600, its folder made 0700
    // when missing). False when it could not be written; the old file, if
    // any, is then left as it was.
    [[nodiscard]] static bool writeExport(std::string_view text);

private:
    void formatInto(std::string& out, TimePoint date);
    void appendDate(std::string& out, TimePoint date);

    std::unique_ptr<icu::DateFormat> m_format;
    std::string m_scratch;
};

}  // namespace tollmeter
