#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tollmeter::test {

// A program of the build started with posix_spawn, its standard output and
// error read through pipes. The destructor kills it (SIGKILL) when it still
// runs and reaps it, so no test leaves one behind.
class ChildProcess {
public:
    static constexpr std::chrono::milliseconds kDeadline{10000};

    // Starts `program` with `arguments`, this process's environment and
    // `environment` ("NAME=value") over it. Throws when it cannot start.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // A program of the build's bin/ folder (TOLLMETER_TEST_BIN_DIR, else the
    // test program's own folder).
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

    const std::string& output();
    const std::string& errors();

    // Polls until `condition` holds or the deadline passes.
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = kDeadline);
    void signal(int number);
    // The exit status once it exited (-1 for a signal), nullopt after the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline = kDeadline);

private:
    void readAvailable();
    bool running();

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_reaped = false;
    int m_status = 0;
    std::string m_output;
    std::string m_errors;
};

}  // namespace tollmeter::test
