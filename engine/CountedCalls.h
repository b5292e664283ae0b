#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/CallerCache.h"
#include "engine/CountFilter.h"
#include "engine/ExclusionMatcher.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/Clock.h"
#include "platform/SqliteStatement.h"

namespace tollmeter {

// Which calls the totals count, and the loop over their rows. The totals
// (countIncomingFrom, countOutgoingFrom), the plan comparison and the
// forecast all run their rows through this one decision, so they count
// exactly the same calls: a call with a number (not NULL, not empty) whose
// contact, when it has one, has a name, that no excluded entry and no
// excluded period drops. One object per count, one thread.
class CountedCalls {
public:
    explicit CountedCalls(const CountFilter& filter);

    // The memo of the call's number when the call starting at `start` counts,
    // null when a rule drops it. The caller Person of the memo's party has
    // the contact's record identifier, or 0 for a number that is not in the
    // address book, as the totals' records have it.
    CallerInfo* admit(std::string_view number, bool isNull, TimePoint start);

    // Steps a prepared query whose first three columns are (duration, date,
    // address) to its end and calls visit(info, start, duration) for every
    // row that counts, in the query's order. False when the query is not
    // prepared or a row cannot be read: the rows visited are then not all.
    template <typename Visit>
    [[nodiscard]] bool forEach(SqliteStatement& query, Visit&& visit) {
        return query.forEachRow([&] {
            bool isNull = false;
            const std::string_view number = query.columnText(2, &isNull);
            const TimePoint start = query.columnInt64(1);
            CallerInfo* info = admit(number, isNull, start);
            if (info != nullptr) {
                visit(*info, start, query.columnInt64(0));
            }
        });
    }

    // The query of a count over [from, to]: `sql` selects (duration, date,
    // address, ...) with parameters 1 and 2 for the two ends; a person
    // filter with numbers appends " and " and the address clause and binds
    // its numbers to parameters 3, 4, ...; `orderBy` (" order by ...", or
    // empty) goes last. The statement is not prepared when SQLite refuses it.
    static SqliteStatement prepare(sqlite3* store, std::string sql, TimePoint from, TimePoint to,
                                   const Person* forPerson, std::string_view orderBy = {});

    // The order of the call list: by date, the incoming call first where two
    // start in the same second, and calls of one direction and second in the
    // order of the date index, which a count of one direction walks (date,
    // flags, duration, address, then ROWID). SQLite reads it off the index
    // and sorts nothing.
    static constexpr std::string_view kCallListOrder =
        " order by date, flags, duration, address, rowid";

    CallerCache& callers() { return m_callers; }

private:
    ExclusionMatcher m_matcher;
    CallerCache m_callers;
};

}  // namespace tollmeter
