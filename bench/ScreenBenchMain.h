#pragma once

#include <functional>

namespace tollmeter::bench {

// The main of a benchmark program of screens: Qt's offscreen platform unless
// QT_QPA_PLATFORM names another, `zone` as the time zone, en_US as ICU's
// default locale, Google Benchmark's arguments, the QApplication and the
// images of the source tree. `prepare` makes the device before the runs (an
// exception it throws is printed and ends the program with 1); `finish`
// takes it down after them, while the QApplication still exists. The clock
// is reset at the end. Returns the program's exit status.
int runScreenBenchmarks(int argc, char** argv, const char* zone,
                        const std::function<void()>& prepare,
                        const std::function<void()>& finish = {});

}  // namespace tollmeter::bench
