/*
 * Reads calls from CSV in two stages: the header row is matched against known names to find where
 * each of four columns stands, then every later row is turned into a call through those positions.
 * Trouble with the header, the parser or the sink ends the read with an error, while a bad row is
 * reported to the sink and passed over, unless it is an unfinished last row. Calls reach the sink
 * as they are read, so an error can come after many were taken.
 */
#include "importers/CsvCallReader.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "importers/CallFieldCheck.h"
#include "importers/CsvDate.h"
#include "importers/CsvParser.h"

namespace tollmeter::importers {

namespace {

// The values index both kNames and Indexes; kColumns is their count and has to stay last.
enum Column { kNumber, kDate, kDuration, kDirection, kColumns };

// `what` names the column in messages; unused places in `names` are nullptr and have to be
// skipped.
struct ColumnNames {
    const char* what;
    std::array<const char*, 4> names;
};

// In the order of Column. The names are in lower case because they are compared with header fields
// folded by lower().
constexpr std::array<ColumnNames, kColumns> kNames = {{
    {"number", {"number", "phone", "phone number", "address"}},
    {"date", {"date", "start", "time", nullptr}},
    {"duration", {"duration", "length", "seconds", nullptr}},
    {"direction", {"direction", "type", nullptr, nullptr}},
}};

std::string lower(std::string_view text) {
    std::string folded(CallFieldCheck::trimmed(text));
    // Takes unsigned char because tolower is undefined for the negative values a plain char may
    // have.
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folded;
}

// A blocked call has isCall false and is left out. A missed one is a call, but has keepsLength
// false, so its duration field is not read.
struct DirectionValue {
    bool isCall;
    bool outgoing;
    bool keepsLength;
};

std::optional<DirectionValue> directionOf(std::string_view text) {
    const std::string value = lower(text);
    for (const char* word : {"incoming", "in", "received"}) {
        if (value == word) {
            return DirectionValue{true, false, true};
        }
    }
    for (const char* word : {"outgoing", "out", "dialled", "dialed"}) {
        if (value == word) {
            return DirectionValue{true, true, true};
        }
    }
    if (value == "missed" || value == "rejected") {
        return DirectionValue{true, false, false};
    }
    if (value == "blocked") {
        return DirectionValue{false, false, false};
    }
    return std::nullopt;
}

std::string listOf(const ColumnNames& column) {
    std::string text;
    for (const char* name : column.names) {
        if (name != nullptr) {
            text += text.empty() ? name : std::string(", ") + name;
        }
    }
    return text;
}

using Indexes = std::array<std::optional<std::size_t>, kColumns>;

// The call of one row, or why there is none.
std::optional<std::string> readRow(const CsvParser::Record& record, const Indexes& index,
                                   std::size_t needed, CsvDate& dates, ImportedCall& call,
                                   bool& leftOut) {
    // Each return with a text is the reason the row gives no call; nullopt at the end means that
    // `call` and `leftOut` are set.
    if (record.problem) {
        return *record.problem;
    }
    // Guards the field accesses below, which use the header's positions unchecked. A row with more
    // fields than needed is accepted.
    if (record.fields.size() < needed) {
        return "a row of " + std::to_string(record.fields.size()) +
               " fields, where the header names " + std::to_string(needed);
    }
    const std::string_view directionText = record.fields[*index[kDirection]];
    const std::optional<DirectionValue> direction = directionOf(directionText);
    if (!direction) {
        return "direction " + CallFieldCheck::shown(directionText) +
               " is none of incoming, outgoing, missed, rejected, blocked";
    }
    const std::string_view dateText = CallFieldCheck::trimmed(record.fields[*index[kDate]]);
    const std::optional<std::int64_t> start = dates.parse(dateText);
    if (!start) {
        // Asked only once parsing has failed, to tell a well-formed time that the clocks skip from
        // text in no known form.
        if (const std::optional<std::string> zone = CsvDate::skippingZone(dateText)) {
            return "date " + CallFieldCheck::shown(dateText) + " does not exist in the time zone " +
                   *zone + ": the clocks skip it";
        }
        return "date " + CallFieldCheck::shown(dateText) + " is none of " + CsvDate::kForms;
    }
    std::string reason;
    if (!CallFieldCheck::start(*start, reason)) {
        return reason;
    }
    call.start = *start;
    call.outgoing = direction->outgoing;
    // For missed, rejected and blocked rows the field is not looked at, so an empty or odd
    // duration there does not make the row unreadable.
    if (direction->keepsLength) {
        const std::string_view durationText =
            CallFieldCheck::trimmed(record.fields[*index[kDuration]]);
        std::optional<std::int64_t> duration = CsvCallReader::parseDuration(durationText);
        if (!duration) {
            // parseDuration takes no sign, so "-5" fails there. Reading it as a plain integer lets
            // the range check below report a negative length instead of an unknown form.
            const std::optional<std::int64_t> negative = CallFieldCheck::decimal(durationText);
            if (negative && *negative < 0) {
                duration = negative;
            }
        }
        if (!duration) {
            return "duration " + CallFieldCheck::shown(durationText) +
                   " is not a length (seconds, M:SS or H:MM:SS)";
        }
        if (!CallFieldCheck::duration(*duration, reason)) {
            return reason;
        }
        call.duration = *duration;
    }
    std::optional<std::string> address =
        CallFieldCheck::address(record.fields[*index[kNumber]], reason);
    if (!address) {
        return reason;
    }
    // Compared without regard to case; the emptied address then stands for a withheld number.
    if (lower(*address) == "unknown") {
        address->clear();
    }
    call.address = std::move(*address);
    // Set last, so a blocked row with a bad date or number is reported as unreadable and not
    // counted as blocked.
    leftOut = !direction->isCall;
    return std::nullopt;
}

}  // namespace

// Reads the parts from left to right, multiplying the total by 60 before each is added: "1:02:03"
// goes 1, 62, 3723. The first part may exceed 59, so "75:10" is 4510. A plain number may come back
// larger than the history keeps; CallFieldCheck::duration refuses it.
std::optional<std::int64_t> CsvCallReader::parseDuration(std::string_view text) {
    std::int64_t total = 0;
    std::size_t parts = 0;
    for (;;) {
        const std::size_t colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        // 18 digits always fit 64 bits, so the result of decimal() can be used without a check.
        // The test for an empty part refuses "", ":30" and "5:".
        if (part.empty() || part.size() > 18 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        const std::int64_t value = *CallFieldCheck::decimal(part);
        // Minutes and seconds after the first part are two digits below 60.
        if (parts > 0 && (part.size() != 2 || value > 59)) {
            return std::nullopt;
        }
        // Checked before multiplying: a total within this limit times 60 is far from overflowing
        // 64 bits.
        if (parts > 0 && total > CallFieldCheck::kLongestDuration) {
            return std::nullopt;
        }
        total = total * 60 + value;
        ++parts;
        if (colon == std::string_view::npos) {
            break;
        }
        text.remove_prefix(colon + 1);
    }
    // Counted after the loop, so "1:02:03:04" is read through and then refused.
    if (parts > 3) {
        return std::nullopt;
    }
    return total;
}

CsvCallReader::Outcome CsvCallReader::read(ByteSource& source, CallSink& sink) {
    Outcome outcome;
    CsvParser parser(source);
    CsvParser::Record record;
    CsvParser::Next next = parser.next(record);
    if (next == CsvParser::Next::Failed) {
        outcome.error = parser.error();
        return outcome;
    }
    if (next == CsvParser::Next::End) {
        outcome.error = "the file is empty: no header row";
        return outcome;
    }
    if (record.problem) {
        outcome.error = "the header row: " + *record.problem;
        return outcome;
    }
    Indexes index;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        const std::string name = lower(record.fields[i]);
        for (std::size_t column = 0; column < kColumns; ++column) {
            const auto& names = kNames[column].names;
            // The leftmost matching field wins: in a header "Date,Time" the date column is the
            // first, and the second is ignored.
            if (!index[column] && std::any_of(names.begin(), names.end(), [&](const char* n) {
                    return n != nullptr && name == n;
                })) {
                index[column] = i;
            }
        }
    }
    for (std::size_t column = 0; column < kColumns; ++column) {
        if (!index[column]) {
            std::string header;
            for (const std::string& field : record.fields) {
                // Joined with the parser's own separator, so that the message shows the header as
                // the file has it, apart from any quoting.
                header += header.empty() ? field : parser.separator() + field;
            }
            outcome.error = "the header row " + CallFieldCheck::shown(header) + " names no " +
                            kNames[column].what + " column (one of: " + listOf(kNames[column]) +
                            ")";
            return outcome;
        }
    }
    // The least number of fields a row must have. For "Name,Number,Date,Duration,Type" the
    // positions are 1 to 4, so 5 are needed.
    const std::size_t needed =
        1 + std::max({*index[kNumber], *index[kDate], *index[kDuration], *index[kDirection]});

    // One object serves the whole file, since its constructor builds an ICU date format.
    CsvDate dates;
    for (;;) {
        next = parser.next(record);
        if (next == CsvParser::Next::Failed) {
            outcome.error = parser.error();
            return outcome;
        }
        if (next == CsvParser::Next::End) {
            break;
        }
        // The parser gives a blank line as one empty field; it is passed over without being
        // reported.
        if (record.fields.size() == 1 && record.fields.front().empty() && !record.problem) {
            continue;  // a blank line
        }
        // New for each row, so a missed call cannot inherit the length of the call before it.
        ImportedCall call;
        bool leftOut = false;
        std::optional<std::string> reason = readRow(record, index, needed, dates, call, leftOut);
        if (reason) {
            // A last row without its line end that cannot be read is where
            // the file was cut.
            if (!record.ended) {
                outcome.error = "the last row (line " + std::to_string(record.line) +
                                ") has no line end and cannot be read (" + *reason +
                                "): the file is cut off";
                return outcome;
            }
            sink.unreadable("line " + std::to_string(record.line), std::move(*reason));
            continue;
        }
        if (leftOut) {
            sink.leftOut("blocked call");
            continue;
        }
        if (!sink.take(call)) {
            outcome.error = "the calls cannot be written";
            return outcome;
        }
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace tollmeter::importers
