/*
 * Converts a count to decimal text and passes it on to the badge store.
 */
#include "BadgeUpdate.h"

#include <string>

#include "BadgeStore.h"

namespace tollmeter::tollwatch {

void updateBadgeForID(const char* bundleID, std::int64_t badge) {
    const std::string identifier = bundleID;
    BadgeStore::setBadge(identifier, std::to_string(badge));
}

}  // namespace tollmeter::tollwatch
