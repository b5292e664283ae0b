#pragma once

#include <functional>
#include <memory>

namespace tollmeter::ui {

// Work for the main event loop a while from now, as the phone's
// performSelector:afterDelay: (a screen draws its progress display first and
// computes after 0.1 seconds). With a guard the work is dropped once the
// guarded object is gone.
class DelayedCall {
public:
    static void after(double seconds, std::function<void()> work);
    static void after(double seconds, std::weak_ptr<const void> guard, std::function<void()> work);

    static int pendingCount();
    // Runs every waiting call now, soonest first, including calls that they
    // schedule (tests).
    static void runPending();
    static void cancelAll();
};

}  // namespace tollmeter::ui
