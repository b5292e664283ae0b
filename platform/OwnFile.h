#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace tollmeter {

// The files the programs keep for their user on the device: the call store,
// the settings file and the badge store. Each is used only when it is a
// regular file of this process's user (its owner is the effective uid): a
// symbolic link, or a file another user put there, is refused, so that
// nobody else can have the owner's calls written into a store of their own
// or hand the programs settings of their making. Run as root, a program may
// read another user's files but never changes them, nor creates files in
// another user's folder: they would become root's and the user could no
// longer use them.
class OwnFile {
public:
    enum class Use { Read, Write };

    // True for the device paths of those files.
    static bool isKept(const std::filesystem::path& path);

    // Why `path` may not be used for `use`, in words about "it" (the file)
    // or a folder it names; empty when it may. A missing file is no refusal,
    // unless root would create it (or a folder for it) in a folder of
    // another user.
    static std::string refusal(const std::filesystem::path& path, Use use);
    // The same for a file already open, from its fstat().
    static std::string refusal(const struct stat& info, Use use);

    // What keeps this process from reaching `path` (a folder on the way it
    // may not search, named, or the file itself, "it", that it may not read
    // or, with `write`, change), with the owner and mode of the culprit;
    // empty when nothing does.
    static std::string accessProblem(const std::filesystem::path& path, bool write = false);

    // "alice (uid 1000)", or "uid 1000" for a uid without a name.
    static std::string userName(uid_t uid);
};

}  // namespace tollmeter
