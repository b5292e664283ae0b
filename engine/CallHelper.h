#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/BadgeType.h"
#include "engine/CallCounter.h"
#include "engine/CallRecord.h"
#include "engine/CallStoreSync.h"
#include "engine/CallType.h"
#include "engine/CountFilter.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"

namespace tollmeter {

class AddressBook;
struct ABRecord;
class SqliteStatement;

// The operations over the call store, shared by both programs. It has no
// instances and no state but the process's address book (initAddressBook).
// Every operation opens the files it needs, works and closes them again.
// Failures are reported by return values, never by exceptions. Call from one
// thread (the main thread of the application, the run loop of the daemon).
class CallHelper {
public:
    // Result codes of the sync.
    static constexpr int kSyncOK = 0;
    static constexpr int kSyncHistoryUnavailable = 1;  // history cannot be opened
    static constexpr int kSyncStoreUnavailable = 2;    // call store cannot be opened or locked
    static constexpr int kSyncQueryFailed = 3;         // history query cannot be prepared
    static constexpr int kSyncInsertUnprepared = 4;    // call store lacks table `call`
    static constexpr int kSyncInsertFailed =
        5;  // an insert (or the history mark) failed: nothing kept
    // A row of the history could not be read (a damaged page, an I/O error, a
    // lock held past the busy timeout): nothing was kept.
    static constexpr int kSyncHistoryReadFailed = 6;
    // The store's own calls, which the sync recognises, could not be read:
    // nothing was kept.
    static constexpr int kSyncStoreReadFailed = 7;

    // How far before each watermark the sync reads back, so that a call the
    // phone records after a later-starting one (call waiting), or one that
    // starts in the second of the last copied call, is still copied. Rows that
    // are already in the call store are recognised and skipped.
    static constexpr TimePoint kSyncLookBack = 24 * 60 * 60;

    // --- Data files ---------------------------------------------------------

    // The system call history for the device's operating-system version: the
    // path below CallHistory/ of /private/var/mobile before 4.0, of
    // /private/var/wireless from 4.0 on.
    static std::filesystem::path getDBPath();

    // --- Sync ----------------------------------------------------------------

    // Copies the calls that are new in the system call history into the call
    // store in one transaction: the rows dated from a watermark on (less the
    // look-back), and every row that the history gained since the last
    // committed sync, whatever its date (an import of old calls, a phone whose
    // clock ran behind), found by its ROWID (HistoryMark). Rows the store
    // already holds are recognised and skipped. `received` and `sCallFrom` are the watermarks
    // of the two directions. On kSyncOK appends to `returnValue` the latest
    // date of a copied incoming call, then of a copied outgoing call; each is
    // its argument when no call of its direction was copied, and one less than
    // its argument when the final commit failed. On any other code appends
    // nothing and changes nothing.
    [[nodiscard]] static int copyRCallFrom(TimePoint received, TimePoint sCallFrom,
                                           std::vector<TimePoint>& returnValue);

    // The sync of one cycle from the two watermarks its caller stores (both
    // 0 when none is stored). A stored watermark beyond Clock::now() is read
    // as now. On kSyncOK sets `next` to the watermarks to store: each moves
    // only past calls that the store now holds, to one second after the
    // latest of them, but never past now; calls dated ahead of now are
    // copied all the same and recognised by later syncs. On any other code
    // leaves `next` alone: the caller keeps what it stored. The caller holds
    // the data folder's lock (DataFolderLock) from reading its watermarks to
    // storing the new ones, so that two programs never copy a call twice.
    // `reason`, when given, tells why a sync kept nothing (the step, the file
    // and SQLite's message), for the log: with every code but kSyncOK, and
    // with kSyncOK when the final commit failed; empty otherwise.
    [[nodiscard]] static int syncFromWatermarks(const CallStoreSync::Watermarks& stored,
                                                CallStoreSync::Watermarks& next,
                                                std::string* reason = nullptr);

    // Deletes every call of the store, and with them the mark of how far the
    // history was read, so that the next sync reads every history row again.
    // True when both went; `reason`, when given, tells why not.
    [[nodiscard]] static bool clearDB(std::string* reason = nullptr);

    // --- Billing and exclusions -----------------------------------------------

    // Billed seconds of one call of `length` seconds under plan 0 to 12; any
    // other code bills the length. A length of 0 or less bills 0; the result
    // saturates at the largest 64-bit value instead of wrapping.
    static std::int64_t calculateBillingSec(std::int64_t length, std::int32_t billingPlan);

    // The window test: true when `date` (local time, Gregorian calendar)
    // lies inside the weekly window.
    static bool dateIsWithinPeriod(TimePoint date, const Period& period);

    // --- Counting ------------------------------------------------------------
    //
    // A count reads every row of its query or fails: a row that cannot be
    // read (a damaged page, an I/O error, a lock held past the busy timeout),
    // a store that cannot be opened or a query that SQLite refuses for any
    // reason but a missing table `call` gives nullopt (or false), with
    // SQLite's reason in `failure` when one is passed; never a figure of the
    // rows read so far. A store without table `call` finds no calls.

    // Billed seconds of the incoming calls in [from, to] (both inclusive),
    // optionally of one person's numbers, after exclusions. Appends a
    // CallRecord for every counted call of positive length (nothing on
    // failure). 0 without a start or end.
    [[nodiscard]] static std::optional<std::int64_t> countIncomingFrom(
        std::optional<TimePoint> from, std::optional<TimePoint> to, const Person* forPerson,
        const CountFilter& filter, std::int32_t billingPlan, std::vector<CallRecord>* records,
        SqliteFailure* failure = nullptr);
    // The same for outgoing calls; −1 without a start or end.
    [[nodiscard]] static std::optional<std::int64_t> countOutgoingFrom(
        std::optional<TimePoint> from, std::optional<TimePoint> to, const Person* forPerson,
        const CountFilter& filter, std::int32_t billingPlan, std::vector<CallRecord>* records,
        SqliteFailure* failure = nullptr);
    // Both counts of a recount for the call type `messageType` (any code but
    // Incoming and Outgoing counts both) in one read of the store, so that a
    // sync between them cannot give figures of two moments; the records in
    // the call list's order (CallCounter::totals).
    [[nodiscard]] static std::optional<CallCounter::Totals> countCallsFrom(
        CallType messageType, std::optional<TimePoint> from, std::optional<TimePoint> to,
        const Person* forPerson, const CountFilter& filter, std::int32_t billingPlan,
        std::vector<CallRecord>* records, SqliteFailure* failure = nullptr);

    // Per-person totals of [from, to]: append to the parallel lists or add to
    // their existing entries; never remove or reorder. False on failure, and
    // the lists are then as they were.
    [[nodiscard]] static bool countIncomingGroupFrom(
        std::optional<TimePoint> from, std::optional<TimePoint> to,
        std::vector<Person>& personArray, std::vector<std::int64_t>& countArray,
        const CountFilter& filter, std::int32_t billingPlan, SqliteFailure* failure = nullptr);
    [[nodiscard]] static bool countOutgoingGroupFrom(
        std::optional<TimePoint> from, std::optional<TimePoint> to,
        std::vector<Person>& personArray, std::vector<std::int64_t>& countArray,
        const CountFilter& filter, std::int32_t billingPlan, SqliteFailure* failure = nullptr);
    [[nodiscard]] static bool countGroupFrom(std::optional<TimePoint> from,
                                             std::optional<TimePoint> to,
                                             std::vector<Person>& personArray,
                                             std::vector<std::int64_t>& countArray,
                                             const CountFilter& filter, std::int32_t billingPlan,
                                             SqliteFailure* failure = nullptr);

    // The grouping loop over a prepared query whose rows are (address,
    // duration, date). False when a row cannot be read (the lists then hold
    // a part of the rows: the caller discards them).
    [[nodiscard]] static bool countGroupSelect(SqliteStatement& query,
                                               std::vector<Person>& personArray,
                                               std::vector<std::int64_t>& countArray,
                                               const CountFilter& filter, std::int32_t billingPlan);

    // Appends one Person per contact and number group, and one per number not
    // in the address book, of every call of positive length; sorts the list
    // by name. False on failure, and the list is then as it was.
    [[nodiscard]] static bool getUniquePerson(std::vector<Person>& personArray,
                                              SqliteFailure* failure = nullptr);

    // The address clause for `count` numbers: "" for 0 or less, "address = ?"
    // for 1, otherwise "(address = ?" + (count−1) × " OR address = ? " + ")".
    static std::string generateAddressOrSQL(std::int32_t count);

    // --- Badge ----------------------------------------------------------------

    // Billed seconds since `from` (no end) of the directions of `badgeType`:
    // used for the "Total" types (and any unknown code); left of quota × 60
    // (never below 0) for the "Min Left" types (countsMinutesLeft). 0 without a start point; −1
    // when the store has no table `call`; nullopt when the store cannot be read (as the counts
    // above).
    [[nodiscard]] static std::optional<std::int64_t> countBadgeFrom(
        std::optional<TimePoint> from, const CountFilter& filter, std::int32_t billingPlan,
        BadgeType badgeType, std::int32_t quota, SqliteFailure* failure = nullptr);

    // The badge number of a countBadgeFrom result: whole minutes, a part
    // minute counting as one except for the "Min Left" types.
    static std::int64_t badgeNumber(std::int64_t seconds, BadgeType badgeType);

    // --- Contacts -------------------------------------------------------------

    // The process's one address book, read from the device on first use.
    static AddressBook& initAddressBook();

    // The contact name: "First Last" when both exist, otherwise the one that
    // exists, otherwise (when `withOrganization`) the organization. nullopt
    // when none of them is usable.
    static std::optional<std::string> contactName(const ABRecord& record, bool withOrganization);
};

}  // namespace tollmeter
