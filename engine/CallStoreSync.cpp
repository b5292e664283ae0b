#include "CallStoreSync.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <unordered_map>

#include "CallHelper.h"
#include "CallRecord.h"
#include "DevicePaths.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "SystemVersion.h"

namespace tollmeter {

namespace {

#define TOLLMETER_WHERE_BEFORE_7 "(date >=? AND flags = 5) OR (date >=? AND flags <> 5)"
// AND binds tighter than OR: face_time_data limits only the incoming rows.
#define TOLLMETER_WHERE_FROM_7 \
    "(date >=? AND flags <> 0) OR (date >=? AND flags = 0) AND face_time_data IS NULL"
constexpr const char* kWhereBefore7 = TOLLMETER_WHERE_BEFORE_7;
constexpr const char* kWhereFrom7 = TOLLMETER_WHERE_FROM_7;
constexpr const char* kQueryBefore7 =
    "select address, date, duration, flags, id from call where " TOLLMETER_WHERE_BEFORE_7
    " order by ROWID asc";
constexpr const char* kQueryFrom7 =
    "select address, date, duration, flags, id from call where " TOLLMETER_WHERE_FROM_7
    " order by ROWID asc";
constexpr const char* kInsert =
    "insert into main.call (address, date, duration, flags, id) values (?,?,?,?,?)";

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
        return rows.forEachRow([&] {
            StoredCall call{std::string(rows.columnText(0)), rows.columnInt64(1),
                            rows.columnInt64(2), rows.columnInt64(3), rows.columnInt64(4)};
            ++m_counts[std::move(call)];
        });
    }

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

// The earliest date of the history rows that the sync reads, or the largest
// date when it reads none.
TimePoint earliestToCopy(sqlite3* history, float version, TimePoint received, TimePoint sent) {
    std::string sql =
        "select min(cast(date as integer)) from call where address is not null and date <= "
        "9223372036854775807 and (";
    sql += version < 7.0f ? kWhereBefore7 : kWhereFrom7;
    sql += ")";
    SqliteStatement earliest(history, sql);
    if (!earliest.prepared()) {
        return std::numeric_limits<TimePoint>::min();
    }
    earliest.bindInt64(1, minus(sent, CallHelper::kSyncLookBack));
    earliest.bindInt64(2, minus(received, CallHelper::kSyncLookBack));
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
// Returns false when the insert fails.
bool bulkCopy(sqlite3* store, float version, TimePoint received, TimePoint sent, TimePoint lowBound,
              CallStoreSync::Held& copied) {
    std::string sql =
        "insert into main.call (address, date, duration, flags, id) select case when "
        "address = '' then 'UNKNOWN' else address end, cast(date as integer), "
        "ifnull(cast(duration as integer), 0), ";
    sql += version < 7.0f ? "case when ifnull(cast(flags as integer), 0) = 5 then 5 else 4 end"
                          : "case when ifnull(cast(flags as integer), 0) = 0 then 4 else 5 end";
    // Texts and blobs sort after every number: the bound keeps the numeric
    // dates, as the row-by-row copy does.
    sql +=
        ", ifnull(cast(id as integer), 0) from hist.call where address is not null and "
        "date <= 9223372036854775807 and (";
    sql += version < 7.0f ? kWhereBefore7 : kWhereFrom7;
    sql += ") order by ROWID asc";
    SqliteStatement insert(store, sql);
    if (!insert.prepared()) {
        return false;
    }
    insert.bindInt64(1, minus(sent, CallHelper::kSyncLookBack));
    insert.bindInt64(2, minus(received, CallHelper::kSyncLookBack));
    if (!insert.run()) {
        return false;
    }
    // The store held no call from `lowBound` on, and every copied call starts
    // there or later: the latest calls from there on are the ones just copied
    // (found through the date index, newest first).
    SqliteStatement latest(store,
                           "select date from main.call where date >= ? and flags = ? order by "
                           "date desc limit 1");
    if (!latest.prepared()) {
        return false;
    }
    for (std::int32_t direction : {CallRecord::kIncoming, CallRecord::kOutgoing}) {
        latest.bindInt64(1, lowBound);
        latest.bindInt64(2, direction);
        const bool read = latest.forEachRow([&] {
            (direction == CallRecord::kOutgoing ? copied.sent : copied.received) =
                latest.columnInt64(0);
            return false;
        });
        if (!read) {
            return false;
        }
    }
    return true;
}

}  // namespace

int CallStoreSync::copyFrom(TimePoint received, TimePoint sent, std::vector<TimePoint>& returnValue,
                            Held* held) {
    const float version = SystemVersion::current();

    SqliteDatabase history;
    if (!history.open(CallHelper::getDBPath(), SqliteDatabase::Mode::Reading)) {
        return CallHelper::kSyncHistoryUnavailable;
    }
    SqliteDatabase store;
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::ReadWriteCreate)) {
        return CallHelper::kSyncStoreUnavailable;
    }
    SqliteStatement query(history.get(), version < 7.0f ? kQueryBefore7 : kQueryFrom7);
    if (!query.prepared()) {
        return CallHelper::kSyncQueryFailed;
    }
    query.bindInt64(1, minus(sent, CallHelper::kSyncLookBack));
    query.bindInt64(2, minus(received, CallHelper::kSyncLookBack));

    SqliteStatement insert(store.get(), kInsert);
    if (!insert.prepared()) {
        return CallHelper::kSyncInsertUnprepared;
    }

    // Only store rows from the earliest history row to copy on can be copies
    // of history rows: with stale watermarks (a lost settings file) that
    // keeps the rows to recognise to the overlap of the two files.
    TimePoint lowBound = minus(std::min(received, sent), CallHelper::kSyncLookBack);
    bool overlap = storeHasCallsFrom(store.get(), lowBound);
    if (overlap) {
        lowBound = std::max(lowBound, earliestToCopy(history.get(), version, received, sent));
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
        attach.bindText(1, readOnlyUri(CallHelper::getDBPath()));
        attached = attach.run();
    }
    // IMMEDIATE takes the write lock at once (waiting for the other program
    // up to the busy timeout) instead of failing on the first insert.
    if (!store.exec("BEGIN IMMEDIATE TRANSACTION")) {
        return CallHelper::kSyncStoreUnavailable;
    }
    StoredCalls stored(store.get(), lowBound);
    if (!stored.load()) {
        store.exec("ROLLBACK");
        return CallHelper::kSyncStoreReadFailed;
    }

    TimePoint receivedMax = received;
    TimePoint sentMax = sent;
    Held directions;
    const bool bulk = attached && stored.empty();
    if (bulk) {
        if (!bulkCopy(store.get(), version, received, sent, lowBound, directions)) {
            store.exec("ROLLBACK");
            return CallHelper::kSyncInsertFailed;
        }
        receivedMax = std::max(receivedMax, directions.received.value_or(receivedMax));
        sentMax = std::max(sentMax, directions.sent.value_or(sentMax));
    }
    StoredCall call;
    bool insertFailed = false;
    const bool historyRead = bulk || query.forEachRow([&] {
        bool isNull = false;
        std::string_view address = query.columnText(0, &isNull);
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
        return insertFailed ? CallHelper::kSyncInsertFailed : CallHelper::kSyncHistoryReadFailed;
    }

    if (!store.exec("COMMIT")) {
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

int CallStoreSync::syncFrom(const Watermarks& stored, Watermarks& next) {
    const TimePoint now = Clock::now();
    // A watermark beyond now (the clock ran ahead once) reads as now, so that
    // the look-back also reads the calls made since the clock was put right.
    const TimePoint received = std::min(stored.received, now);
    const TimePoint sent = std::min(stored.sent, now);

    std::vector<TimePoint> latest;
    Held held;
    const int code = copyFrom(received, sent, latest, &held);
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

bool CallStoreSync::clear() {
    SqliteDatabase store;
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::ReadWriteCreate)) {
        return false;
    }
    SqliteStatement remove(store.get(), "delete from call");
    return remove.run();
}

}  // namespace tollmeter
