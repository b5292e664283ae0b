#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/FileWatch.h"

namespace tollmeter {

// The telephony notification centre: tells its observers that a record was
// added to the system call history. On this platform that is a change on
// disk of the history database or its journal, seen with inotify on the
// history's folder; a burst of changes from one write (the database, its
// journal) is delivered as one notification. A history, or folder, that does
// not exist yet is waited for. Notifications are delivered on the run loop
// of the thread that added the first observer, one at a time.
class TelephonyCenter {
public:
    static constexpr const char* kCTCallHistoryRecordAddNotification =
        "kCTCallHistoryRecordAddNotification";

    using Callback = std::function<void()>;

    // CTTelephonyCenterGetDefault.
    static TelephonyCenter& getDefault();

    // CTTelephonyCenterAddObserver. Returns false when the history cannot be
    // watched (inotify refused).
    bool addObserver(const std::string& notification, Callback callback);

    ~TelephonyCenter();

private:
    TelephonyCenter() = default;
    void onInput();

    FileWatch m_watch;
    bool m_watching = false;
    std::vector<Callback> m_observers;
};

}  // namespace tollmeter
