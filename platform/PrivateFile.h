#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tollmeter {

// File operations of the programs. Every file they create is readable and
// writable by its owner only (mode 0600), every folder they create is its
// owner's only (mode 0700), whatever the umask. The user's own files of the
// device (OwnFile) are never followed through a symbolic link and are
// refused when they belong to another user.
class PrivateFile {
public:
    static constexpr unsigned kMode = 0600;
    static constexpr unsigned kFolderMode = 0700;

    // Reads a whole file; nullopt when it cannot be read, with `error` (when
    // given) saying why (a reason about the file, without its path), or left
    // empty when the file does not exist.
    [[nodiscard]] static std::optional<std::string> read(const std::filesystem::path& path,
                                                         std::string* error = nullptr);

    // Replaces `path` atomically with `contents`: a reader sees the old file or
    // the new one, never a part. The new file (mode 0600) keeps the old one's
    // owner and group where this process may give them. Returns false (and leaves
    // the old file) on any failure, with `error` (when given) saying why,
    // as read() does.
    [[nodiscard]] static bool replaceAtomically(const std::filesystem::path& path,
                                                std::string_view contents,
                                                std::string* error = nullptr);

    // Copies `from` to `to` unless `to` exists. The copy is written to a
    // temporary sibling, synced to disk and only then linked into place, so
    // it appears whole or not at all; an existing target is never touched,
    // also one that another program put there meanwhile. On failure returns
    // false and sets `error` to a readable reason.
    [[nodiscard]] static bool copyIfAbsent(const std::filesystem::path& from,
                                           const std::filesystem::path& to, std::string& error);

    // The same over a target that is an empty file (it holds no data), which
    // is replaced atomically; a target that is missing or holds anything is
    // never touched. Only for a caller that holds the lock that all writers
    // of `to` take.
    [[nodiscard]] static bool copyOverEmpty(const std::filesystem::path& from,
                                            const std::filesystem::path& to, std::string& error);

    // True when `path` is a regular file (not a link) of length 0.
    static bool isEmptyFile(const std::filesystem::path& path);

    // Temporary siblings are named <file>.tmp-XXXXXX.
    static constexpr const char* kTemporaryInfix = ".tmp-";

    // Removes the temporaries that writers of `path` left when they died
    // before their rename. Only for a caller that holds the lock that all
    // writers of `path` take.
    static void removeStaleTemporaries(const std::filesystem::path& path);

    // Makes the folder and any missing parent, each new one readable by its
    // owner only (mode 0700). True when the folder exists afterwards.
    [[nodiscard]] static bool createFolders(const std::filesystem::path& path);

    // Creates an empty file with mode 0600 when none exists, so that a
    // database opened afterwards (and its journals) stay private.
    static void createIfAbsent(const std::filesystem::path& path);
};

}  // namespace tollmeter
