/*
 * Copies finished calls from GNOME Calls' records into the device's call history, in one pass or
 * for as long as the command runs. Each pass is made by the bridge object, and a lambda around it
 * reports the outcome and remembers what was already told. In the running mode three descriptors
 * drive the run loop: the file watch and a settle timer each start a pass, and the stop signals
 * end the loop. Everything runs on that one loop, so passes do not overlap.
 */
#include "tools/BridgeCommand.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <ostream>

#include "importers/GnomeCallsBridge.h"
#include "platform/FileWatch.h"
#include "platform/RunLoop.h"
#include "platform/TimeText.h"
#include "tools/Device.h"
#include "tools/OptionParser.h"

namespace tollmeter::tools {

namespace {

// SIGINT and SIGTERM as input on a descriptor, so that the run loop ends
// between two passes, never inside one.
class StopSignals {
public:
    // The signals have to be blocked before the descriptor is made: unblocked, they would still
    // have their default action and end the process instead of waiting to be read.
    StopSignals() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &m_set, &m_old);
        m_fd = ::signalfd(-1, &m_set, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    // Restores the mask that was in force before, not an empty one, so signals the caller had
    // blocked stay blocked.
    ~StopSignals() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        ::sigprocmask(SIG_SETMASK, &m_old, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    int descriptor() const { return m_fd; }

private:
    sigset_t m_set{};
    sigset_t m_old{};
    int m_fd = -1;
};

void print(std::ostream& out, const importers::ImportedCall& call) {
    out << "Recorded " << (call.outgoing ? "outgoing call to " : "incoming call from ")
        << (call.address.empty() ? std::string("a withheld number") : call.address) << " at "
        << TimeText::format(call.start) << ", " << TimeText::formatDuration(call.duration) << '\n';
}

}  // namespace

std::string_view BridgeCommand::summary() const {
    return "record GNOME Calls' finished calls in the history as they finish";
}

std::string_view BridgeCommand::usage() const {
    return "bridge gnome-calls [FILE] [--once] [--include-voip]\n"
           "    Watches GNOME Calls' history (FILE, or $XDG_DATA_HOME/calls/records.db)\n"
           "    and records each phone call in the system call history once it has\n"
           "    ended, never twice, also across restarts. Runs until Ctrl+C or SIGTERM.\n"
           "    --once           record what has ended so far, then stop\n"
           "    --include-voip   record SIP calls too (left out by default)\n";
}

int BridgeCommand::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        return failure(err, kExitUsage, "missing gnome-calls");
    }
    // Help is checked by hand because the first argument is the source's name and does not go
    // through the option parser.
    if (args.front() == "--help" || args.front() == "-h") {
        printUsage(out);
        return kExitOk;
    }
    if (args.front() != "gnome-calls") {
        return failure(err, kExitUsage,
                       "unknown source " + quote(args.front()) + " (gnome-calls expected)");
    }
    OptionParser options;
    options.flag("--once");
    options.flag("--include-voip");
    // The source's name is cut off first, so the one positional argument allowed here is FILE.
    if (std::optional<int> done = parseOptions(
            options, std::vector<std::string>(args.begin() + 1, args.end()), out, err, 1)) {
        return *done;
    }
    std::optional<Device> device = Device::open(name(), Device::Need::History, err);
    if (!device) {
        return kExitFailure;
    }
    const std::filesystem::path records = options.positionals().empty()
                                              ? importers::GnomeCallsReader::defaultPath()
                                              : std::filesystem::path(options.positionals()[0]);
    importers::GnomeCallsBridge bridge(records, device->historyPath(), device->version());
    bridge.includeVoip(options.has("--include-voip"));

    // One pass, told as it goes; a failure is told once until it changes.
    std::string lastError;
    bool toldMissing = false;
    bool live = false;
    bool retry = false;
    // Returns whether the pass worked and leaves `retry` for passAndRetry(). It captures by
    // reference, so setting `live` later affects the following passes.
    auto pass = [&]() -> bool {
        const importers::GnomeCallsBridge::Pass result = bridge.pass(live);
        retry = result.retry;
        for (const std::string& problem : result.newProblems) {
            // Used only to print the message; the returned status is dropped, as such a problem
            // does not fail the pass.
            failure(err, kExitOk, records.string() + ": " + problem);
        }
        if (!result.ok) {
            // An error that repeats at every change of the file is printed once. A pass that works
            // clears the memory, so the same error is told again if it comes back.
            if (result.error != lastError) {
                failure(err, kExitFailure, result.error);
                lastError = result.error;
            }
        } else {
            lastError.clear();
            if (result.recordsMissing && !toldMissing) {
                out << "Waiting for " << records.string() << '\n';
            }
            // Follows the current state, so a file that appears and then vanishes is announced as
            // awaited again.
            toldMissing = result.recordsMissing;
            for (const importers::ImportedCall& call : result.added) {
                print(out, call);
            }
            if (result.newVoipLeftOut > 0) {
                out << "Left out " << result.newVoipLeftOut << " VoIP call"
                    << (result.newVoipLeftOut == 1 ? "" : "s")
                    << " (--include-voip records them)\n";
            }
        }
        // Flushed after each pass, since the process may run for days and its output may be a pipe
        // or a log.
        out.flush();
        err.flush();
        return result.ok;
    };

    // Returns before the signals are blocked, so Ctrl+C keeps its usual effect during a single
    // pass.
    if (options.has("--once")) {
        return pass() ? kExitOk : kExitFailure;
    }
    StopSignals signals;
    FileWatch watch;
    // A store still being made is looked at again once it has settled.
    const int settle = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    std::string error;
    // The watch starts before the first pass, so a change made while that pass runs can still wake
    // the loop. An empty error text means that the watch was not what failed.
    if (signals.descriptor() < 0 || settle < 0 || !watch.start(records, error)) {
        if (settle >= 0) {
            ::close(settle);
        }
        return failure(err, kExitFailure, error.empty() ? "cannot take signals" : error);
    }
    auto passAndRetry = [&] {
        pass();
        if (retry) {
            itimerspec later{};
            // Split into seconds and nanoseconds: 1,500 ms would be 1 s and 500,000,000 ns. The
            // interval stays zero, so the timer fires once, and setting it again replaces a wait
            // still running.
            later.it_value.tv_sec = importers::GnomeCallsBridge::kSettleMs / 1000;
            later.it_value.tv_nsec = importers::GnomeCallsBridge::kSettleMs % 1000 * 1000000L;
            ::timerfd_settime(settle, 0, &later, nullptr);
        }
    };
    out << "Bridging " << records.string() << " into " << device->historyPath().string() << '\n';
    live = true;
    passAndRetry();
    RunLoop& loop = RunLoop::current();
    loop.addSource(watch.descriptor(), [&] {
        if (watch.changed()) {
            passAndRetry();
        }
    });
    loop.addSource(settle, [&] {
        std::uint64_t expirations = 0;
        // Reads until the non-blocking descriptor is empty; left unread, it would stay readable
        // and wake the loop again.
        while (::read(settle, &expirations, sizeof expirations) > 0) {
        }
        passAndRetry();
    });
    loop.addSource(signals.descriptor(), [&] {
        signalfd_siginfo info{};
        while (::read(signals.descriptor(), &info, sizeof info) > 0) {
        }
        // Only asks the loop to end, so the lines after run() still close the timer and report the
        // stop.
        loop.stop();
    });
    loop.run();
    ::close(settle);
    out << "Stopped.\n";
    out.flush();
    return kExitOk;
}

}  // namespace tollmeter::tools
