#include "importers/GnomeCallsReader.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "importers/CallFieldCheck.h"
#include "importers/IsoTime.h"
#include "importers/SqliteSource.h"

namespace tollmeter::importers {

namespace {

// The texts of a point in time are short; a damaged one of any size is
// read no further than this.
constexpr int kLongestTime = 64;

std::string timeColumn(const char* name) {
    return "substr(\"" + std::string(name) + "\", 1, " + std::to_string(kLongestTime) + ")";
}

}  // namespace

std::filesystem::path GnomeCallsReader::defaultPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (dataHome != nullptr && *dataHome == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "") / ".local/share";
    }
    return base / "calls" / "records.db";
}

GnomeCallsReader::Outcome GnomeCallsReader::read(sqlite3* db, bool includeVoip) {
    Outcome outcome;
    // Only a real table is read: a view of that name may give rows without
    // end (a recursive one), and sorting them would fill the disk with
    // SQLite's temporary file.
    {
        SqliteStatement kind(db,
                             "SELECT type FROM sqlite_master WHERE name = 'calls' COLLATE NOCASE "
                             "AND type = 'view'");
        bool view = false;
        if (!kind.forEachRow([&] { view = true; })) {
            outcome.error = SqliteSource::failure(db);
            return outcome;
        }
        if (view) {
            outcome.error = "calls is a view, no table: not a call history of GNOME Calls";
            return outcome;
        }
    }
    std::vector<std::string> columns;
    if (!SqliteSource::columns(db, "calls", {"id", "target", "inbound", "start", "answered", "end"},
                               columns, outcome.error)) {
        return outcome;
    }
    if (columns.empty()) {
        // GNOME Calls makes the file first and its tables a moment later (or
        // only libgom's own so far): nothing to read yet.
        SqliteStatement tables(db,
                               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name "
                               "NOT IN ('_gom_version', 'sqlite_sequence')");
        std::int64_t count = -1;
        if (!tables.forEachRow([&] { count = tables.columnInt64(0); })) {
            outcome.error = SqliteSource::failure(db);
            return outcome;
        }
        if (count == 0) {
            outcome.ok = true;
            return outcome;
        }
        outcome.error = "no table calls: not a call history of GNOME Calls";
        return outcome;
    }
    // The protocol is a short word; a damaged one of any size is read no
    // further than this.
    const std::string protocol =
        SqliteSource::has(columns, "protocol") ? "substr(protocol, 1, 8)" : "'tel'";
    const std::string sql = "SELECT id, " + SqliteSource::textColumns("target") + ", inbound, " +
                            timeColumn("start") + ", " + timeColumn("answered") + ", " +
                            timeColumn("end") + ", " + protocol +
                            " FROM calls WHERE \"end\" IS NOT NULL ORDER BY id";
    SqliteStatement row(db, sql);
    if (!row.prepared()) {
        outcome.error = SqliteSource::failure(db);
        return outcome;
    }
    const bool read = row.forEachRow([&] {
        const std::int64_t id = row.columnInt64(0);
        auto problem = [&](std::string reason) {
            outcome.problems.push_back({id, std::move(reason)});
        };
        auto time = [&](int column) -> std::optional<std::int64_t> {
            if (row.columnType(column) == SQLITE_NULL) {
                return std::nullopt;
            }
            return IsoTime::parseMicroseconds(row.columnText(column));
        };
        // NULL, or the epoch that libgom 0.3.3 and earlier write for a time
        // never set.
        auto unset = [&](int column) {
            return row.columnType(column) == SQLITE_NULL || time(column) == std::int64_t{0};
        };
        if (unset(6)) {
            return true;  // still going on
        }
        const std::optional<std::int64_t> start = time(4);
        if (!start) {
            problem("start " + CallFieldCheck::shown(row.columnText(4)) +
                    " is not an ISO 8601 time with its offset");
            return true;
        }
        if (*start == 0) {
            problem("the call has no start time");
            return true;
        }
        const std::optional<std::int64_t> end = time(6);
        if (!end) {
            problem("end " + CallFieldCheck::shown(row.columnText(6)) +
                    " is not an ISO 8601 time with its offset");
            return true;
        }
        Final final;
        final.key = {id, *start};
        final.call.start = IsoTime::floorSeconds(*start);
        std::string reason;
        if (!CallFieldCheck::start(final.call.start, reason)) {
            problem(reason);
            return true;
        }
        if (*end < *start) {
            problem("the call ends before it starts");
            return true;
        }
        if (!unset(5)) {
            const std::optional<std::int64_t> answered = time(5);
            if (!answered) {
                problem("answered " + CallFieldCheck::shown(row.columnText(5)) +
                        " is not an ISO 8601 time with its offset");
                return true;
            }
            if (*end < *answered) {
                problem("the call ends before it was answered");
                return true;
            }
            const std::int64_t micros = *end - *answered;
            final.call.duration =
                micros / IsoTime::kMicrosPerSecond +
                (micros % IsoTime::kMicrosPerSecond >= IsoTime::kMicrosPerSecond / 2 ? 1 : 0);
            if (!CallFieldCheck::duration(final.call.duration, reason)) {
                problem(reason);
                return true;
            }
        }
        const int inboundType = row.columnType(3);
        if (inboundType != SQLITE_INTEGER) {
            problem("inbound " + CallFieldCheck::shown(row.columnText(3)) + " is not 0 or 1");
            return true;
        }
        final.call.outgoing = row.columnInt64(3) == 0;
        // GNOME Calls writes the protocol in lower case; a row of a store
        // without it, or with none set, is a call of the phone.
        const std::string_view kind = row.columnText(7);
        if (!includeVoip && !kind.empty() && kind != "tel") {
            outcome.voip.push_back(final.key);
            return true;
        }
        const std::optional<std::string> target = SqliteSource::text(row, 1);
        std::optional<std::string> address =
            CallFieldCheck::address(target.value_or(std::string()), reason);
        if (!address) {
            problem(reason);
            return true;
        }
        if (address->starts_with("tel:")) {
            address->erase(0, 4);
        }
        final.call.address = std::move(*address);
        outcome.finals.push_back(std::move(final));
        return true;
    });
    if (!read) {
        outcome.error = SqliteSource::failure(db);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace tollmeter::importers
