#pragma once

#include <cstdint>

namespace tollmeter::tollwatch {

// Sets the icon badge of the application `bundleID` to the decimal text of
// `badge` (0 is sent as "0" too). A badge that cannot be set stays as it was;
// the log tells why, once for as long as it fails the same way. The badge is
// also shown on the desktop's dock (DesktopSession).
void updateBadgeForID(const char* bundleID, std::int64_t badge);

}  // namespace tollmeter::tollwatch
