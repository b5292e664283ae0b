#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/Clock.h"

namespace tollmeter::bench {

// One generated call: an index into the device's address list, the start,
// the length and the direction.
struct BenchCall {
    std::uint32_t address = 0;
    TimePoint date = 0;
    std::int64_t duration = 0;
    bool outgoing = false;
};

// A simulated phone for the benchmarks in a temporary device root, with
// generated data files kept in a cache folder of that root for the whole
// run: each file is written the first time a benchmark asks for it and then
// copied into place. The process points at the device through
// TOLLMETER_DEVICE_ROOT while the object lives. One thread only.
class BenchDevice {
public:
    static constexpr const char* kVersion = "7.1";
    static constexpr std::int64_t kCalls = 1'000'000;
    static constexpr int kContacts = 2000;
    static constexpr int kUnknownNumbers = 1000;
    static constexpr TimePoint kDay = 86'400;
    // The newest generated call starts shortly before this point.
    static constexpr TimePoint kEnd = 1'717'200'000;  // 2024-06-01 00:00 UTC
    static constexpr TimePoint kYear = 365 * kDay;
    static constexpr TimePoint kTenYears = 3650 * kDay;
    // The newest calls of the year, as a smaller phone holds them.
    static constexpr std::int64_t kRecentCalls = 100'000;

    // The device of the process, made on first use.
    static BenchDevice& get();

    BenchDevice(const BenchDevice&) = delete;
    BenchDevice& operator=(const BenchDevice&) = delete;
    ~BenchDevice();

    const std::filesystem::path& root() const { return m_root; }

    // Cached files, generated on first use.
    const std::filesystem::path& emptyStore();
    // The system call history (version 7.1 flags, no FaceTime data) of the
    // year of calls, written at its device path.
    const std::filesystem::path& yearHistory();
    // Call stores: the year of calls, ten years of calls, and the calls of the
    // last month of the ten years alone.
    const std::filesystem::path& yearStore();
    const std::filesystem::path& decadeStore();
    const std::filesystem::path& lastMonthStore();

    // The newest kRecentCalls calls of the year (from recentStart() on): a
    // call store of them, and the system call history of the same calls (same
    // identifiers), copied to its device path on every call.
    const std::filesystem::path& recentStore();
    void installRecentHistory();
    TimePoint recentStart();

    // Replaces the device's call store with a copy of `file`.
    void installStore(const std::filesystem::path& file);

    // The generated calls, oldest first (the same on every run).
    const std::vector<BenchCall>& yearCalls();
    const std::vector<BenchCall>& decadeCalls();
    // The start of the last month of the ten years: a twelfth of a year before
    // the newest call.
    TimePoint lastMonthStart();

    // The exclusions of the counts: 50 entries (contacts, bare numbers with
    // and without wildcards, some with windows) and 10 weekly periods.
    const std::vector<Person>& excludedEntries() const { return m_entries; }
    const std::vector<Period>& excludedPeriods() const { return m_periods; }
    // A settings file of the plan and these exclusions alone, as
    // tollmeter-cli reads it.
    void writeCliSettings(std::int32_t plan);

private:
    BenchDevice();

    void writeAddressBook();
    void buildExclusions();
    std::vector<BenchCall> generate(TimePoint span, std::uint64_t seed) const;
    void writeStore(const std::filesystem::path& path, const std::vector<BenchCall>& calls,
                    std::optional<TimePoint> from);

    std::filesystem::path m_root;
    std::filesystem::path m_cache;
    // Numbers as the history gives them: the contacts' numbers, then numbers
    // of nobody, then "" (an empty address, which the store keeps as
    // "UNKNOWN"). bookNumbers holds the contacts' numbers as the book does.
    std::vector<std::string> m_addresses;
    std::vector<std::string> m_bookNumbers;
    std::vector<Person> m_entries;
    std::vector<Period> m_periods;

    std::vector<BenchCall> m_yearCalls;
    std::vector<BenchCall> m_decadeCalls;
    std::filesystem::path m_emptyStore;
    std::filesystem::path m_yearHistory;
    std::filesystem::path m_yearStore;
    std::filesystem::path m_decadeStore;
    std::filesystem::path m_lastMonthStore;
    std::filesystem::path m_recentStore;
    std::filesystem::path m_recentHistory;
};

// The local date of `t` as tollmeter-cli takes it (YYYY-MM-DD), in ICU's
// default zone.
std::string localDate(TimePoint t);

// The figure of a count that read the whole store; a count that could not
// stops the run, since its figure would be of a part of the calls.
template <typename T>
T counted(std::optional<T> value) {
    if (!value) {
        throw std::runtime_error("bench: a count could not read the call store");
    }
    return *value;
}
inline void counted(bool read) {
    if (!read) {
        throw std::runtime_error("bench: a count could not read the call store");
    }
}

}  // namespace tollmeter::bench
