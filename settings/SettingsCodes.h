#pragma once

#include <cstdint>

#include "engine/BadgeType.h"
#include "engine/CallType.h"
#include "engine/RangeMode.h"

namespace tollmeter {

// The boundary between the settings file's stored integers and the engine's
// vocabulary. Every code converts both ways unchanged, also one that names
// no enumerator (a damaged or hand-edited file): the engine gives such a
// code the meaning the programs always gave it, and the file keeps it.
struct SettingsCodes {
    static constexpr CallType callType(std::int32_t code) { return static_cast<CallType>(code); }
    static constexpr BadgeType badgeType(std::int32_t code) { return static_cast<BadgeType>(code); }
    static constexpr RangeMode rangeMode(std::int32_t code) { return static_cast<RangeMode>(code); }

    static constexpr std::int32_t code(CallType type) { return static_cast<std::int32_t>(type); }
    static constexpr std::int32_t code(BadgeType type) { return static_cast<std::int32_t>(type); }
    static constexpr std::int32_t code(RangeMode mode) { return static_cast<std::int32_t>(mode); }
};

}  // namespace tollmeter
