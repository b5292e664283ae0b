#include "CallStoreSync.h"

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>
#include <unordered_map>

#include "CallHelper.h"
#include "CallRecord.h"
#include "DataFolderLock.h"
#include "DevicePaths.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "SystemVersion.h"

namespace tollmeter {

namespace {

constexpr const char* kQueryBefore7 =
    "select address, date, duration, flags, id from call where (date >=? AND flags = 5) OR "
    "(date >=? AND flags <> 5) order by ROWID asc";
// AND binds tighter than OR: face_time_data limits only the incoming rows.
constexpr const char* kQueryFrom7 =
    "select address, date, duration, flags, id from call where (date >=? AND flags <> 0) OR "
    "(date >=? AND flags = 0) AND face_time_data IS NULL order by ROWID asc";
constexpr const char* kInsert =
    "insert into call (address, date, duration, flags, id) values (?,?,?,?,?)";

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
// that finds a copy here was copied by an earlier sync and is skipped. Rows
// from before that date (a history with text dates) are counted one key at a
// time.
class StoredCalls {
public:
    StoredCalls(sqlite3* store, TimePoint lowBound) : m_db(store), m_lowBound(lowBound) {}

    bool load() {
        SqliteStatement rows(m_db,
                             "select address, date, duration, flags, id from call where date >= ?");
        if (!rows.prepared()) {
            return false;
        }
        rows.bindInt64(1, m_lowBound);
        while (rows.step() == SQLITE_ROW) {
            StoredCall call{std::string(rows.columnText(0)), rows.columnInt64(1),
                            rows.columnInt64(2), rows.columnInt64(3), rows.columnInt64(4)};
            ++m_counts[std::move(call)];
        }
        return true;
    }

    // True when the call has a copy in the store that no earlier row of this
    // sync claimed; claims it.
    bool claim(const StoredCall& call) {
        if (call.date < m_lowBound) {
            loadOne(call);
        } else if (m_counts.empty()) {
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
    void loadOne(const StoredCall& call) {
        if (m_loadedOne.contains(call)) {
            return;
        }
        m_loadedOne[call] = 1;
        if (!m_countOne.prepared()) {
            m_countOne = SqliteStatement(m_db,
                                         "select count(*) from call where date = ? and address = "
                                         "? and duration = ? and flags = ? and id = ?");
        }
        if (!m_countOne.prepared()) {
            return;
        }
        m_countOne.bindInt64(1, call.date);
        m_countOne.bindText(2, call.address);
        m_countOne.bindInt64(3, call.duration);
        m_countOne.bindInt64(4, call.flags);
        m_countOne.bindInt64(5, call.id);
        if (m_countOne.step() == SQLITE_ROW && m_countOne.columnInt64(0) > 0) {
            m_counts[call] = m_countOne.columnInt64(0);
        }
        m_countOne.reset();
    }

    sqlite3* m_db;
    TimePoint m_lowBound;
    std::unordered_map<StoredCall, std::int64_t, StoredCallHash> m_counts;
    std::unordered_map<StoredCall, int, StoredCallHash> m_loadedOne;
    SqliteStatement m_countOne;
};

std::int32_t directionCode(float version, std::int64_t raw) {
    if (version < 7.0f) {
        return raw == 5 ? CallRecord::kOutgoing : CallRecord::kIncoming;
    }
    return raw == 0 ? CallRecord::kIncoming : CallRecord::kOutgoing;
}

}  // namespace

int CallStoreSync::copyFrom(TimePoint received, TimePoint sent,
                            std::vector<TimePoint>& returnValue, Copied* copied) {
    const float version = SystemVersion::current();

    SqliteDatabase history;
    if (!history.open(CallHelper::getDBPath(), SqliteDatabase::Mode::ReadOnly)) {
        return CallHelper::kSyncHistoryUnavailable;
    }
    SqliteDatabase store;
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::ReadWriteCreate)) {
        return CallHelper::kSyncStoreUnavailable;
    }
    // IMMEDIATE takes the write lock at once (waiting for the other program
    // up to the busy timeout) instead of failing on the first insert.
    const bool began = store.exec("BEGIN IMMEDIATE TRANSACTION");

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
    if (!began) {
        return CallHelper::kSyncStoreUnavailable;
    }
    StoredCalls stored(store.get(), minus(std::min(received, sent), CallHelper::kSyncLookBack));
    if (!stored.load()) {
        return CallHelper::kSyncInsertUnprepared;
    }

    TimePoint receivedMax = received;
    TimePoint sentMax = sent;
    Copied directions;
    StoredCall call;
    while (query.step() == SQLITE_ROW) {
        bool isNull = false;
        std::string_view address = query.columnText(0, &isNull);
        if (isNull) {
            continue;
        }
        call.address.assign(address.empty() ? std::string_view("UNKNOWN") : address);
        call.date = query.columnInt64(1);
        call.duration = query.columnInt64(2);
        call.flags = directionCode(version, query.columnInt64(3));
        call.id = query.columnInt64(4);
        if (stored.claim(call)) {
            continue;  // copied by an earlier sync
        }
        insert.bindText(1, call.address);
        insert.bindInt64(2, call.date);
        insert.bindInt64(3, call.duration);
        insert.bindInt64(4, call.flags);
        insert.bindInt64(5, call.id);
        if (insert.step() != SQLITE_DONE) {
            // Keep nothing of this sync: the next one reads the same rows again.
            insert.reset();
            store.exec("ROLLBACK");
            return CallHelper::kSyncInsertFailed;
        }
        insert.reset();
        if (call.flags == CallRecord::kOutgoing) {
            sentMax = std::max(sentMax, call.date);
            directions.sent = std::max(directions.sent.value_or(call.date), call.date);
        } else {
            receivedMax = std::max(receivedMax, call.date);
            directions.received = std::max(directions.received.value_or(call.date), call.date);
        }
    }

    if (!store.exec("COMMIT")) {
        store.exec("ROLLBACK");
        receivedMax = minus(received, 1);
        sentMax = minus(sent, 1);
        directions = Copied();
    }
    if (copied != nullptr) {
        *copied = directions;
    }
    store.close();
    history.close();
    returnValue.push_back(receivedMax);
    returnValue.push_back(sentMax);
    return CallHelper::kSyncOK;
}

int CallStoreSync::syncWithSettings(SettingsFile& settings) {
    DataFolderLock lock;
    // The watermarks on disk may be newer than the caller's copy of the map.
    SettingsFile current = SettingsFile::load();
    const SettingsFile& source = current.readable() ? current : settings;
    const TimePoint received = source.integerValue(SettingsKeys::kLastSyncRDate, 0);
    const TimePoint sent = source.integerValue(SettingsKeys::kLastSyncSDate, 0);

    std::vector<TimePoint> latest;
    Copied copied;
    const int code = copyFrom(received, sent, latest, &copied);
    if (code == CallHelper::kSyncOK) {
        // A watermark moves only past a call that was copied, so repeated
        // empty syncs leave it where it is, and a late call copied from
        // before it does not move it back.
        auto advanced = [](TimePoint watermark, std::optional<TimePoint> latestCopied) {
            return latestCopied ? std::max(watermark, plusOne(*latestCopied)) : watermark;
        };
        settings.setInteger(SettingsKeys::kLastSyncRDate, advanced(received, copied.received));
        settings.setInteger(SettingsKeys::kLastSyncSDate, advanced(sent, copied.sent));
    }
    settings.save();
    return code;
}

bool CallStoreSync::clear() {
    SqliteDatabase store;
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::ReadWriteCreate)) {
        return false;
    }
    SqliteStatement remove(store.get(), "delete from call");
    return remove.prepared() && remove.step() == SQLITE_DONE;
}

}  // namespace tollmeter
