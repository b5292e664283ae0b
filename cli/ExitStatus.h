#pragma once

namespace tollmeter::cli {

// The exit statuses of tollmeter-cli.
inline constexpr int kExitOk = 0;
// The device's files cannot be read (also when a read fails after part of
// a streamed output was written), no such call.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;  // a wrong command line

}  // namespace tollmeter::cli
