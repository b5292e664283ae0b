#pragma once

#include <filesystem>
#include <string>

namespace tollmeter {

// Tells when an SQLite file that another program writes has changed: a
// write of the file, of its rollback journal or into its write-ahead log,
// the file made, moved in or removed. Seen with inotify on the file's
// folder (or, while that folder does not exist, on its nearest ancestor, to
// see it appear). The telephony notification watches the call history
// through it, and the GNOME Calls bridge its records.
// A burst of changes (one transaction) is told once. Use from one thread.
class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // False with `error` set when inotify refuses.
    [[nodiscard]] bool start(const std::filesystem::path& file, std::string& error);

    // The descriptor to wait on for input (poll, the run loop).
    int descriptor() const { return m_fd; }

    // After the descriptor had input: reads what is there, lets the rest of
    // one write arrive (changes less than 5 ms apart, for at most 100 ms)
    // and returns true when any of it concerned the file.
    bool changed();

private:
    void watch();
    bool drain();

    int m_fd = -1;
    int m_watch = -1;
    std::filesystem::path m_file;
    std::filesystem::path m_watched;
};

}  // namespace tollmeter
