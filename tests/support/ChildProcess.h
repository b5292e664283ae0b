#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tollmeter::test {

// A program of the build started with posix_spawn, its standard input
// /dev/null, its standard output (and, unless it is to go where this
// process's goes, its standard error) read through pipes. The destructor
// kills it (SIGKILL) when it still runs and reaps it, so nothing that starts
// one leaves it behind.
class ChildProcess {
public:
    static constexpr std::chrono::milliseconds kDeadline{10000};

    // Where the program's standard error goes.
    enum class Errors {
        Piped,      // a pipe of its own, read by errors()
        Inherited,  // this process's standard error
    };

    // Starts `program` with `arguments`, this process's environment and
    // `environment` ("NAME=value") over it. Throws when it cannot start.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {}, Errors errors = Errors::Piped);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // A program of the build's bin/ folder (TOLLMETER_TEST_BIN_DIR, else the
    // running program's own folder).
    static std::filesystem::path binary(const std::string& name);

    struct Finished {
        int status = -1;  // the exit status, or -1 when it did not exit
        std::string out;
        std::string err;
    };
    // Runs a program to its end.
    static Finished run(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {});

    pid_t pid() const { return m_pid; }

    // Everything the program printed so far (reads what the pipes hold).
    const std::string& output();
    const std::string& errors();

    // Polls until `condition` holds or the deadline passes; the condition's
    // last value.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds deadline = kDeadline);
    // True while the process has not ended (it is reaped when it has).
    bool running();
    void signal(int number);
    // The wait status once the process ended, nullopt after the deadline.
    // Its output is read meanwhile, so a full pipe cannot hold it up.
    std::optional<int> waitForStatus(std::chrono::milliseconds deadline = kDeadline);
    // The exit status once it exited (-1 for a signal), nullopt after the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline = kDeadline);

private:
    void readAvailable();

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_reaped = false;
    int m_status = 0;
    std::string m_output;
    std::string m_errors;
};

}  // namespace tollmeter::test
