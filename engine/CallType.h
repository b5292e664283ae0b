#pragma once

#include <cstdint>

namespace tollmeter {

// The directions a count reads: the main screen's call type. The values are
// the codes the settings file keeps under `messagetype`
// (settings/SettingsCodes converts). A code read from a damaged file keeps
// its value: the totals and the call streams read any code but Incoming and
// Outgoing as both directions, the plan comparison's rows any code but Both
// and Incoming as the outgoing calls, as the screens always did.
enum class CallType : std::int32_t {
    Both = 0,
    Incoming = 1,
    Outgoing = 2,
};

// True when a count of `type` reads the incoming calls (the totals' rule).
constexpr bool readsIncoming(CallType type) {
    return type != CallType::Outgoing;
}
// True when a count of `type` reads the outgoing calls (the totals' rule).
constexpr bool readsOutgoing(CallType type) {
    return type != CallType::Incoming;
}

}  // namespace tollmeter
