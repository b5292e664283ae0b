#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tollmeter::importers {

// A private copy of one SQLite file of a backup, with its write-ahead log
// when the backup holds one, in a folder of this process's own (0700) that
// is removed with the copy. The phone's stores are in WAL mode: opened where
// they lie, SQLite would make -shm and -wal files beside them (and fail on a
// backup it may not write), and an immutable open would miss the calls that
// sit in the log not yet checkpointed. The copy is read instead, so nothing
// is ever written into the backup.
class BackupFileCopy {
public:
    BackupFileCopy() = default;
    ~BackupFileCopy();
    BackupFileCopy(const BackupFileCopy&) = delete;
    BackupFileCopy& operator=(const BackupFileCopy&) = delete;

    // Copies `file` and, when given, `wal` as its log. False with `error`
    // set when a file cannot be read or the copy cannot be written (a full
    // temporary folder).
    bool make(const std::filesystem::path& file, const std::optional<std::filesystem::path>& wal,
              std::string& error);

    // The copy of the database, to open; empty before make().
    const std::filesystem::path& path() const { return m_path; }

private:
    void remove();

    std::filesystem::path m_folder;
    std::filesystem::path m_path;
};

}  // namespace tollmeter::importers
