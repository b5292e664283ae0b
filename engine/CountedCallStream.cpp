#include "engine/CountedCallStream.h"

#include <string>
#include <utility>

#include "engine/CountedCalls.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter {

namespace {

// The directions of a call type, as the totals count them.
const char* directions(CallType messageType) {
    switch (messageType) {
        case CallType::Incoming:
            return "flags = 4";
        case CallType::Outgoing:
            return "flags = 5";
        default:
            return "(flags = 4 or flags = 5)";
    }
}

}  // namespace

bool CountedCallStream::forEach(CallType messageType, TimePoint from, TimePoint to,
                                const Person* forPerson, const CountFilter& filter,
                                const Visit& visit, SqliteFailure* failure) {
    SqliteDatabase store;
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::Reading)) {
        SqliteFailure::report(failure, {SQLITE_CANTOPEN, store.errorMessage()});
        return false;
    }
    // The columns CountedCalls reads first, then the direction and the row.
    // The order is the date index's own, so SQLite walks the index and sorts
    // nothing.
    std::string sql = "select duration, date, address, flags, rowid from call where ";
    sql += directions(messageType);
    sql += " and date >= ? and date <= ?";
    SqliteStatement query = CountedCalls::prepare(store.get(), std::move(sql), from, to, forPerson,
                                                  CountedCalls::kCallListOrder);
    if (!query.prepared()) {
        if (SqliteFailure::isSchemaMissing(query)) {
            return true;
        }
        SqliteFailure::report(failure, SqliteFailure::of(query));
        return false;
    }
    CountedCalls counted(filter);
    bool going = true;
    const bool read = query.forEachRow([&] {
        bool isNull = false;
        const std::string_view number = query.columnText(2, &isNull);
        const TimePoint start = query.columnInt64(1);
        const std::int64_t duration = query.columnInt64(0);
        if (duration > 0) {
            if (CallerInfo* info = counted.admit(number, isNull, start)) {
                const auto flags = static_cast<std::int32_t>(query.columnInt64(3));
                going =
                    visit(CallRecord(info->party, start, duration, flags), query.columnInt64(4));
            }
        }
        return going;
    });
    if (!read) {
        SqliteFailure::report(failure, SqliteFailure::of(query));
        return false;
    }
    return true;
}

}  // namespace tollmeter
