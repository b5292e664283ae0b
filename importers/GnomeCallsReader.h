#pragma once

#include <sqlite3.h>

#include <compare>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "importers/ImportedCall.h"

namespace tollmeter::importers {

// The call history of GNOME Calls (the dialer of Linux phones), the SQLite
// file records.db that it writes through libgom: table `calls`, one row per
// call, inserted when the call starts:
//   id        integer key
//   target    the number, or the SIP address of a VoIP call
//   inbound   1 for a call received
//   protocol  "tel", "sip" or "sips" (a column since the store's version 2)
//   start, answered, end
//             ISO 8601 texts with their offset (UTC, as libgom stores a
//             GDateTime); `answered` and `end` are set later, `answered`
//             stays NULL for a call that nobody answered.
// A call is final once `end` is set. Its start is `start` (rounded down to
// the second), its length `end` - `answered` rounded to the nearest second,
// or 0 when it was never answered. SIP calls are calls like the others,
// with their address as the number.
class GnomeCallsReader {
public:
    // What tells one call of the file from every other, also after GNOME
    // Calls deleted rows and a later call got a freed id back.
    struct Key {
        std::int64_t id = 0;
        std::int64_t startMicros = 0;
        auto operator<=>(const Key&) const = default;
    };
    struct Final {
        Key key;
        ImportedCall call;
    };
    struct Problem {
        std::int64_t id = 0;
        std::string reason;
    };
    struct Outcome {
        bool ok = false;
        std::string error;              // one line, when !ok
        std::vector<Final> finals;      // in id order
        std::vector<Problem> problems;  // final rows that give no call
    };

    // Every final call of the store open on `db`. A store that has no table
    // yet but libgom's own (GNOME Calls is making it) holds no call.
    static Outcome read(sqlite3* db);

    // $XDG_DATA_HOME/calls/records.db (~/.local/share/calls/records.db).
    static std::filesystem::path defaultPath();
};

}  // namespace tollmeter::importers
