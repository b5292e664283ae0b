#pragma once

#include <cstdint>

#include <QString>

namespace tollmeter {

class Person;

// The texts that several screens show the same way, in the words of the
// current catalogue: lengths of time and the names of people. Main thread
// only (the catalogue is the toolkit's).
class DisplayText {
public:
    // The main screen's length: "2 mins 5 secs", "2 mins", "0 mins".
    static QString durationText(std::int64_t seconds);
    // The lists' length, from the catalogue's "%dm %ds", "%ds" and "%dm":
    // "2m 5s", "5s", "2m" (a length without positive seconds shows its
    // minutes alone).
    static QString shortDurationText(std::int64_t seconds);
    // The charts' length, in the same form as shortDurationText but never
    // translated.
    static QString chartDurationText(std::int64_t seconds);
    // A person's name as the screens show it: the name, or "UNKNOWN" (looked
    // up) for the calls whose number the phone did not know.
    static QString displayName(const Person& person);
};

}  // namespace tollmeter
