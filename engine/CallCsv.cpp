#include "engine/CallCsv.h"

#include <unicode/bytestream.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <charconv>

#include "platform/DeviceLocale.h"
#include "platform/DevicePaths.h"
#include "platform/PrivateFile.h"

namespace tollmeter {

namespace {

// ICU's UDate counts milliseconds since the epoch as a double.
constexpr double kMillisPerSecond = 1000.0;
constexpr std::string_view kIncoming = "INCOMING";
constexpr std::string_view kOutgoing = "OUTGOING";

bool needsQuotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

CallCsv::CallCsv() : CallCsv(DeviceLocale::dates()) {}

CallCsv::CallCsv(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(kDatePattern), locale, status);
    // If ICU cannot build the format, m_format stays empty and dates come out as empty text, while
    // the other columns are still written.
    if (U_SUCCESS(status)) {
        m_format = std::move(format);
    }
}

CallCsv::~CallCsv() = default;

void CallCsv::appendField(std::string& out, std::string_view field) {
    if (!needsQuotes(field)) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (const char c : field) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

void CallCsv::formatInto(std::string& out, TimePoint date) {
    if (m_format) {
        icu::UnicodeString text;
        m_format->format(static_cast<UDate>(date) * kMillisPerSecond, text);
        icu::StringByteSink<std::string> sink(&out);
        text.toUTF8(sink);
    }
}

void CallCsv::appendDate(std::string& out, TimePoint date) {
    m_scratch.clear();
    formatInto(m_scratch, date);
    // The date is quoted like any other field, since its formatted text may hold a comma.
    appendField(out, m_scratch);
}

std::string CallCsv::formatDate(TimePoint date) {
    std::string out;
    formatInto(out, date);
    return out;
}

void CallCsv::appendLine(std::string& out, const CallRecord& record) {
    // The line break comes before the record, not after it. text() adds the last one after its
    // loop, so an empty list gives the header and a single line break.
    out.push_back('\n');
    appendField(out, record.person().name());
    out.push_back(',');
    appendField(out, record.person().getFirstNumber());
    out.push_back(',');
    appendDate(out, record.date());
    out.push_back(',');
    // Any 64-bit integer fits, as it takes at most 20 characters with its sign.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, record.duration());
    out.append(digits, error == std::errc() ? end : digits);
    out.push_back(',');
    out.append(record.flags() == CallRecord::kIncoming ? kIncoming : kOutgoing);
}

std::string CallCsv::text(std::span<const CallRecord> records) {
    std::string out;
    // About 70 bytes a line: enough for most lines without a reallocation.
    out.reserve(kHeader.size() + 1 + records.size() * 72);
    out.append(kHeader);
    for (const CallRecord& record : records) {
        appendLine(out, record);
    }
    out.push_back('\n');
    return out;
}

std::filesystem::path CallCsv::exportPath() {
    return DevicePaths::homeDirectory() / kDocumentsFile;
}

bool CallCsv::writeExport(std::string_view text) {
    const std::filesystem::path path = exportPath();
    // The folder has to exist before the file can be put in it; if creating it fails, the write is
    // not tried and the result is false.
    return PrivateFile::createFolders(path.parent_path()) &&
           PrivateFile::replaceAtomically(path, text);
}

}  // namespace tollmeter
