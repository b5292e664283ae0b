#pragma once

#include <cstdint>

#include <QString>

namespace tollmeter {

class Person;
struct SqliteFailure;

// The texts that several screens show the same way, in the words of the
// current catalogue: lengths of time, the names of people, a call store that
// cannot be read. Main thread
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
    // Why the call store could not be read, in the owner's words, and that
    // the figures shown are those of the last count.
    static QString readFailureText(const SqliteFailure& failure);
};

}  // namespace tollmeter
