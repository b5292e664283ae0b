/*
 * Bills the calls of a range under every billing plan in one read, so that the plans can be
 * compared. compare opens the call store, prepares the rowsQuery text for the range and lets
 * CountedCalls hand over the rows that count. Each row's seconds are billed once per plan and
 * added to the incoming or the outgoing sums, which reach the result only when the whole read has
 * succeeded. cheapest works on the finished figures alone, without the store.
 */
#include "engine/PlanComparison.h"

#include <algorithm>

#include "engine/CallCounter.h"
#include "engine/CallHelper.h"
#include "engine/CountedCalls.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter {

std::int64_t PlanComparison::Figures::total() const {
    return CallCounter::saturatingAdd(incoming, outgoing);
}

// The first pass finds the least and the greatest total, the second collects every plan at the
// least, so ties are all listed. If plans 2 and 5 total 240 and the others 300, it gives {2, 5}.
std::vector<std::int32_t> PlanComparison::Result::cheapest() const {
    const auto [least, most] = std::minmax_element(
        plans.begin(), plans.end(),
        [](const Figures& a, const Figures& b) { return a.total() < b.total(); });
    std::vector<std::int32_t> codes;
    if (least->total() == most->total()) {
        return codes;
    }
    for (const Figures& figures : plans) {
        if (figures.total() == least->total()) {
            codes.push_back(figures.plan);
        }
    }
    return codes;
}

// compare reads flags as column 3, so the column order must stay the same in all three texts.
const char* PlanComparison::rowsQuery(CallType messageType) {
    switch (messageType) {
        case CallType::Both:
            return "select duration, date, address, flags from call where date >= ? and date <= ? "
                   "and (flags = 4 or flags = 5)";
        case CallType::Incoming:
            return "select duration, date, address, flags from call where flags = 4 and "
                   "date >= ? and date <= ?";
        default:
            return "select duration, date, address, flags from call where flags = 5 and "
                   "date >= ? and date <= ?";
    }
}

PlanComparison::Result PlanComparison::compare(std::optional<TimePoint> from,
                                               std::optional<TimePoint> to, const Person* forPerson,
                                               CallType messageType, const CountFilter& filter) {
    Result result;
    // The codes are set before the first return, so a failed result still names its plans.
    for (std::int32_t plan = 0; plan < BillingPlan::kCount; ++plan) {
        result.plans[static_cast<std::size_t>(plan)].plan = plan;
    }
    if (!from || !to) {
        result.status = StoreStatus::NoRange;
        return result;
    }
    SqliteDatabase store;
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::Reading)) {
        result.status = StoreStatus::StoreUnavailable;
        result.failure = {SQLITE_CANTOPEN, store.errorMessage()};
        return result;
    }
    // Declared after the store, so it is destroyed first, before the connection it belongs to.
    SqliteStatement query =
        CountedCalls::prepare(store.get(), rowsQuery(messageType), *from, *to, forPerson);
    // Two rows of 13 accumulators, incoming and outgoing.
    std::array<std::int64_t, BillingPlan::kCount> incoming{};
    std::array<std::int64_t, BillingPlan::kCount> outgoing{};
    CountedCalls counted(filter);
    const bool read = counted.forEach(query, [&](const CallerInfo&, TimePoint,
                                                 std::int64_t duration) {
        // Columns count from 0, so 3 is flags; this relies on the query still standing on the row
        // being counted.
        auto& sums = query.columnInt64(3) == CallRecord::kIncoming ? incoming : outgoing;
        for (std::int32_t plan = 0; plan < BillingPlan::kCount; ++plan) {
            auto& sum = sums[static_cast<std::size_t>(plan)];
            sum = CallCounter::saturatingAdd(sum, CallHelper::calculateBillingSec(duration, plan));
        }
    });
    if (!read) {
        // Not prepared, or a row could not be read: no figure of a part.
        result.status = StoreStatus::QueryFailed;
        result.failure = SqliteFailure::of(query);
        return result;
    }
    for (std::size_t plan = 0; plan < result.plans.size(); ++plan) {
        result.plans[plan].incoming = incoming[plan];
        result.plans[plan].outgoing = outgoing[plan];
    }
    return result;
}

}  // namespace tollmeter
