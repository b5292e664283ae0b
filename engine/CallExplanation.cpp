#include "engine/CallExplanation.h"

#include "engine/CallHelper.h"
#include "engine/CallRecord.h"
#include "engine/CallerCache.h"
#include "engine/ExclusionMatcher.h"
#include "engine/LocalWeekClock.h"
#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter {

namespace {

// readRow reads these columns by position, so their order and its indexes must change together.
// Both queries append their own where clause.
constexpr const char* kRowColumns = "select rowid, address, date, duration, flags from call";

// The query must stand on a row. A NULL address leaves the field unset, which keeps it distinct
// from an empty one, although explain treats both as no number.
CallExplanation::StoredCall readRow(const SqliteStatement& query) {
    CallExplanation::StoredCall call;
    call.id = query.columnInt64(0);
    bool isNull = false;
    const std::string_view address = query.columnText(1, &isNull);
    if (!isNull) {
        call.address = std::string(address);
    }
    call.date = query.columnInt64(2);
    call.duration = query.columnInt64(3);
    call.flags = static_cast<std::int32_t>(query.columnInt64(4));
    return call;
}

}  // namespace

CallExplanation CallExplanation::explain(const StoredCall& call, const CountFilter& filter,
                                         std::int32_t billingPlan) {
    CallExplanation out;
    out.call = call;
    out.billingPlan = billingPlan;
    out.rule = BillingPlan::rule(billingPlan);
    out.billedSeconds = CallHelper::calculateBillingSec(call.duration, billingPlan);

    const std::string_view number = call.address ? std::string_view(*call.address) : "";
    CallerCache callers;
    CallerInfo* info = nullptr;
    if (!number.empty()) {
        info = &callers.lookup(number);
        if (info->record != nullptr) {
            out.inAddressBook = true;
            out.recordID = info->record->recordID;
            out.contactName = info->name;
        }
    }

    auto dropBy = [&](Drop reason) {
        out.drop = reason;
        return out;
    };
    if (call.flags != CallRecord::kIncoming && call.flags != CallRecord::kOutgoing) {
        return dropBy(Drop::NotACall);
    }
    if (info == nullptr) {
        return dropBy(Drop::NoNumber);
    }
    if (out.inAddressBook && !out.contactName) {
        return dropBy(Drop::UnnamedContact);
    }

    ExclusionMatcher matcher(filter);
    LocalWeekClock clock;
    const WeekPosition position = clock.positionOf(call.date);
    if (matcher.hasEntries()) {
        const CallParty& party = callers.party(number, *info, 0);
        const ExclusionMatcher::EntryPlan plan = out.inAddressBook
                                                     ? matcher.planForContact(party.person)
                                                     : matcher.planForUnknown(number);
        for (const std::uint32_t index : plan) {
            const Person& entry = filter.excludedPersons[index];
            const std::optional<Period>& window = entry.period();
            if (!window || LocalWeekClock::isWithin(position, *window)) {
                out.ruleIndex = index;
                out.entry = entry;
                return dropBy(window ? Drop::EntryWindow : Drop::ExcludedEntry);
            }
            out.windowMissed.push_back(index);
        }
    }
    for (std::size_t index = 0; index < filter.excludedPeriods.size(); ++index) {
        if (LocalWeekClock::isWithin(position, filter.excludedPeriods[index])) {
            out.ruleIndex = index;
            out.period = filter.excludedPeriods[index];
            return dropBy(Drop::ExcludedPeriod);
        }
    }
    out.counts = true;
    out.listed = call.duration > 0;
    return out;
}

StoreStatus CallExplanation::callWithId(std::int64_t id, StoredCall& out, SqliteFailure* failure) {
    SqliteDatabase store;
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::Reading)) {
        SqliteFailure::report(failure, {SQLITE_CANTOPEN, store.errorMessage()});
        return StoreStatus::StoreUnavailable;
    }
    SqliteStatement query(store.get(), std::string(kRowColumns) + " where rowid = ?");
    query.bindInt64(1, id);
    bool found = false;
    const bool read = query.forEachRow([&] {
        out = readRow(query);
        found = true;
        return false;
    });
    if (!read) {
        SqliteFailure::report(failure, SqliteFailure::of(query));
        return StoreStatus::QueryFailed;
    }
    return found ? StoreStatus::OK : StoreStatus::NotFound;
}

StoreStatus CallExplanation::callsStartingIn(TimePoint from, TimePoint to,
                                             std::vector<StoredCall>& out, SqliteFailure* failure) {
    SqliteDatabase store;
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::Reading)) {
        SqliteFailure::report(failure, {SQLITE_CANTOPEN, store.errorMessage()});
        return StoreStatus::StoreUnavailable;
    }
    SqliteStatement query(store.get(), std::string(kRowColumns) +
                                           " where date >= ? and date <= ? order by date, rowid");
    query.bindInt64(1, from);
    query.bindInt64(2, to);
    std::vector<StoredCall> calls;
    if (!query.forEachRow([&] { calls.push_back(readRow(query)); })) {
        SqliteFailure::report(failure, SqliteFailure::of(query));
        return StoreStatus::QueryFailed;
    }
    out.insert(out.end(), calls.begin(), calls.end());
    return StoreStatus::OK;
}

std::string CallExplanation::entryText(const Person& entry) {
    // An entry whose name is its number is shown once, not as "123 (123)".
    if (entry.recordID() == Person::kNoRecord || entry.name() == entry.getFirstNumber()) {
        return entry.getFirstNumber();
    }
    return entry.name() + " (" + entry.getFirstNumber() + ")";
}

// Reads `entry` and `period` without testing them, relying on explain to have set the one that
// belongs to the drop.
std::string CallExplanation::reasonText() const {
    switch (drop) {
        case Drop::None:
            return listed ? "counts" : "counts, but bills 0 s and is not listed (a call of 0 s)";
        case Drop::NotACall:
            return "dropped: direction code " + std::to_string(call.flags) +
                   " is neither incoming (4) nor outgoing (5)";
        case Drop::NoNumber:
            return "dropped: the call has no number";
        case Drop::UnnamedContact:
            return "dropped: its contact has no name";
        case Drop::ExcludedEntry:
            return "dropped: excluded entry " + entryText(*entry);
        case Drop::EntryWindow:
            return "dropped: excluded entry " + entryText(*entry) + " within its window " +
                   entry->period()->description();
        case Drop::ExcludedPeriod:
            return "dropped: excluded period " + period->description();
    }
    return {};
}

}  // namespace tollmeter
