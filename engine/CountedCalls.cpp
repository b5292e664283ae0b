#include "engine/CountedCalls.h"

#include "engine/CallHelper.h"

namespace tollmeter {

CountedCalls::CountedCalls(const CountFilter& filter) : m_matcher(filter) {}

CallerInfo* CountedCalls::admit(std::string_view number, bool isNull, TimePoint start) {
    if (isNull || number.empty()) {
        return nullptr;
    }
    CallerInfo& info = m_callers.lookup(number);
    if (info.record != nullptr && !info.name) {
        return nullptr;  // a contact without any name
    }
    // Built before the exclusion tests because planForContact reads its Person; an admitted call
    // therefore has its party set.
    const CallParty& party = m_callers.party(number, info, 0);
    if (m_matcher.hasEntries()) {
        // The entry test: the plan is worked out once per number.
        if (!info.plan) {
            info.plan = info.record != nullptr ? m_matcher.planForContact(party.person)
                                               : m_matcher.planForUnknown(number);
        }
        if (m_matcher.planExcludes(*info.plan, start)) {
            return nullptr;
        }
    }
    if (m_matcher.hasPeriods() && m_matcher.periodExcludes(start)) {
        return nullptr;
    }
    return &info;
}

SqliteStatement CountedCalls::prepare(sqlite3* store, std::string sql, TimePoint from, TimePoint to,
                                      const Person* forPerson, std::string_view orderBy) {
    const std::vector<std::string>* filter =
        forPerson != nullptr && !forPerson->numSet().empty() ? &forPerson->numSet() : nullptr;
    if (filter != nullptr) {
        sql += " and ";
        sql += CallHelper::generateAddressOrSQL(static_cast<std::int32_t>(filter->size()));
    }
    sql += orderBy;
    SqliteStatement query(store, sql);
    if (!query.prepared()) {
        return query;
    }
    query.bindInt64(1, from);
    query.bindInt64(2, to);
    if (filter != nullptr) {
        int index = 3;
        for (const std::string& number : *filter) {
            query.bindText(index++, number);
        }
    }
    return query;
}

}  // namespace tollmeter
