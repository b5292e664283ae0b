/*
 * Turns the rows of ZCALLRECORD into calls. The table's columns are looked up first, because the
 * query depends on which of the optional ones exist; then each row ends in one call on the sink:
 * taken, left out or unreadable. A row that cannot be used does not stop the reading, but a SQLite
 * failure or a sink that refuses a call fails the whole read, even though earlier rows have
 * already been handed over.
 */
#include "importers/CoreDataCallReader.h"

#include <cmath>
#include <vector>

#include "importers/CallFieldCheck.h"
#include "importers/SqliteSource.h"

namespace tollmeter::importers {

namespace {

// Seconds of a real number, or nullopt when it is no finite number within
// what the history could hold at all.
std::optional<std::int64_t> wholeSeconds(double value, bool roundDown) {
    // Checked before the cast, because converting a double outside the range of int64 is
    // undefined. The limit also leaves ample room for adding kEpochOffset.
    constexpr double kLimit = 1e15;
    if (!std::isfinite(value) || value > kLimit || value < -kLimit) {
        return std::nullopt;
    }
    // floor keeps a start in the second it falls in, also before 2001: -0.5 becomes -1. round
    // takes a length to the nearest second, so 59.5 becomes 60.
    return static_cast<std::int64_t>(roundDown ? std::floor(value) : std::round(value));
}

std::string shownNumber(const SqliteStatement& row, int column) {
    if (row.columnType(column) == SQLITE_NULL) {
        return "NULL";
    }
    return CallFieldCheck::shown(row.columnText(column));
}

}  // namespace

CoreDataCallReader::Outcome CoreDataCallReader::read(sqlite3* db, CallSink& sink) {
    Outcome outcome;
    std::vector<std::string> columns;
    if (!SqliteSource::columns(db, "ZCALLRECORD", {"ZADDRESS", "ZDATE", "ZDURATION", "ZORIGINATED"},
                               columns, outcome.error)) {
        return outcome;
    }
    if (columns.empty()) {
        outcome.error = "no table ZCALLRECORD: not a call history of iOS 8 or later";
        return outcome;
    }
    const bool answered = SqliteSource::has(columns, "ZANSWERED");
    const bool callType = SqliteSource::has(columns, "ZCALLTYPE");
    // A missing optional column is selected as NULL, so the column numbers below stay the same for
    // every store. The address takes up columns 1 and 2, followed by the date at 3, duration at 4,
    // ZORIGINATED at 5, ZANSWERED at 6 and ZCALLTYPE at 7.
    const std::string sql = "SELECT ROWID, " + SqliteSource::textColumns("ZADDRESS") +
                            ", ZDATE, ZDURATION, ZORIGINATED, " +
                            (answered ? "ZANSWERED" : "NULL") + ", " +
                            (callType ? "ZCALLTYPE" : "NULL") + " FROM ZCALLRECORD ORDER BY ROWID";
    SqliteStatement row(db, sql);
    if (!row.prepared()) {
        outcome.error = SqliteSource::failure(db);
        return outcome;
    }
    // The callback returns true to go on to the next row, also after a bad one, and false to stop.
    const bool read = row.forEachRow([&] {
        std::string place = "ZCALLRECORD row " + std::to_string(row.columnInt64(0));
        // Moves `place` away, so it may be called once per row; each use is followed by a return.
        auto unreadable = [&](std::string reason) {
            sink.unreadable(std::move(place), std::move(reason));
        };
        ImportedCall call;
        if (row.columnType(7) != SQLITE_NULL) {
            const std::optional<double> type = SqliteSource::number(row, 7);
            // 1 a phone call; 8 FaceTime video and 16 FaceTime audio, which
            // are no operator minutes; 0 a call another app (WhatsApp,
            // Signal, Teams) placed through the phone's call screen.
            if (type == 8.0 || type == 16.0) {
                sink.leftOut("FaceTime call");
                return true;
            }
            if (type == 0.0) {
                sink.leftOut("call of other apps");
                return true;
            }
            // A type that is no number leaves `type` empty, which equals none of the values above
            // and so ends up here as unknown.
            if (type != 1.0) {
                unreadable("unknown call type " + shownNumber(row, 7));
                return true;
            }
        }
        const std::optional<double> originated = SqliteSource::number(row, 5);
        if (!originated) {
            unreadable("ZORIGINATED " + shownNumber(row, 5) + " is not 0 or 1");
            return true;
        }
        // Any number other than 0 counts as a call made.
        call.outgoing = *originated != 0.0;
        const std::optional<double> date = SqliteSource::number(row, 3);
        const std::optional<std::int64_t> since2001 =
            date ? wholeSeconds(*date, true) : std::nullopt;
        if (!since2001) {
            unreadable("date " + shownNumber(row, 3) + " is not a number of seconds");
            return true;
        }
        // From here the start counts from 1970: a ZDATE of 0 becomes 978307200. The range check
        // has to come after this shift.
        call.start = *since2001 + kEpochOffset;
        std::string reason;
        if (!CallFieldCheck::start(call.start, reason)) {
            unreadable(reason);
            return true;
        }
        const std::optional<double> length = SqliteSource::number(row, 4);
        const std::optional<std::int64_t> seconds =
            length ? wholeSeconds(*length, false) : std::nullopt;
        if (!seconds) {
            unreadable("duration " + shownNumber(row, 4) + " is not a number of seconds");
            return true;
        }
        if (!CallFieldCheck::duration(*seconds, reason)) {
            unreadable(reason);
            return true;
        }
        const std::optional<double> wasAnswered = SqliteSource::number(row, 6);
        // Only a received call with a clear 0 loses its length. When ZANSWERED is NULL or the
        // column is missing, `wasAnswered` is empty, does not equal 0.0, and the length stays.
        call.duration = !call.outgoing && wasAnswered == 0.0 ? 0 : *seconds;
        const std::optional<std::string> addressText = SqliteSource::text(row, 1);
        std::optional<std::string> address =
            CallFieldCheck::address(addressText.value_or(std::string()), reason);
        if (!address) {
            unreadable(reason);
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
    // The error text decides, so a sink that refused a call fails the read too.
    if (!outcome.error.empty()) {
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace tollmeter::importers
