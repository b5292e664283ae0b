#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "importers/CallSink.h"

namespace tollmeter::importers {

// The call history of iOS before 8, call_history.db, in the schema the
// device itself has: table `call` with `address`, `date` (seconds since
// 1970), `duration`, `flags` and, from 7.0 on, `face_time_data`. The raw
// flags mean what the sync reads them as for the backup's version: below
// 7.0 5 is outgoing and anything else incoming; from 7.0 on 0 is incoming
// and anything else outgoing. Without a version, a table with
// face_time_data is read as 7.0's. A row without an address is left out, as
// the phone's own sync leaves it.
class LegacyCallHistoryReader {
public:
    struct Outcome {
        bool ok = false;
        std::string error;  // one line, when !ok
    };

    static Outcome read(sqlite3* db, std::string_view version, CallSink& sink);
};

}  // namespace tollmeter::importers
