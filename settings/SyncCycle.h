#pragma once

#include <string>

namespace tollmeter {

class SettingsFile;

// The whole sync cycle of either program with the watermarks that its
// settings file keeps (`lastsyncrdate`, `lastsyncsdate`), and the
// application's clear with its watermark reset. Each runs under the data
// folder's lock (DataFolderLock), so that two programs never copy a call
// twice and no sync falls between a clear and its reset. Call from one thread
// (the main thread of the application, the run loop of the daemon).
class SyncCycle {
public:
    // Reads both watermarks from the settings file as it is on disk (from
    // `settings` when the file cannot be read now; 0 when missing), syncs,
    // and on success sets the new watermarks in `settings`. Then writes
    // `settings` with these and the caller's own changes. On any other code
    // the stored watermarks stay as they were. Returns the sync's code
    // (CallHelper::kSyncOK and the failure codes of CallHelper). `reason`,
    // when given, tells why the sync kept nothing (empty when it kept what it
    // copied), for the system log. `saveFailure`, when given, tells why the
    // settings file could not be written (empty when it was, and when the
    // map could not be read, as such a map is never written); the changes
    // then stay in `settings` for a later save.
    [[nodiscard]] static int syncCallStore(SettingsFile& settings, std::string* reason = nullptr,
                                           std::string* saveFailure = nullptr);

    // Deletes every call and, when that worked, sets both watermarks to 0 in
    // `settings` and writes it. Returns CallHelper::clearDB's result; on
    // false `settings` is left unchanged and `reason`, when given, tells why.
    // A write that fails leaves the calls deleted (the next sync reads the
    // whole history again, its mark being gone with them) and is told in
    // `saveFailure` as for syncCallStore.
    [[nodiscard]] static bool clearCallStore(SettingsFile& settings, std::string* reason = nullptr,
                                             std::string* saveFailure = nullptr);
};

}  // namespace tollmeter
