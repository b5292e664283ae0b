/*
 * Spawns a program with its output on pipes and follows it by polling from the caller's thread.
 * Each wait both empties the pipes into strings and asks waitpid for the end, since a child
 * blocked on a full pipe would never finish. Once the process is reaped, its status is kept and
 * its pid is no longer waited for or signalled, because the system may give the number to another
 * process.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace tollmeter::test {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollInterval{5};

// Appends until the pipe is empty (EAGAIN, as the descriptor is non-blocking), at its end, or
// fails; an interrupted read is tried again.
void readInto(int fd, std::string& text) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void closeAll(std::initializer_list<int> fds) {
    for (const int fd : fds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

}  // namespace

// An empty variable counts as unset.
std::filesystem::path ChildProcess::binary(const std::string& name) {
    const char* dir = std::getenv("TOLLMETER_TEST_BIN_DIR");
    if (dir != nullptr && *dir != '\0') {
        return std::filesystem::path(dir) / name;
    }
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, Errors errors) {
    const bool pipeErrors = errors == Errors::Piped;
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || (pipeErrors && ::pipe2(err, O_CLOEXEC) != 0)) {
        closeAll({out[0], out[1]});
        throw std::runtime_error("pipe2 failed");
    }
    std::vector<std::string> variables;
    // Drops each inherited variable that the caller also gives. Whole names are compared: a given
    // "PATH=/x" replaces "PATH=/usr/bin" but leaves "PATHS=1" alone.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const std::string& given : environment) {
            const std::size_t equals = given.find('=');
            replaced = replaced || text.substr(0, text.find('=')) == given.substr(0, equals);
        }
        if (!replaced) {
            variables.emplace_back(text);
        }
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    // The pointers lead into the strings of `variables`, which must not change before the spawn.
    // The same holds for `argv` and `words`.
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // argv[0] is the bare file name: "setpriv" for /usr/bin/setpriv.
    std::vector<std::string> words{program.filename().string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The pipes are close-on-exec but the copies made by dup2 are not, so the program keeps its
    // standard streams and not the pipes' other descriptors.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (pipeErrors) {
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    }
    const int rc =
        ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Our write ends would keep the pipes from ever reaching their end after the child is gone.
    closeAll({out[1], err[1]});
    if (rc != 0) {
        closeAll({out[0], err[0]});
        // posix_spawn returns its error number, so the message is made from rc and not from errno.
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
    }
    m_out = out[0];
    m_err = err[0];
    // Reading must not block while the child is silent. Only our ends become non-blocking; the
    // child's writes still wait for room. m_err is -1 when the errors are inherited.
    for (const int fd : {m_out, m_err}) {
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
}

ChildProcess::~ChildProcess() {
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        // SIGKILL does not end the process at once, so this blocks until it can be reaped and
        // starts again after an interrupting signal.
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
    }
    closeAll({m_out, m_err});
}

ChildProcess::Finished ChildProcess::run(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment) {
    ChildProcess process(program, arguments, environment);
    Finished finished;
    // A program that outlasts the deadline gives -1, as one ended by a signal does, and is killed
    // when `process` goes out of scope.
    finished.status = process.waitForExit().value_or(-1);
    finished.out = process.output();
    finished.err = process.errors();
    return finished;
}

void ChildProcess::readAvailable() {
    readInto(m_out, m_output);
    if (m_err >= 0) {
        readInto(m_err, m_errors);
    }
}

// The reference is to the growing buffer: a later read adds to the same string.
const std::string& ChildProcess::output() {
    readAvailable();
    return m_output;
}

const std::string& ChildProcess::errors() {
    readAvailable();
    return m_errors;
}

bool ChildProcess::running() {
    if (m_reaped) {
        return false;
    }
    // This call reaps the process and fills m_status in one step, which is why m_reaped must be
    // set with it.
    if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_reaped = true;
    }
    return !m_reaped;
}

bool ChildProcess::waitFor(const std::function<bool()>& condition,
                           std::chrono::milliseconds deadline) {
    const auto end = SteadyClock::now() + deadline;
    while (!condition()) {
        if (SteadyClock::now() >= end) {
            // Asked once more, as the condition may have come true since the last test. It
            // therefore has to bear being called repeatedly, and is called even with a deadline of
            // zero.
            return condition();
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

void ChildProcess::signal(int number) {
    if (!m_reaped) {
        ::kill(m_pid, number);
    }
}

std::optional<int> ChildProcess::waitForStatus(std::chrono::milliseconds deadline) {
    if (!waitFor(
            [this] {
                readAvailable();
                return !running();
            },
            deadline)) {
        // The process is left running, so the caller may wait again or signal it.
        return std::nullopt;
    }
    // Takes what the program printed between the last read and its end.
    readAvailable();
    return m_status;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds deadline) {
    const std::optional<int> status = waitForStatus(deadline);
    if (!status) {
        return std::nullopt;
    }
    // On Linux, exit(3) gives the wait status 768 and so 3 here; death by SIGKILL gives 9 and so
    // -1.
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

}  // namespace tollmeter::test
