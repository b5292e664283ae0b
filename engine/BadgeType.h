#pragma once

#include <cstdint>

#include "engine/CallType.h"

namespace tollmeter {

// What the badge on the application's icon counts: the billed minutes since
// the start point ("Total") or what is left of the quota ("Min Left"), of
// both directions or of one, or no badge. The values are the codes the
// settings file keeps under `badgetype` (settings/SettingsCodes converts). A
// code read from a damaged file keeps its value and counts as a "Total" of
// both directions.
enum class BadgeType : std::int32_t {
    BothTotal = 0,
    IncomingTotal = 1,
    OutgoingTotal = 2,
    Off = 3,
    BothLeft = 4,
    IncomingLeft = 5,
    OutgoingLeft = 6,
};

// True for the "Min Left" types: the badge shows quota × 60 less the billed
// seconds, in whole minutes with a part minute dropped.
constexpr bool countsMinutesLeft(BadgeType type) {
    return type == BadgeType::BothLeft || type == BadgeType::IncomingLeft ||
           type == BadgeType::OutgoingLeft;
}

// The directions the badge counts (both for Off and for an unknown code).
constexpr CallType directionsOf(BadgeType type) {
    switch (type) {
        case BadgeType::IncomingTotal:
        case BadgeType::IncomingLeft:
            return CallType::Incoming;
        case BadgeType::OutgoingTotal:
        case BadgeType::OutgoingLeft:
            return CallType::Outgoing;
        default:
            return CallType::Both;
    }
}

}  // namespace tollmeter
