/*
 * Copies finished calls from records.db into the call history, in passes that can be repeated.
 * pass() gets the final calls from GnomeCallsReader, drops those whose keys readState() finds in
 * the history, and hands the rest to a HistoryImport. The keys are inserted over the import's own
 * connection, so they are committed together with the calls, and a pass that fails before the
 * commit leaves its calls to a later one. settled() holds back live passes only. m_reported and
 * m_voipLeftOut live in memory, so a new bridge object reports those rows again.
 */
#include "importers/GnomeCallsBridge.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>

#include "importers/HistoryImport.h"
#include "importers/SqliteSource.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter::importers {

namespace {

const std::string kCreateState = std::string("CREATE TABLE IF NOT EXISTS ") +
                                 GnomeCallsBridge::kStateTable +
                                 " (record_id INTEGER NOT NULL, start_us INTEGER NOT NULL, "
                                 "PRIMARY KEY (record_id, start_us)) WITHOUT ROWID";

}  // namespace

bool GnomeCallsBridge::readState(std::set<GnomeCallsReader::Key>& keys, std::string& error) const {
    SqliteDatabase db;
    if (!db.open(m_history, SqliteDatabase::Mode::Reading)) {
        error = "cannot open the call history " + m_history.string() + ": " + db.errorMessage();
        return false;
    }
    std::vector<std::string> columns;
    if (!SqliteSource::columns(db.get(), kStateTable, columns, error)) {
        error = "the call history " + m_history.string() + ": " + error;
        return false;
    }
    if (columns.empty()) {
        return true;  // nothing brought over yet
    }
    SqliteStatement rows(db.get(), std::string("SELECT record_id, start_us FROM ") + kStateTable);
    if (!rows.forEachRow([&] { keys.insert({rows.columnInt64(0), rows.columnInt64(1)}); })) {
        error = "the call history " + m_history.string() + ": " + SqliteSource::failure(db.get());
        return false;
    }
    return true;
}

bool GnomeCallsBridge::settled() const {
    // The header of an SQLite file: its write and read versions at offsets
    // 18 and 19 are 2 in WAL mode.
    char header[100] = {};
    std::ifstream in(m_records, std::ios::binary);
    in.read(header, sizeof header);
    if (in.gcount() == sizeof header && header[18] == 2 && header[19] == 2) {
        return true;
    }
    struct stat status {};
    // A failed stat counts as settled: the pass goes on to open the file, where a lasting fault
    // gives an error instead of endless retries.
    if (::stat(m_records.c_str(), &status) != 0) {
        return true;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The nanosecond part may be negative: a change at 10.9 s seen at 12.1 s gives 2000 - 800 =
    // 1200 ms, which is settled.
    const std::int64_t ageMs = (now.tv_sec - status.st_mtim.tv_sec) * 1000 +
                               (now.tv_nsec - status.st_mtim.tv_nsec) / 1000000;
    // A negative age means the change lies ahead of the clock, as after the clock was set back;
    // waiting could last until it catches up.
    return ageMs >= kSettleMs || ageMs < 0;
}

GnomeCallsBridge::Pass GnomeCallsBridge::pass(bool live) {
    Pass pass;
    // Returns a copy of pass as filled so far, so a failed pass can still carry newProblems and
    // newVoipLeftOut. The caller has to take them from it: they are already marked as reported,
    // and this object does not give them again.
    auto fail = [&](std::string error) {
        pass.ok = false;
        pass.error = std::move(error);
        return pass;
    };
    std::error_code ec;
    if (!std::filesystem::exists(m_records, ec)) {
        pass.recordsMissing = true;
        return pass;
    }
    if (live && !settled()) {
        pass.retry = true;
        return pass;
    }
    // Declared outside the block so that it outlives the connection to records.db, which ends
    // before the history is opened; the pointers in fresh refer to read.finals.
    GnomeCallsReader::Outcome read;
    {
        SqliteDatabase records;
        if (!records.open(m_records, SqliteDatabase::Mode::ReadOnly)) {
            return fail(m_records.string() + ": " + records.errorMessage());
        }
        read = GnomeCallsReader::read(records.get(), m_includeVoip);
    }
    if (!read.ok) {
        return fail(m_records.string() + ": " + read.error);
    }
    for (const GnomeCallsReader::Problem& problem : read.problems) {
        if (m_reported.insert({problem.id, problem.reason}).second) {
            pass.newProblems.push_back("row " + std::to_string(problem.id) + ": " + problem.reason);
        }
    }
    for (const GnomeCallsReader::Key& key : read.voip) {
        if (m_voipLeftOut.insert(key).second) {
            ++pass.newVoipLeftOut;
        }
    }
    std::set<GnomeCallsReader::Key> known;
    std::string error;
    if (!readState(known, error)) {
        return fail(error);
    }
    std::vector<const GnomeCallsReader::Final*> fresh;
    for (const GnomeCallsReader::Final& final : read.finals) {
        if (!known.contains(final.key)) {
            fresh.push_back(&final);
        }
    }
    if (fresh.empty()) {
        return pass;
    }

    // The finals come in id order, not by start, so the whole list is searched: starts 500, 300
    // and 900 give the range 300 to 900. front() needs the check for an empty list above.
    std::pair<std::int64_t, std::int64_t> range{fresh.front()->call.start,
                                                fresh.front()->call.start};
    for (const GnomeCallsReader::Final* final : fresh) {
        range.first = std::min(range.first, final->call.start);
        range.second = std::max(range.second, final->call.start);
    }
    HistoryImport import;
    if (!import.open(m_history, m_version, error, range)) {
        return fail("cannot write the call history: " + error);
    }
    sqlite3* db = import.connection();
    if (sqlite3_exec(db, kCreateState.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("cannot write the call history: " + std::string(sqlite3_errmsg(db)));
    }
    SqliteStatement remember(db, std::string("INSERT OR IGNORE INTO ") + kStateTable +
                                     " (record_id, start_us) VALUES (?, ?)");
    if (!remember.prepared()) {
        return fail("cannot write the call history: " + std::string(sqlite3_errmsg(db)));
    }
    std::vector<ImportedCall> added;
    for (const GnomeCallsReader::Final* final : fresh) {
        remember.bindInt64(1, final->key.id);
        remember.bindInt64(2, final->key.startMicros);
        if (!remember.run()) {
            return fail("cannot write the call history: " + std::string(sqlite3_errmsg(db)));
        }
        // Another bridge on the same history took it meanwhile.
        if (sqlite3_changes(db) == 0) {
            // An ignored insert changes 0 rows. The count is read before take(), since another
            // write on this connection would replace it.
            continue;
        }
        // take() also succeeds for a call that the history already holds, so only a rise of this
        // counter shows that the call was appended. Its key is kept in both cases.
        const std::size_t before = import.summary().added;
        if (!import.take(final->call)) {
            return fail("cannot write the call history: " + import.writeError());
        }
        if (import.summary().added > before) {
            added.push_back(final->call);
        }
    }
    remember = SqliteStatement();
    if (!import.commit(error)) {
        return fail("cannot write the call history: " + error);
    }
    // Set only after the commit, so a failed pass lists no call as added.
    pass.added = std::move(added);
    pass.alreadyThere = import.summary().alreadyThere;
    return pass;
}

}  // namespace tollmeter::importers
