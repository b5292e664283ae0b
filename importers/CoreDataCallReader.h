#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "importers/CallSink.h"

namespace tollmeter::importers {

// The call history of iOS 8 and later, CallHistory.storedata: a Core Data
// SQLite store whose table ZCALLRECORD has one row per call:
//   ZADDRESS     the other party (text, or its UTF-8 bytes as a blob); NULL
//                or empty for a withheld number
//   ZDATE        the start, seconds since 2001-01-01 00:00 UTC (real)
//   ZDURATION    seconds (real, rounded to the nearest second)
//   ZORIGINATED  1 for a call made, 0 for one received
//   ZANSWERED    0 for a received call that was not answered (length 0)
//   ZCALLTYPE    1 a phone call, 8 FaceTime video, 16 FaceTime audio
//                (a missing column or NULL: a phone call)
class CoreDataCallReader {
public:
    // Seconds from 1970-01-01 to 2001-01-01 (the Core Data epoch).
    static constexpr std::int64_t kEpochOffset = 978307200;

    struct Outcome {
        bool ok = false;
        std::string error;  // one line, when !ok
    };

    // Reads every row of ZCALLRECORD on `db` into `sink`, in Z_PK order.
    // Fails when the file is no such store (no table ZCALLRECORD or one of
    // its columns, not a database, damaged); the sink must then not keep
    // what it was given.
    static Outcome read(sqlite3* db, CallSink& sink);
};

}  // namespace tollmeter::importers
