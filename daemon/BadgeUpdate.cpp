#include "BadgeUpdate.h"

#include <string>

#include "BadgeStore.h"
#include "SystemLog.h"

namespace tollmeter::tollwatch {

namespace {

// The failure told last: a badge file that stays damaged fails every update
// the same way, and the log says so once, until an update succeeds or
// fails in another way.
std::string g_toldFailure;

}  // namespace

void updateBadgeForID(const char* bundleID, std::int64_t badge) {
    const std::string identifier = bundleID;
    std::string failure;
    if (BadgeStore::setBadge(identifier, std::to_string(badge), &failure)) {
        g_toldFailure.clear();
        return;
    }
    if (failure != g_toldFailure) {
        SystemLog::log("cannot set the badge, which stays as it was: " + failure);
        g_toldFailure = std::move(failure);
    }
}

}  // namespace tollmeter::tollwatch
