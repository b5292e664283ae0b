// A stand-in for one of the two programs, for the stress tests: it syncs the
// device of TOLLMETER_DEVICE_ROOT over and over, or plays the phone and
// appends calls to the system call history.
//
//   sync_driver sync --loops N [--pause-us U]
//   sync_driver sync --until-file PATH [--pause-us U]
//       Runs the whole sync cycle N times, or until PATH exists and then once
//       more (so that everything recorded before PATH appeared is copied).
//       Exit 0 when every sync returned 0, 3 when one did not.
//   sync_driver append --count M --first-id K --start DATE --seed S [--pause-us U]
//       Appends M calls with ids K.. and numbers derived from them, from DATE
//       on, in the order a phone records them: mostly later and later, some a
//       few minutes before the previous call (call waiting), some in the same
//       second, a few without a number or with an empty one. Exit 4 when an
//       append fails.
// Exit 2 on a usage error.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/CallHistoryStore.h"
#include "platform/SystemVersion.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"

namespace {

using tollmeter::CallHelper;
using tollmeter::CallHistoryStore;
using tollmeter::SettingsFile;
using tollmeter::SyncCycle;

constexpr int kExitUsage = 2;
constexpr int kExitSyncFailed = 3;
constexpr int kExitAppendFailed = 4;

struct Options {
    std::string mode;
    std::optional<std::int64_t> loops;
    std::optional<std::string> untilFile;
    std::int64_t pauseMicros = 0;
    std::int64_t count = 0;
    std::int64_t firstId = 1;
    std::int64_t start = 0;
    std::int64_t seed = 1;
};

std::optional<std::int64_t> parseNumber(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Options> parse(int argc, char** argv) {
    if (argc < 2) {
        return std::nullopt;
    }
    Options options;
    options.mode = argv[1];
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        if (name == "--until-file") {
            options.untilFile = std::string(value);
            continue;
        }
        std::optional<std::int64_t> number = parseNumber(value);
        if (!number) {
            return std::nullopt;
        }
        if (name == "--loops") {
            options.loops = *number;
        } else if (name == "--pause-us") {
            options.pauseMicros = *number;
        } else if (name == "--count") {
            options.count = *number;
        } else if (name == "--first-id") {
            options.firstId = *number;
        } else if (name == "--start") {
            options.start = *number;
        } else if (name == "--seed") {
            options.seed = *number;
        } else {
            return std::nullopt;
        }
    }
    if (options.mode == "sync" && options.loops.has_value() == options.untilFile.has_value()) {
        return std::nullopt;
    }
    if (options.mode != "sync" && options.mode != "append") {
        return std::nullopt;
    }
    return options;
}

void pause(std::int64_t micros) {
    if (micros > 0) {
        ::usleep(static_cast<useconds_t>(micros));
    }
}

int syncOnce() {
    SettingsFile settings = SettingsFile::load();
    return SyncCycle::syncCallStore(settings);
}

int runSync(const Options& options) {
    std::int64_t failures = 0;
    auto once = [&] {
        const int code = syncOnce();
        if (code != CallHelper::kSyncOK) {
            ++failures;
            std::fprintf(stderr, "sync_driver: sync returned %d\n", code);
        }
    };
    if (options.loops) {
        for (std::int64_t i = 0; i < *options.loops; ++i) {
            once();
            pause(options.pauseMicros);
        }
    } else {
        std::error_code ec;
        while (!std::filesystem::exists(*options.untilFile, ec)) {
            once();
            pause(options.pauseMicros);
        }
        once();
    }
    return failures == 0 ? 0 : kExitSyncFailed;
}

int runAppend(const Options& options) {
    const std::string version = tollmeter::SystemVersion::systemVersion();
    const std::filesystem::path history = CallHelper::getDBPath();
    std::mt19937_64 random(static_cast<std::uint64_t>(options.seed));
    auto below = [&](std::int64_t bound) {
        return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(bound));
    };

    std::int64_t latest = options.start;
    std::int64_t previous = options.start;
    for (std::int64_t i = 0; i < options.count; ++i) {
        const std::int64_t id = options.firstId + i;
        CallHistoryStore::Call call;
        call.id = id;
        call.address = "+1202" + std::to_string(5000000 + id);
        const std::int64_t kind = below(100);
        if (kind < 12) {
            // Recorded after a call that started up to five minutes later.
            call.date = previous - 1 - below(300);
        } else if (kind < 24) {
            call.date = previous;  // the same second as the previous call
        } else {
            // Ten minutes apart on average, so a few hundred calls span days.
            call.date = latest + 60 + below(1100);
        }
        if (kind >= 24 && kind < 28) {
            call.address = std::nullopt;
        } else if (kind >= 28 && kind < 31) {
            call.address = "";
        }
        const bool outgoing = below(2) == 0;
        call.flags = CallHistoryStore::rawFlags(version, outgoing);
        // Outgoing FaceTime calls are copied like any other outgoing call.
        call.faceTime = outgoing && below(10) == 0;
        call.duration = below(20) == 0 ? 0 : 1 + below(1800);

        std::string error;
        if (!CallHistoryStore::append(history, call, error)) {
            std::fprintf(stderr, "sync_driver: append %lld failed: %s\n",
                         static_cast<long long>(id), error.c_str());
            return kExitAppendFailed;
        }
        previous = call.date;
        latest = std::max(latest, call.date);
        pause(options.pauseMicros > 0 ? below(2 * options.pauseMicros + 1) : 0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: sync_driver sync (--loops N | --until-file PATH) [--pause-us U]\n"
                     "       sync_driver append --count M --first-id K --start DATE --seed S "
                     "[--pause-us U]\n");
        return kExitUsage;
    }
    return options->mode == "sync" ? runSync(*options) : runAppend(*options);
}
