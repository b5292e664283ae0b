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
//             stays NULL for a call that nobody answered. libgom 0.3.3 and
//             earlier store a time never set as 1970-01-01T00:00:00Z, so
//             that instant means "not set" here as NULL does.
// A call is final once `end` is set. Its start is `start` (rounded down to
// the second), its length `end` - `answered` rounded to the nearest second,
// or 0 when it was never answered. Only `tel` calls are the phone's own
// minutes: a call of any other protocol (SIP, SIPS) is left out unless the
// reader is asked for VoIP calls too, then recorded with its address as the
// number. A store without the column holds only calls of the phone.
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
        std::vector<Key> voip;          // final VoIP calls left out
    };

    // Every final call of the store open on `db`. A store that has no table
    // yet but libgom's own (GNOME Calls is making it) holds no call.
    static Outcome read(sqlite3* db, bool includeVoip = false);

    // $XDG_DATA_HOME/calls/records.db (~/.local/share/calls/records.db).
    static std::filesystem::path defaultPath();
};

}  // namespace tollmeter::importers
