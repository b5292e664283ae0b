// tollmeter-cli's resident memory in each of its output forms over a year
// of 1,000,000 calls (the engine benchmarks' year store, with their plan and
// exclusions), each beside the same form over an empty store, measured in the
// same run: what the calls add to the tool's own size. The figure is the
// tool's peak resident size as wait4 reports it.
//
// A child's peak as wait4 reports it is at least the size its parent had
// when it started it (posix_spawn runs the child in its parent's address
// space until the exec), and this benchmark holds the year's calls in
// memory: the tool is therefore started by a small process of its own,
// forked before the benchmark makes any data, which only starts programs
// and reports how they ended.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchDevice.h"
#include "platform/DevicePaths.h"
#include "platform/SystemTimeZone.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

extern char** environ;

namespace tollmeter::bench {

namespace {

constexpr std::int32_t kPlan = 1;

void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// Whole reads and writes of a pipe.
void writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        require(n > 0, "cannot write to the spawner");
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool readAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void writeStrings(int fd, const std::vector<std::string>& strings) {
    const auto count = static_cast<std::uint32_t>(strings.size());
    writeAll(fd, &count, sizeof count);
    for (const std::string& text : strings) {
        const auto length = static_cast<std::uint32_t>(text.size());
        writeAll(fd, &length, sizeof length);
        writeAll(fd, text.data(), text.size());
    }
}

bool readStrings(int fd, std::vector<std::string>& strings) {
    std::uint32_t count = 0;
    if (!readAll(fd, &count, sizeof count)) {
        return false;
    }
    strings.assign(count, {});
    for (std::string& text : strings) {
        std::uint32_t length = 0;
        if (!readAll(fd, &length, sizeof length)) {
            return false;
        }
        text.resize(length);
        if (!readAll(fd, text.data(), length)) {
            return false;
        }
    }
    return true;
}

// How one program of a run ended.
struct Finished {
    int status = -1;  // the exit status, -1 when it did not exit
    double maxRssMB = 0;
    double seconds = 0;
};

// The small process that starts the measured programs: it reads a program's
// arguments and environment from a pipe, runs it with its output thrown
// away, and writes back how it ended. It ends when the pipe closes.
class Spawner {
public:
    // Forks the spawner; call it before making any data.
    static void start() { instance(); }

    static Finished run(const std::vector<std::string>& args) {
        Spawner& spawner = instance();
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        writeStrings(spawner.m_requests, args);
        writeStrings(spawner.m_requests, environment);
        Finished finished;
        require(readAll(spawner.m_answers, &finished, sizeof finished), "the spawner ended");
        return finished;
    }

private:
    static Spawner& instance() {
        static Spawner spawner;
        return spawner;
    }

    Spawner() {
        int requests[2];
        int answers[2];
        require(::pipe(requests) == 0 && ::pipe(answers) == 0, "pipe");
        const pid_t pid = ::fork();
        require(pid >= 0, "fork");
        if (pid == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            serve(requests[0], answers[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        m_requests = requests[1];
        m_answers = answers[0];
    }

    [[noreturn]] static void serve(int requests, int answers) {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        while (readStrings(requests, args) && readStrings(requests, environment)) {
            std::vector<char*> argv;
            for (std::string& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& entry : environment) {
                envp.push_back(entry.data());
            }
            envp.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            Finished finished;
            const auto start = std::chrono::steady_clock::now();
            pid_t pid = -1;
            if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
                int status = 0;
                rusage usage{};
                ::wait4(pid, &status, 0, &usage);
                finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                finished.maxRssMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
            }
            finished.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            posix_spawn_file_actions_destroy(&actions);
            writeAll(answers, &finished, sizeof finished);
        }
        ::_exit(0);
    }

    int m_requests = -1;
    int m_answers = -1;
};

std::string cliPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tollmeter-cli")
        .string();
}

// One output form of the tool over the year's days, on the year's store
// or on an empty one.
void cliForm(benchmark::State& state, const std::vector<std::string>& form, bool empty) {
    BenchDevice& device = BenchDevice::get();
    device.installStore(empty ? device.emptyStore() : device.yearStore());
    BenchDevice::get().writeCliSettings(kPlan);
    // The tool reads the zone from TZ and the region from the locale, as
    // every program of the device.
    setenv("TZ", "Europe/Berlin", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    std::vector<std::string> args{cliPath()};
    args.insert(args.end(), form.begin(), form.end());
    args.insert(args.end(), {"--from", localDate(device.yearCalls().front().date), "--to",
                             localDate(device.yearCalls().back().date)});
    double rss = 0;
    for (auto _ : state) {
        const Finished finished = Spawner::run(args);
        if (finished.status != 0) {
            state.SkipWithError(("tollmeter-cli " + form.front() + " failed").c_str());
            break;
        }
        rss = std::max(rss, finished.maxRssMB);
        state.SetIterationTime(finished.seconds);
    }
    state.counters["rss_MB"] = rss;
}

void registerForms() {
    const std::vector<std::pair<const char*, std::vector<std::string>>> forms = {
        {"totals", {"totals"}},
        {"report", {"report"}},
        {"calls", {"calls"}},
        {"calls_csv", {"calls", "--csv"}},
        {"calls_json", {"calls", "--json"}},
        {"calls_jsonl", {"calls", "--jsonl"}},
        {"plans", {"plans"}},
    };
    for (const auto& [name, form] : forms) {
        for (const bool empty : {false, true}) {
            benchmark::RegisterBenchmark(
                ("cli_memory_1M/" + std::string(name) + (empty ? "/empty_store" : "/cli")).c_str(),
                [form = form, empty](benchmark::State& state) { cliForm(state, form, empty); })
                ->Iterations(2)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

}  // namespace tollmeter::bench

int main(int argc, char** argv) {
    // Before anything is allocated: the spawner stays as small as this
    // process is now.
    tollmeter::bench::Spawner::start();
    icu::TimeZone::adoptDefault(tollmeter::SystemTimeZone::forId("Europe/Berlin").release());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en", "US"), status);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    tollmeter::bench::registerForms();
    tollmeter::bench::BenchDevice::get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
