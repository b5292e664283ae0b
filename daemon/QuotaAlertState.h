#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Clock.h"

namespace tollmeter::tollwatch {

// Which quota alerts the daemon has sent, kept in a small property list of
// its own in the data folder ("tollwatch-alerts.plist", never the shared
// settings file), so that a restart sends none twice. Its three entries are
// decimal texts: "cyclestart" (the start point of the cycle, seconds since
// 1970), "quota" (minutes) and "sent" (the highest alert sent: 0, 80 or
// 100, in percent of the quota).
struct QuotaAlertState {
    TimePoint cycleStart = 0;
    std::int32_t quota = 0;
    std::int32_t sentPercent = 0;

    static std::filesystem::path path();

    // The state on disk. A missing file is nothing sent; so is one that
    // cannot be read or is damaged, with `failure` saying why (empty for a
    // missing file).
    static QuotaAlertState load(std::string* failure);

    // Replaces the file atomically. False with `failure` saying why.
    bool save(std::string* failure) const;

    bool operator==(const QuotaAlertState&) const = default;
};

}  // namespace tollmeter::tollwatch
