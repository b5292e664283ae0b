#include "importers/LegacyCallHistoryReader.h"

#include <vector>

#include "importers/CallFieldCheck.h"
#include "importers/SqliteSource.h"
#include "platform/SystemVersion.h"

namespace tollmeter::importers {

LegacyCallHistoryReader::Outcome LegacyCallHistoryReader::read(sqlite3* db,
                                                               std::string_view version,
                                                               CallSink& sink) {
    Outcome outcome;
    std::vector<std::string> columns;
    if (!SqliteSource::columns(db, "call", {"address", "date", "duration", "flags"}, columns,
                               outcome.error)) {
        return outcome;
    }
    if (columns.empty()) {
        outcome.error = "no table call: not a call history of iOS before 8";
        return outcome;
    }
    const bool faceTimeColumn = SqliteSource::has(columns, "face_time_data");
    const bool from7 =
        version.empty() ? faceTimeColumn : SystemVersion::leadingNumber(version) >= 7.0f;
    const std::string sql =
        "SELECT ROWID, " + SqliteSource::textColumns("address") + ", date, duration, flags, " +
        (faceTimeColumn ? "face_time_data IS NOT NULL" : "0") + " FROM call ORDER BY ROWID";
    SqliteStatement row(db, sql);
    if (!row.prepared()) {
        outcome.error = SqliteSource::failure(db);
        return outcome;
    }
    const bool read = row.forEachRow([&] {
        std::string place = "call row " + std::to_string(row.columnInt64(0));
        auto unreadable = [&](std::string reason) {
            sink.unreadable(std::move(place), std::move(reason));
        };
        const std::optional<std::string> addressText = SqliteSource::text(row, 1);
        if (!addressText) {
            sink.leftOut("call without an address");
            return true;
        }
        std::string reason;
        std::optional<std::string> address = CallFieldCheck::address(*addressText, reason);
        if (!address) {
            unreadable(reason);
            return true;
        }
        if (row.columnType(3) != SQLITE_INTEGER) {
            unreadable("date " + CallFieldCheck::shown(row.columnText(3)) +
                       " is not a whole number of seconds");
            return true;
        }
        ImportedCall call;
        call.start = row.columnInt64(3);
        if (!CallFieldCheck::start(call.start, reason)) {
            unreadable(reason);
            return true;
        }
        if (row.columnType(4) != SQLITE_INTEGER) {
            unreadable("duration " + CallFieldCheck::shown(row.columnText(4)) +
                       " is not a whole number of seconds");
            return true;
        }
        call.duration = row.columnInt64(4);
        if (!CallFieldCheck::duration(call.duration, reason)) {
            unreadable(reason);
            return true;
        }
        if (row.columnType(5) != SQLITE_INTEGER) {
            unreadable("flags " + CallFieldCheck::shown(row.columnText(5)) + " are not a number");
            return true;
        }
        const std::int64_t flags = row.columnInt64(5);
        call.outgoing = from7 ? flags != 0 : flags == 5;
        if (row.columnInt64(6) != 0) {
            sink.leftOut("FaceTime call");
            return true;
        }
        call.address = std::move(*address);
        if (!sink.take(call)) {
            outcome.error = "the calls cannot be written";
            return false;
        }
        return true;
    });
    if (!read) {
        outcome.error = SqliteSource::failure(db);
    }
    if (!outcome.error.empty()) {
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace tollmeter::importers
