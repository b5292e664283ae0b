#include "engine/CallStoreSync.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/CallHelper.h"
#include "engine/CallRecord.h"
#include "engine/HistoryMark.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteFailure.h"
#include "platform/SqliteStatement.h"
#include "platform/SystemVersion.h"

namespace tollmeter {

namespace {

// The rows the watermarks select (?1 the sent bound, ?2 the received bound,
// each a watermark less the look-back). AND binds tighter than OR:
// face_time_data limits only the incoming rows.
constexpr const char* kWhereBefore7 = "(date >=?1 AND flags = 5) OR (date >=?2 AND flags <> 5)";
constexpr const char* kWhereFrom7 =
    "(date >=?1 AND flags <> 0) OR (date >=?2 AND flags = 0) AND face_time_data IS NULL";
// The rows of either direction that the version's query copies, whatever
// their date.
constexpr const char* kDirectionsBefore7 = "(flags = 5 OR flags <> 5)";
constexpr const char* kDirectionsFrom7 = "(flags <> 0 OR flags = 0 AND face_time_data IS NULL)";
constexpr const char* kInsert =
    "insert into main.call (address, date, duration, flags, id) values (?,?,?,?,?)";
constexpr const char* kColumns = "address, date, duration, flags, id";

std::string datedWhere(float version) {
    return std::string("(") + (version < 7.0f ? kWhereBefore7 : kWhereFrom7) + ")";
}

// The rows that arrived after the history mark (ROWID from ?3 on) and that
// the watermarks do not select. The ROWID bound leads, so that SQLite reads
// only the rows past the mark.
std::string arrivedWhere(float version) {
    return "ROWID >= ?3 AND " + datedWhere(version) + " IS NOT TRUE AND " +
           (version < 7.0f ? kDirectionsBefore7 : kDirectionsFrom7);
}

// The sync's rows of `table` in ROWID order: the watermarks' rows, then,
// merged in by ROWID, those that arrived after the mark. The first part is
// the scan the watermarks always took; the second reads only the rows past
// the mark.
std::string selection(float version, const std::string& table) {
    return std::string("select ") + kColumns + ", ROWID from " + table + " where " +
           datedWhere(version) + " union all select " + kColumns + ", ROWID from " + table +
           " where " + arrivedWhere(version) + " order by 6";
}

TimePoint minus(TimePoint value, TimePoint amount) {
    return value < std::numeric_limits<TimePoint>::min() + amount
               ? std::numeric_limits<TimePoint>::min()
               : value - amount;
}

TimePoint plusOne(TimePoint value) {
    return value == std::numeric_limits<TimePoint>::max() ? value : value + 1;
}

// One call as the store holds it.
struct StoredCall {
    std::string address;
    std::int64_t date;
    std::int64_t duration;
    std::int64_t flags;
    std::int64_t id;

    bool operator==(const StoredCall& other) const {
        return std::tie(date, duration, flags, id, address) ==
               std::tie(other.date, other.duration, other.flags, other.id, other.address);
    }
};

struct StoredCallHash {
    std::size_t operator()(const StoredCall& call) const {
        std::size_t h = std::hash<std::string>{}(call.address);
        for (std::int64_t part : {call.date, call.duration, call.flags, call.id}) {
            h ^= std::hash<std::int64_t>{}(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        }
        return h;
    }
};

// The calls of the store from a given date on, as a multiset: a history row
// that finds a copy here was copied by an earlier sync and is skipped. Every
// row the sync reads starts at or after that date.
class StoredCalls {
public:
    StoredCalls(sqlite3* store, TimePoint lowBound) : m_db(store), m_lowBound(lowBound) {}

    // False when the store's calls cannot all be read: a part of them would
    // leave calls unrecognised, to be copied a second time.
    bool load() {
        SqliteStatement rows(
            m_db, "select address, date, duration, flags, id from main.call where date >= ?");
        rows.bindInt64(1, m_lowBound);
        const bool read = rows.forEachRow([&] {
            StoredCall call{std::string(rows.columnText(0)), rows.columnInt64(1),
                            rows.columnInt64(2), rows.columnInt64(3), rows.columnInt64(4)};
            ++m_counts[std::move(call)];
        });
        if (!read) {
            m_failure = SqliteFailure::of(rows);
        }
        return read;
    }

    // Why load() failed.
    const SqliteFailure& failure() const { return m_failure; }

    bool empty() const { return m_counts.empty(); }

    // True when the call has a copy in the store that no earlier row of this
    // sync claimed; claims it.
    bool claim(const StoredCall& call) {
        if (m_counts.empty()) {
            return false;
        }
        auto found = m_counts.find(call);
        if (found == m_counts.end() || found->second == 0) {
            return false;
        }
        --found->second;
        return true;
    }

private:
    sqlite3* m_db;
    TimePoint m_lowBound;
    std::unordered_map<StoredCall, std::int64_t, StoredCallHash> m_counts;
    SqliteFailure m_failure;
};

// True when the store holds a call from `date` on (through the date index),
// and when that cannot be read: the sync then takes the careful way, which
// reads the store's calls and fails if they cannot be read.
bool storeHasCallsFrom(sqlite3* store, TimePoint date) {
    SqliteStatement any(store, "select 1 from main.call where date >= ? limit 1");
    any.bindInt64(1, date);
    bool found = false;
    const bool read = any.forEachRow([&] {
        found = true;
        return false;
    });
    return found || !read;
}

// The bounds of the rows a sync reads: per direction the date from which
// the watermarks select rows, and the first ROWID after the history mark.
// Without a mark the watermarks select every row, and none is read as
// arrived.
struct Bounds {
    TimePoint sentFrom = std::numeric_limits<TimePoint>::min();
    TimePoint receivedFrom = std::numeric_limits<TimePoint>::min();
    std::int64_t arrivedFrom = std::numeric_limits<std::int64_t>::max();

    static Bounds of(TimePoint received, TimePoint sent,
                     const std::optional<HistoryMark::Row>& mark) {
        if (!mark) {
            return {};
        }
        return {minus(sent, CallHelper::kSyncLookBack), minus(received, CallHelper::kSyncLookBack),
                plusOne(mark->rowid)};
    }

    void bind(SqliteStatement& statement) const {
        statement.bindInt64(1, sentFrom);
        statement.bindInt64(2, receivedFrom);
        statement.bindInt64(3, arrivedFrom);
    }
};

constexpr const char* kCountable = "address is not null and date <= 9223372036854775807";

// The earliest date of the history rows that the sync reads, or the largest
// date when it reads none. With `arrivedOnly`, of the rows that arrived
// after the mark alone, found through the ROWID.
TimePoint earliestToCopy(sqlite3* history, float version, const Bounds& bounds, bool arrivedOnly) {
    std::string sql =
        std::string("select min(cast(date as integer)) as earliest from call where ") + kCountable +
        " and " + arrivedWhere(version);
    if (!arrivedOnly) {
        sql = "select min(earliest) from (" + sql +
              " union all select min(cast(date as integer)) from call where " + kCountable +
              " and " + datedWhere(version) + ")";
    }
    SqliteStatement earliest(history, sql);
    if (!earliest.prepared()) {
        return std::numeric_limits<TimePoint>::min();
    }
    bounds.bind(earliest);
    // Unread, the bound stays where the watermarks put it (the safe side).
    TimePoint date = std::numeric_limits<TimePoint>::min();
    const bool read = earliest.forEachRow([&] {
        date = earliest.columnType(0) == SQLITE_NULL ? std::numeric_limits<TimePoint>::max()
                                                     : earliest.columnInt64(0);
        return false;
    });
    return read ? date : std::numeric_limits<TimePoint>::min();
}

// A date that is a number within the 64-bit range; texts, blobs and
// absurd reals are damage.
bool isNumericDate(const SqliteStatement& query) {
    switch (query.columnType(1)) {
        case SQLITE_INTEGER:
            return true;
        case SQLITE_FLOAT:
            return query.columnDouble(1) <= 9223372036854775807.0;
        default:
            return false;
    }
}

std::int32_t directionCode(float version, std::int64_t raw) {
    if (version < 7.0f) {
        return raw == 5 ? CallRecord::kOutgoing : CallRecord::kIncoming;
    }
    return raw == 0 ? CallRecord::kIncoming : CallRecord::kOutgoing;
}

// A file name as a read-only SQLite URI.
std::string readOnlyUri(const std::filesystem::path& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?mode=ro";
}

// The copy of one sync as a single INSERT ... SELECT from the history
// attached to the store: the same rows, in the same order, with the same
// conversions as the row-by-row copy (NULL addresses skipped, an empty one
// stored as "UNKNOWN", values read as integers, flags turned into direction
// codes). It is only correct when no history row can already be in the store.
// Sets `top` to the selected row with the highest ROWID, read in the same
// snapshot of the history (the store's transaction holds it). Returns false
// with SQLite's reason in `failure` when a statement fails.
bool bulkCopy(sqlite3* store, float version, const Bounds& bounds, TimePoint lowBound,
              CallStoreSync::Held& copied, std::optional<HistoryMark::Row>& top,
              SqliteFailure& failure) {
    std::string sql =
        "insert into main.call (address, date, duration, flags, id) select case when "
        "address = '' then 'UNKNOWN' else address end, cast(date as integer), "
        "ifnull(cast(duration as integer), 0), ";
    sql += version < 7.0f ? "case when ifnull(cast(flags as integer), 0) = 5 then 5 else 4 end"
                          : "case when ifnull(cast(flags as integer), 0) = 0 then 4 else 5 end";
    // Texts and blobs sort after every number: the bound keeps the numeric
    // dates, as the row-by-row copy does.
    // Without a mark no row is read as arrived: the watermarks' query alone
    // (the first sync of a store copies the whole history this way).
    sql += ", ifnull(cast(id as integer), 0) from ";
    sql += bounds.arrivedFrom == std::numeric_limits<std::int64_t>::max()
               ? std::string("hist.call where ") + kCountable + " and " + datedWhere(version) +
                     " order by ROWID asc"
               : "(" + selection(version, "hist.call") + ") where " + kCountable;
    SqliteStatement insert(store, sql);
    bounds.bind(insert);
    if (!insert.run()) {
        failure = SqliteFailure::of(insert);
        return false;
    }
    // The store held no call from `lowBound` on, and every copied call starts
    // there or later: the latest calls from there on are the ones just copied
    // (found through the date index, newest first).
    SqliteStatement latest(store,
                           "select date from main.call where date >= ? and flags = ? order by "
                           "date desc limit 1");
    for (std::int32_t direction : {CallRecord::kIncoming, CallRecord::kOutgoing}) {
        latest.bindInt64(1, lowBound);
        latest.bindInt64(2, direction);
        const bool read = latest.forEachRow([&] {
            (direction == CallRecord::kOutgoing ? copied.sent : copied.received) =
                latest.columnInt64(0);
            return false;
        });
        if (!read) {
            failure = SqliteFailure::of(latest);
            return false;
        }
    }
    // Of each part of the selection, the row with the highest ROWID: from
    // the top down, mostly the first row looked at.
    std::optional<std::int64_t> highest;
    for (const std::string& where : {datedWhere(version), arrivedWhere(version)}) {
        SqliteStatement last(
            store, "select ROWID from hist.call where " + where + " order by ROWID desc limit 1");
        bounds.bind(last);
        const bool read = last.forEachRow([&] {
            highest = std::max(highest.value_or(last.columnInt64(0)), last.columnInt64(0));
            return false;
        });
        if (!read) {
            failure = SqliteFailure::of(last);
            return false;
        }
    }
    if (highest) {
        top = HistoryMark::rowAt(store, "hist.call", *highest);
    }
    return true;
}

std::string fileText(const std::filesystem::path& path) {
    return path.string();
}

}  // namespace

int CallStoreSync::copyFrom(TimePoint received, TimePoint sent, std::vector<TimePoint>& returnValue,
                            Held* held, std::string* reason) {
    if (reason != nullptr) {
        reason->clear();
    }
    const float version = SystemVersion::current();
    const std::filesystem::path historyPath = CallHelper::getDBPath();
    const std::filesystem::path storePath = DevicePaths::callStore();
    auto failed = [reason](int code, std::string why) {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return code;
    };

    SqliteDatabase history;
    if (!history.open(historyPath, SqliteDatabase::Mode::Reading)) {
        return failed(CallHelper::kSyncHistoryUnavailable, "cannot open the system call history " +
                                                               fileText(historyPath) + ": " +
                                                               history.errorMessage());
    }
    SqliteDatabase store;
    if (!store.open(storePath, SqliteDatabase::Mode::ReadWriteCreate)) {
        return failed(
            CallHelper::kSyncStoreUnavailable,
            "cannot open the call store " + fileText(storePath) + ": " + store.errorMessage());
    }
    SqliteStatement query(history.get(), selection(version, "call"));
    if (!query.prepared()) {
        return failed(CallHelper::kSyncQueryFailed,
                      "cannot prepare the query of the system call history " +
                          fileText(historyPath) + ": " + query.errorMessage());
    }

    SqliteStatement insert(store.get(), kInsert);
    if (!insert.prepared()) {
        return failed(CallHelper::kSyncInsertUnprepared,
                      "cannot prepare the insert into the call store " + fileText(storePath) +
                          ": " + insert.errorMessage());
    }

    // Rows that arrived after the last committed sync are read whatever their
    // date. Without a mark, or when the history no longer holds the mark's
    // row (another file, its top rows pruned and their ROWIDs given out
    // again), every row is read once, and the store's copies recognised.
    const std::optional<HistoryMark::Row> mark = HistoryMark::read(store.get());
    const bool markHeld = mark && HistoryMark::heldBy(history.get(), *mark);
    const Bounds bounds = Bounds::of(received, sent, markHeld ? mark : std::nullopt);
    bounds.bind(query);

    // Only store rows from the earliest history row to copy on can be copies
    // of history rows: with stale watermarks (a lost settings file) that
    // keeps the rows to recognise to the overlap of the two files. Rows that
    // arrived after the mark may be older than the watermarks' rows (found
    // through the ROWID, only when the store holds any call at all).
    TimePoint lowBound = std::min(bounds.sentFrom, bounds.receivedFrom);
    bool overlap = storeHasCallsFrom(store.get(), lowBound);
    if (!overlap && storeHasCallsFrom(store.get(), std::numeric_limits<TimePoint>::min())) {
        lowBound = std::min(lowBound, earliestToCopy(history.get(), version, bounds, true));
        overlap = storeHasCallsFrom(store.get(), lowBound);
    }
    if (overlap) {
        lowBound = earliestToCopy(history.get(), version, bounds, false);
        overlap = storeHasCallsFrom(store.get(), lowBound);
    }
    // Into a store with nothing to recognise the copy runs as one statement
    // over the history attached to the store. ATTACH cannot run inside a
    // transaction; the callers hold the data folder's lock, so no other sync
    // changes the store in between.
    bool attached = false;
    if (!overlap) {
        // Attached read-only, the history could not be rolled back to where a
        // writer killed within a change left it: a read through its own
        // connection does that first.
        history.exec("PRAGMA schema_version");
        SqliteStatement attach(store.get(), "ATTACH DATABASE ? AS hist");
        attach.bindText(1, readOnlyUri(historyPath));
        attached = attach.run();
    }
    // IMMEDIATE takes the write lock at once (waiting for the other program
    // up to the busy timeout) instead of failing on the first insert.
    if (!store.exec("BEGIN IMMEDIATE TRANSACTION")) {
        return failed(CallHelper::kSyncStoreUnavailable, "cannot start writing the call store " +
                                                             fileText(storePath) + ": " +
                                                             store.errorMessage());
    }
    StoredCalls stored(store.get(), lowBound);
    if (!stored.load()) {
        store.exec("ROLLBACK");
        return failed(CallHelper::kSyncStoreReadFailed,
                      "cannot read the calls of the call store " + fileText(storePath) +
                          " that the sync recognises: " + stored.failure().message);
    }
    const int changesBefore = sqlite3_total_changes(store.get());

    TimePoint receivedMax = received;
    TimePoint sentMax = sent;
    Held directions;
    std::optional<HistoryMark::Row> top;
    const bool bulk = attached && stored.empty();
    if (bulk) {
        SqliteFailure failure;
        if (!bulkCopy(store.get(), version, bounds, lowBound, directions, top, failure)) {
            store.exec("ROLLBACK");
            return failed(CallHelper::kSyncInsertFailed,
                          "cannot copy the calls of the system call history " +
                              fileText(historyPath) + " into the call store " +
                              fileText(storePath) + ": " + failure.message);
        }
        receivedMax = std::max(receivedMax, directions.received.value_or(receivedMax));
        sentMax = std::max(sentMax, directions.sent.value_or(sentMax));
    }
    StoredCall call;
    bool insertFailed = false;
    const bool historyRead = bulk || query.forEachRow([&] {
        // Rows come in ROWID order: the last one is the new mark.
        if (!top) {
            top.emplace();
        }
        top->rowid = query.columnInt64(5);
        bool isNull = false;
        std::string_view address = query.columnText(0, &isNull);
        if (isNull) {
            top->address.reset();
        } else {
            top->address.emplace(address);
        }
        top->date = query.columnInt64(1);
        top->duration = query.columnInt64(2);
        top->id = query.columnInt64(4);
        // A row without an address, or whose date is no number (a damaged
        // history), is not a call that can be counted: it is not copied.
        if (isNull || !isNumericDate(query)) {
            return true;
        }
        call.address.assign(address.empty() ? std::string_view("UNKNOWN") : address);
        call.date = query.columnInt64(1);
        call.duration = query.columnInt64(2);
        call.flags = directionCode(version, query.columnInt64(3));
        call.id = query.columnInt64(4);
        auto& latestHeld =
            call.flags == CallRecord::kOutgoing ? directions.sent : directions.received;
        if (stored.claim(call)) {
            // Copied by an earlier sync that died before its watermarks were
            // stored: the watermark may move past it all the same.
            latestHeld = std::max(latestHeld.value_or(call.date), call.date);
            return true;
        }
        insert.bindText(1, call.address);
        insert.bindInt64(2, call.date);
        insert.bindInt64(3, call.duration);
        insert.bindInt64(4, call.flags);
        insert.bindInt64(5, call.id);
        if (!insert.run()) {
            insertFailed = true;
            return false;
        }
        latestHeld = std::max(latestHeld.value_or(call.date), call.date);
        if (call.flags == CallRecord::kOutgoing) {
            sentMax = std::max(sentMax, call.date);
        } else {
            receivedMax = std::max(receivedMax, call.date);
        }
        return true;
    });
    if (insertFailed || !historyRead) {
        // Keep nothing of this sync: the next one reads the same rows again.
        // A history that could not be read to its end would otherwise move
        // the watermarks past rows never read.
        store.exec("ROLLBACK");
        if (insertFailed) {
            return failed(CallHelper::kSyncInsertFailed,
                          "cannot insert a call into the call store " + fileText(storePath) + ": " +
                              insert.errorMessage());
        }
        return failed(CallHelper::kSyncHistoryReadFailed,
                      "cannot read the system call history " + fileText(historyPath) +
                          " to its end: " + query.errorMessage());
    }

    // The mark moves up with the rows read; a history read whole (no mark
    // held) sets it anew, also below the old one. In the same transaction as
    // the inserts: a sync that keeps nothing keeps the old mark.
    SqliteFailure markFailure;
    bool markWritten = true;
    if (top && (!markHeld || top->rowid > mark->rowid)) {
        markWritten = HistoryMark::write(store.get(), *top, &markFailure);
    } else if (!top && mark && !markHeld) {
        markWritten = HistoryMark::clear(store.get(), &markFailure);
    }
    // Without a copied row, an old mark only makes the next sync read the
    // same rows again (a store that cannot be written, for one): the sync
    // stands.
    if (!markWritten && sqlite3_total_changes(store.get()) != changesBefore) {
        store.exec("ROLLBACK");
        return failed(CallHelper::kSyncInsertFailed,
                      "cannot record in the call store " + fileText(storePath) +
                          " how far the system call history was read: " + markFailure.message);
    }

    if (!store.exec("COMMIT")) {
        failed(CallHelper::kSyncOK, "cannot commit the sync into the call store " +
                                        fileText(storePath) + ": " + store.errorMessage() +
                                        "; the next sync reads the same rows again");
        store.exec("ROLLBACK");
        receivedMax = minus(received, 1);
        sentMax = minus(sent, 1);
        directions = Held();
    }
    if (held != nullptr) {
        *held = directions;
    }
    store.close();
    history.close();
    returnValue.push_back(receivedMax);
    returnValue.push_back(sentMax);
    return CallHelper::kSyncOK;
}

int CallStoreSync::syncFrom(const Watermarks& stored, Watermarks& next, std::string* reason) {
    const TimePoint now = Clock::now();
    // A watermark beyond now (the clock ran ahead once) reads as now, so that
    // the look-back also reads the calls made since the clock was put right.
    const TimePoint received = std::min(stored.received, now);
    const TimePoint sent = std::min(stored.sent, now);

    std::vector<TimePoint> latest;
    Held held;
    const int code = copyFrom(received, sent, latest, &held, reason);
    if (code == CallHelper::kSyncOK) {
        // A watermark moves only past a call that the store holds, so
        // repeated empty syncs leave it where it is, and a late call copied
        // from before it does not move it back. It never moves past now: a
        // call dated ahead (a phone whose clock was wrong) is copied, stays
        // within the read of every later sync, where the store's copy is
        // recognised, and the calls made until its date are still read.
        auto advanced = [now](TimePoint watermark, std::optional<TimePoint> latestHeld) {
            return latestHeld ? std::max(watermark, std::min(plusOne(*latestHeld), now))
                              : watermark;
        };
        next.received = advanced(received, held.received);
        next.sent = advanced(sent, held.sent);
    }
    return code;
}

bool CallStoreSync::clear(std::string* reason) {
    const std::filesystem::path storePath = DevicePaths::callStore();
    auto failed = [&](std::string why) {
        if (reason != nullptr) {
            *reason = "cannot clear the call store " + fileText(storePath) + ": " + why;
        }
        return false;
    };
    SqliteDatabase store;
    if (!store.open(storePath, SqliteDatabase::Mode::ReadWriteCreate)) {
        return failed(store.errorMessage());
    }
    // The calls and the history mark go together: a mark left behind would
    // keep the refill from reading the history's older rows.
    if (!store.exec("BEGIN IMMEDIATE TRANSACTION")) {
        return failed(store.errorMessage());
    }
    SqliteStatement remove(store.get(), "delete from call");
    if (!remove.run()) {
        store.exec("ROLLBACK");
        return failed(remove.errorMessage());
    }
    SqliteFailure markFailure;
    if (!HistoryMark::clear(store.get(), &markFailure)) {
        store.exec("ROLLBACK");
        return failed(markFailure.message);
    }
    if (!store.exec("COMMIT")) {
        const std::string why = store.errorMessage();
        store.exec("ROLLBACK");
        return failed(why);
    }
    return true;
}

}  // namespace tollmeter
