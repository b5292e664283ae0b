/*
 * Starts a private dbus-daemon for a test and learns its address. The constructor finds the
 * program on PATH, makes a temporary folder for the configuration and the socket, starts the
 * daemon and waits until it has printed its address. The destructor ends the daemon and then
 * removes the folder.
 */
#include "tests/support/SessionBusDaemon.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace tollmeter::test {

// Tries the PATH folders in order and takes the first executable match; an unset PATH falls back
// to /usr/bin:/bin.
std::optional<std::filesystem::path> SessionBusDaemon::program() {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(0, colon)) / "dbus-daemon";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        // After the last folder there is no colon, and the empty view ends the loop.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    }
    return std::nullopt;
}

SessionBusDaemon::SessionBusDaemon() {
    const std::optional<std::filesystem::path> daemon = program();
    if (!daemon) {
        throw std::runtime_error("dbus-daemon is not installed");
    }
    std::string folder = (std::filesystem::temp_directory_path() / "tollmeter-bus-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so the string then holds the
    // real folder.
    if (::mkdtemp(folder.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder for the session bus");
    }
    m_folder = folder;
    const std::filesystem::path config = m_folder / "session.conf";
    {
        // A session bus as the desktop's, without its service folders: a
        // name that nobody owns is not started from the machine's services.
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path="
            << (m_folder / "bus").string()
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
    }
    // --nofork keeps the daemon as the direct child, so ending m_process ends the bus.
    // --print-address=1 sends the address to standard output.
    m_process = std::make_unique<ChildProcess>(
        *daemon, std::vector<std::string>{"--config-file=" + config.string(), "--nofork",
                                          "--nopidfile", "--print-address=1"});
    // Waits for a whole line, as the output may arrive in pieces; a daemon that exits early ends
    // the wait too.
    const bool started = ChildProcess::waitFor([&] {
        return m_process->output().find('\n') != std::string::npos || !m_process->running();
    });
    const std::string& printed = m_process->output();
    // Checked again because the wait also succeeds when the daemon has died without printing a
    // line.
    if (!started || printed.find('\n') == std::string::npos) {
        throw std::runtime_error("the session bus did not start: " + m_process->errors());
    }
    m_address = printed.substr(0, printed.find('\n'));
}

SessionBusDaemon::~SessionBusDaemon() {
    // The daemon goes first, as its socket lies in the folder. The error code keeps a failed
    // removal from throwing out of the destructor.
    m_process.reset();  // killed and reaped
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

}  // namespace tollmeter::test
