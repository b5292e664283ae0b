#include "BadgeUpdate.h"

#include <string>

#include "BadgeStore.h"
#include "SystemLog.h"

namespace tollmeter::tollwatch {

void updateBadgeForID(const char* bundleID, std::int64_t badge) {
    const std::string identifier = bundleID;
    // Logged when it first stops the badge, not at every call again.
    static std::string lastFailure;
    std::string failure;
    if (BadgeStore::setBadge(identifier, std::to_string(badge), &failure)) {
        lastFailure.clear();
    } else if (failure != lastFailure) {
        SystemLog::log(failure);
        lastFailure = failure;
    }
}

}  // namespace tollmeter::tollwatch
