#include "daemon/BadgeUpdate.h"

#include <string>

#include "daemon/DesktopSession.h"
#include "daemon/FailureLog.h"
#include "platform/BadgeStore.h"

namespace tollmeter::tollwatch {

void updateBadgeForID(const char* bundleID, std::int64_t badge) {
    // A badge file that stays damaged fails every update the same way.
    static FailureLog failures;
    const std::string identifier = bundleID;
    // The dock shows what the phone's icon shows.
    DesktopSession::shared().showBadge(badge);
    std::string failure;
    if (BadgeStore::setBadge(identifier, std::to_string(badge), &failure)) {
        failures.clear();
        return;
    }
    failures.tell("cannot set the badge, which stays as it was: " + failure);
}

}  // namespace tollmeter::tollwatch
