#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "importers/ByteSource.h"
#include "importers/CallSink.h"

namespace tollmeter::importers {

// A CSV file of calls (RFC 4180, UTF-8) whose first row names the columns,
// in any order and letter case; other columns are ignored:
//   number:    number, phone, phone number, address
//   date:      date, start, time (the forms of CsvDate)
//   duration:  duration, length, seconds (whole seconds, M:SS or H:MM:SS)
//   direction: direction, type: incoming, in, received; outgoing, out,
//              dialled, dialed; missed, rejected (incoming, length 0);
//              blocked (left out)
// The application's own export ("Name,Number,Date,Duration,Type", INCOMING
// and OUTGOING) is such a file; its "UNKNOWN" number is a withheld one, as
// is an empty number.
class CsvCallReader {
public:
    struct Outcome {
        bool ok = false;
        std::string error;  // one line, when !ok
    };

    // Reads every row of `source` into `sink`. Fails when the file as a
    // whole cannot be used: no header, a column missing, not UTF-8, cut off
    // (a quoted field left open, or a last row without its line end that
    // lacks fields), or a failed read; the sink must then not keep what it
    // was given.
    static Outcome read(ByteSource& source, CallSink& sink);

    // A length of whole seconds, M:SS or H:MM:SS; nullopt for anything else.
    static std::optional<std::int64_t> parseDuration(std::string_view text);
};

}  // namespace tollmeter::importers
