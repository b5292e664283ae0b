/*
 * Hands a mail to the desktop by copying its attachments into a private folder and starting
 * xdg-email without waiting for it; the caller learns the outcome by calling poll on the returned
 * hand-over. Three process-wide lists, with no lock of their own, tie the calls together: folders
 * still to be removed, those kept for a mail program that may still read them, and children whose
 * hand-over was destroyed while they ran. Later calls collect those children, and the next send
 * deletes the kept folders. A separate check asks xdg-mime for a mailto handler and does wait for
 * the answer.
 */
#include "platform/DesktopMail.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/PrivateFile.h"

// POSIX leaves this declaration to the program. The children are given the environment unchanged.
extern char** environ;

namespace tollmeter {

namespace {

constexpr const char* kMailProgram = "xdg-email";
constexpr const char* kMimeProgram = "xdg-mime";
// An attachment folder is named after the process that made it:
// "tollmeter-mail-<pid>-XXXXXX".
constexpr const char* kFolderPrefix = "tollmeter-mail-";
// mkdtemp replaces these six characters, which must end its template; creatorOf uses their count
// to recognise a folder name.
constexpr std::string_view kFolderSuffix = "XXXXXX";
// How long the desktop may take to name its mailto: handler.
constexpr std::chrono::seconds kQueryLimit{5};

// Every attachment folder this process made and has not removed yet, and
// among them those of its successful hand-overs; and the hand-overs given up
// while `xdg-email` still ran (reaped later, so that no ended child stays a
// zombie).
std::vector<std::filesystem::path>& ownFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}

// A kept folder stays listed in ownFolders as well, so whoever deletes the kept ones must also
// clear this list, as send and removeAttachments do.
std::vector<std::filesystem::path>& keptFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}

std::vector<pid_t>& abandoned() {
    static std::vector<pid_t> pids;
    return pids;
}

// WNOHANG keeps this from blocking: a child that still runs stays in the list for a later call.
// ECHILD means that there is no such child left to wait for, so its entry goes too.
void reapAbandoned() {
    auto& pids = abandoned();
    for (auto it = pids.begin(); it != pids.end();) {
        int status = 0;
        const pid_t done = ::waitpid(*it, &status, WNOHANG);
        if (done == *it || (done < 0 && errno == ECHILD)) {
            it = pids.erase(it);
        } else {
            ++it;
        }
    }
}

// The path is compared while the list is being erased from, so callers must not pass an element of
// ownFolders itself; they loop over copies or pass a hand-over's own path.
void removeFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::erase(ownFolders(), folder);
}

// Takes the raw status of waitpid, which packs exit code and signal into one number: on Linux 768
// is a normal exit with code 3 and reads "xdg-email ended with status 3".
std::string describeStatus(int status) {
    if (WIFEXITED(status)) {
        return std::string(kMailProgram) + " ended with status " +
               std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string(kMailProgram) + " was ended by signal " +
               std::to_string(WTERMSIG(status));
    }
    return std::string(kMailProgram) + " ended";
}

// temp_directory_path reports an error when the folder the environment names is not a directory;
// /tmp then takes its place.
std::filesystem::path temporaryFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : base;
}

// Creating an entry in a folder needs both write and search permission, so the runtime folder must
// grant both; an unset, empty or unusable variable leads to the temporary folder. send and
// removeLeftovers both ask here, so that leftovers are looked for where folders are made.
std::filesystem::path temporaryBase() {
    std::error_code ec;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime != '\0' && std::filesystem::is_directory(runtime, ec) &&
        ::access(runtime, W_OK | X_OK) == 0) {
        return runtime;
    }
    return temporaryFolder();
}

// The process that made an attachment folder, from its name
// ("tollmeter-mail-<pid>-XXXXXX"); 0 for a name of another form.
pid_t creatorOf(const std::string& name) {
    const std::string_view prefix = kFolderPrefix;
    if (!name.starts_with(prefix)) {
        return 0;
    }
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const std::size_t dash = rest.find('-');
    // For "tollmeter-mail-4711-a1B2c3" the rest is "4711-a1B2c3": the dash at 4 leaves 11 - 4 - 1
    // = 6 characters, the length of the suffix. At most nine digits pass, so the value fits a
    // 32-bit pid_t.
    if (dash == 0 || dash == std::string_view::npos || dash > 9 ||
        rest.size() - dash - 1 != kFolderSuffix.size()) {
        return 0;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    // from_chars stops at the first character that is no digit, so the end must be the dash:
    // "47x1" would otherwise count as 47. A minus sign cannot get here, since a dash in first
    // place was turned away above.
    return error == std::errc() && end == rest.data() + dash ? pid : 0;
}

// True while a process of that id runs (one of another owner counts too).
bool isRunning(pid_t pid) {
    // Signal 0 delivers nothing and only tests whether the process exists; EPERM says that it does
    // but may not be signalled.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the attachment folders in `base` that an ended process of this
// owner left behind. A running process's folder stays: its mail program may
// still read the copy. A pid taken again by a newer process keeps its
// folder until that one ends too.
void removeLeftoversIn(const std::filesystem::path& base) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(base, ec);
    if (ec) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const pid_t creator = creatorOf(name);
        // Names of another form give 0 and are left alone, and this process's own folders are the
        // business of removeAttachments.
        if (creator <= 0 || creator == ::getpid() || isRunning(creator)) {
            continue;
        }
        // Only a real folder of this owner, never what a link points to.
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid()) {
            continue;
        }
        std::filesystem::remove_all(entry.path(), ec);
    }
}

// The last part of a file name, never empty, "." or "..".
std::string safeFileName(const std::string& name) {
    // Only the part after the last slash is kept: "../../bill.pdf" becomes "bill.pdf", while
    // "bills/" has an empty last part and falls back to "attachment".
    std::string last = std::filesystem::path(name).filename().string();
    if (last.empty() || last == "." || last == "..") {
        last = "attachment";
    }
    return last;
}

// O_EXCL makes the open fail when the name exists already, even as a link, so no existing file is
// overwritten. A short write is continued where it stopped: if 4 of 10 bytes went out, the next
// round writes the other 6. Empty data gives an empty file. After a failure a partial file may
// remain, which send removes together with its folder.
bool writePrivate(const std::filesystem::path& path, std::string_view data) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, PrivateFile::kMode);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    while (ok && !data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        if (ok) {
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // close comes first in the condition so that the descriptor is closed after a failed write
    // too, and an error that only shows on closing also counts as a failure.
    return ::close(fd) == 0 && ok;
}

// The spawn settings of every child: standard input from /dev/null, default
// signal handling and an empty signal mask, and a process group of its own,
// so that a Ctrl+C meant for this program leaves the mail program alone.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
        ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // The mask of blocked signals survives exec, so without this the child would start with
        // whatever the calling thread blocks.
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        // A signal that the parent ignores stays ignored across exec, unlike one with a handler,
        // so these are set back explicitly.
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT}) {
            sigaddset(&defaults, signal);
        }
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ::posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    // The two POSIX objects may own storage that the destructor frees, so a copy could free it
    // twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Starts `program` with `args` (argv[0] included); -1 and errno set on
    // failure.
    pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& args) {
        // The pointers borrow the strings of args, which therefore must not change before the
        // spawn returns. The const_cast is there for the signature of posix_spawn only, and the
        // closing null pointer marks the end of the list.
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int rc =
            ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        // posix_spawn returns its error code and need not set errno, so the code is copied there
        // for the callers' messages.
        if (rc != 0) {
            errno = rc;
            return -1;
        }
        return pid;
    }

    // Public because runQuery adds its own redirection of standard output before it spawns.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Runs a short query and returns its standard output; nullopt when it cannot
// run, fails, or takes longer than `limit` (it is then killed).
std::optional<std::string> runQuery(const std::filesystem::path& program,
                                    const std::vector<std::string>& args,
                                    std::chrono::milliseconds limit) {
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of every child; the copy that dup2 puts on standard
    // output does not carry the flag and so stays open in the one that should write.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    SpawnSetup setup;
    ::posix_spawn_file_actions_adddup2(&setup.actions, pipeFds[1], STDOUT_FILENO);
    // The parent's write end is closed right after the spawn, whether it worked or not; while it
    // stayed open, read would never report the end of the output.
    const pid_t pid = setup.spawn(program, args);
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string output;
    // A fixed point on the monotonic clock, from which each round works out the time left, so
    // neither signals nor output arriving in small pieces extend the limit: with 5000 ms allowed
    // and 1200 ms gone, the next poll waits at most 3800 ms.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd watch{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes mean that all write ends are closed and the output is complete.
        if (n <= 0) {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    // The child is collected after a kill too, so that it leaves no zombie. What it printed counts
    // only when it ended by itself with status 0.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// --- HandOver ------------------------------------------------------------------------

DesktopMail::HandOver::~HandOver() {
    // Waiting here could block, so a child that still runs is left to reapAbandoned. A decided
    // hand-over needs nothing more: poll or fail has already dealt with its folder.
    if (m_state == State::Running && m_pid > 0) {
        abandoned().push_back(m_pid);
        // Its mail program may still come to read the copy: removed with the
        // next hand-over's, or at the end of the application.
        if (!m_folder.empty()) {
            keptFolders().push_back(m_folder);
        }
    }
}

// The caller builds the text before the call, so removing the folder here cannot disturb the errno
// it quotes. Clearing the path makes folder() empty for a failed hand-over.
void DesktopMail::HandOver::fail(std::string error) {
    m_state = State::Failed;
    m_error = std::move(error);
    if (!m_folder.empty()) {
        removeFolder(m_folder);
        m_folder.clear();
    }
}

DesktopMail::HandOver::State DesktopMail::HandOver::poll() {
    reapAbandoned();
    // A decided outcome is final and is returned without another wait, since the system may by now
    // have given the old pid to a different child.
    if (m_state != State::Running) {
        return m_state;
    }
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    // Zero means that the child still runs; an interrupted call is treated alike and left to the
    // next poll.
    if (done == 0 || (done < 0 && errno == EINTR)) {
        return m_state;
    }
    // From here the pid no longer stands for a child of this hand-over, so it is dropped before
    // the outcome is recorded.
    m_pid = -1;
    if (done < 0) {
        fail(std::string(kMailProgram) + " could not be watched: " + std::strerror(errno));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        m_state = State::Succeeded;
        if (!m_folder.empty()) {
            keptFolders().push_back(m_folder);
        }
    } else {
        fail(describeStatus(status));
    }
    return m_state;
}

// --- DesktopMail ---------------------------------------------------------------------

std::filesystem::path DesktopMail::findProgram(const std::string& name) {
    // A name with a slash would be a path of its own and not something to look up on PATH.
    if (name.empty() || name.find('/') != std::string::npos) {
        return {};
    }
    const char* path = std::getenv("PATH");
    const std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        // In "/usr/bin::/bin" the entries end at 8, 9 and 14; start then becomes 15, past the size
        // of 14, and the loop stops. The empty entry in the middle stands for the current folder,
        // as it does in a shell. A trailing colon also yields such an entry, which is why the loop
        // runs while start equals the size.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = folders.substr(start, end - start);
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : std::string(folder)) / name;
        struct stat info {};
        // stat follows links, so a link to a program counts. The test for a regular file is needed
        // because folders usually carry the execute permission as well.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool DesktopMail::canSendMail() {
    reapAbandoned();
    if (findProgram(kMailProgram).empty()) {
        return false;
    }
    const std::filesystem::path query = findProgram(kMimeProgram);
    if (query.empty()) {
        return false;
    }
    const std::optional<std::string> handler =
        runQuery(query, {kMimeProgram, "query", "default", "x-scheme-handler/mailto"},
                 std::chrono::duration_cast<std::chrono::milliseconds>(kQueryLimit));
    // A query that failed or timed out counts as no handler, and so does one that succeeded but
    // printed nothing except white space.
    return handler && !isBlank(*handler);
}

void DesktopMail::removeAttachments() {
    reapAbandoned();
    // A copy, because removeFolder erases from ownFolders during the loop.
    const std::vector<std::filesystem::path> folders = ownFolders();
    for (const auto& folder : folders) {
        removeFolder(folder);
    }
    keptFolders().clear();
}

// An earlier process may have used either place, depending on its XDG_RUNTIME_DIR, so both are
// searched, but a shared one only once.
void DesktopMail::removeLeftovers() {
    const std::filesystem::path runtime = temporaryBase();
    const std::filesystem::path temporary = temporaryFolder();
    removeLeftoversIn(runtime);
    if (temporary != runtime) {
        removeLeftoversIn(temporary);
    }
}

std::unique_ptr<DesktopMail::HandOver> DesktopMail::send(const Message& message) {
    reapAbandoned();
    // Only folders of hand-overs that succeeded or were given up are in this list, so one that is
    // still running keeps its copies.
    const std::vector<std::filesystem::path> kept = keptFolders();
    for (const auto& folder : kept) {
        removeFolder(folder);
    }
    keptFolders().clear();

    // The constructor is private and open to this class as a friend; make_unique could not call
    // it.
    std::unique_ptr<HandOver> handOver(new HandOver());
    const std::filesystem::path program = findProgram(kMailProgram);
    if (program.empty()) {
        handOver->fail(std::string(kMailProgram) + " is not installed");
        return handOver;
    }

    // Each value is an argument of its own, so blanks, quotes and line breaks in the subject or
    // the body need no escaping. The first entry is argv[0].
    std::vector<std::string> args = {kMailProgram,    "--utf8", "--subject",
                                     message.subject, "--body", message.body};
    if (!message.attachments.empty()) {
        std::string pattern =
            (temporaryBase() / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "-" +
                                std::string(kFolderSuffix)))
                .string();
        // mkdtemp writes the name it chose into the pattern itself, so afterwards the string holds
        // the path of the real folder.
        if (::mkdtemp(pattern.data()) == nullptr) {
            handOver->fail("no private folder for the attachment: " +
                           std::string(std::strerror(errno)));
            return handOver;
        }
        handOver->m_folder = pattern;
        // Recorded before the first file is written: fail needs m_folder to clean up after a
        // failed copy, and removeAttachments needs the entry at the end.
        ownFolders().push_back(handOver->m_folder);
        int index = 0;
        for (const Attachment& attachment : message.attachments) {
            std::string name = safeFileName(attachment.fileName);
            std::error_code ec;
            // Of two attachments named "bill.pdf" the second is stored as "1-bill.pdf". The
            // counter moves only when a name is taken.
            if (std::filesystem::exists(handOver->m_folder / name, ec)) {
                name = std::to_string(++index) + "-" + name;
            }
            const std::filesystem::path file = handOver->m_folder / name;
            if (!writePrivate(file, attachment.data)) {
                handOver->fail("the attachment " + name +
                               " could not be written: " + std::strerror(errno));
                return handOver;
            }
            args.emplace_back("--attach");
            args.push_back(file.string());
        }
    }
    for (const std::string& recipient : message.toRecipients) {
        // An address never starts with "-"; such a text would be read as an option.
        if (!recipient.empty() && recipient.front() != '-') {
            args.push_back(recipient);
        }
    }

    SpawnSetup setup;
    handOver->m_pid = setup.spawn(program, args);
    // The state is Running by default, so only a failed start has to change it; fail then also
    // deletes the copies just written.
    if (handOver->m_pid < 0) {
        handOver->fail(std::string(kMailProgram) +
                       " could not be started: " + std::strerror(errno));
    }
    return handOver;
}

}  // namespace tollmeter
