#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "importers/GnomeCallsReader.h"
#include "importers/ImportedCall.h"

namespace tollmeter::importers {

// Brings GNOME Calls' finished calls into the device's system call history,
// each once: a pass reads records.db and appends every final call that it
// has not brought over before.
//
// What was brought over is kept on the device, in the history database
// itself: table bridge_gnome_calls (record_id, start_us), one row per call
// of records.db already handled (appended, or found already there). It is
// written in the same transaction as the calls, so a bridge stopped at any
// moment neither loses a call nor appends one twice; it outlives restarts
// of the bridge and the phone's pruning of its table `call`, and it goes
// with the history when the device is made anew. A row of records.db is
// known by its id and start (GnomeCallsReader::Key), so a call whose id
// GNOME Calls gave again after deleting rows is still a new one, and rows
// that GNOME Calls deletes change nothing. The programs read only `call`.
// VoIP calls are left out unless asked for (GnomeCallsReader) and are not
// kept in bridge_gnome_calls, so a bridge asked for them later still
// records them. Use from one thread.
class GnomeCallsBridge {
public:
    static constexpr const char* kStateTable = "bridge_gnome_calls";

    GnomeCallsBridge(std::filesystem::path records, std::filesystem::path history,
                     std::string version)
        : m_records(std::move(records)),
          m_history(std::move(history)),
          m_version(std::move(version)) {}

    struct Pass {
        bool ok = true;
        std::string error;            // one line, when !ok
        bool recordsMissing = false;  // records.db does not exist (yet)
        // records.db is being made (see pass()): try again in kSettleMs.
        bool retry = false;
        std::vector<ImportedCall> added;  // appended to the history
        std::size_t alreadyThere = 0;     // final calls the history already held
        // Final rows that give no call and were not reported by an earlier
        // pass of this bridge: "row 7: ...".
        std::vector<std::string> newProblems;
        // Final VoIP calls left out that no earlier pass of this bridge left
        // out.
        std::size_t newVoipLeftOut = 0;
    };

    // Records the calls of other protocols than `tel` (SIP, SIPS) too.
    void includeVoip(bool include) { m_includeVoip = include; }

    // A store not in WAL mode that changed less than this long ago is left
    // alone by a live pass.
    static constexpr int kSettleMs = 1000;

    // One pass. Nothing is written when there is nothing new. A live pass
    // (the watching bridge) reads GNOME Calls' store as soon as it is in WAL
    // mode, where a reader never holds up its writer; a store still in the
    // rollback mode that libgom makes it in, and that changed less than
    // kSettleMs ago, is GNOME Calls making its store: a read then could make
    // GNOME Calls' own next write fail (it waits for no lock), so the pass
    // reads nothing and asks to be tried again.
    Pass pass(bool live = false);

    const std::filesystem::path& records() const { return m_records; }

private:
    bool settled() const;
    bool readState(std::set<GnomeCallsReader::Key>& keys, std::string& error) const;

    std::filesystem::path m_records;
    std::filesystem::path m_history;
    std::string m_version;
    std::set<std::pair<std::int64_t, std::string>> m_reported;
    std::set<GnomeCallsReader::Key> m_voipLeftOut;
    bool m_includeVoip = false;
};

}  // namespace tollmeter::importers
