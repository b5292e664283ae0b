/*
 * Builds a device folder from nothing: system version file, seed call store, seed settings, call
 * history and address book. The version is checked before anything on disk is touched, and an
 * existing device is cleared only with --force and only if its root is not a protected folder.
 * After that the folders come first, because the files are placed in them. The steps stop at the
 * first failure, and what was already created stays in place.
 */
#include "tools/InitCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "engine/CallStoreSchema.h"
#include "platform/AddressBookWriter.h"
#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"
#include "platform/DeviceRoot.h"
#include "platform/PrivateFile.h"
#include "platform/PropertyList.h"
#include "tools/Device.h"
#include "tools/OptionParser.h"

namespace tollmeter::tools {

namespace {

// The bundle's seed settings file: an empty dictionary.
constexpr std::string_view kSeedSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "</dict>\n"
    "</plist>\n";

// Writes a property list with the single key ProductVersion. The dictionary takes over the string
// node, so freeing the root through PlistNode releases both.
bool writeSystemVersion(const std::string& version) {
    const std::filesystem::path path = DevicePaths::systemVersion();
    if (!PrivateFile::createFolders(path.parent_path())) {
        return false;
    }
    PlistNode root(plist_new_dict());
    plist_dict_set_item(static_cast<plist_t>(root.get()), "ProductVersion",
                        plist_new_string(version.c_str()));
    return PropertyList::writeFile(path, static_cast<plist_t>(root.get()));
}

// A root whose content must never be removed wholesale, whatever the
// environment says: the file system's root, the home folder or a folder
// above it.
std::filesystem::path withoutTrailingSlash(std::filesystem::path path) {
    // A path such as "/srv/dev/" ends in an empty element, which would spoil the comparison by
    // elements in isProtectedRoot. The second condition stops at "/", whose parent is itself and
    // would loop forever.
    while (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

// Answers true whenever the paths cannot be resolved, so doubt leads to a refusal and not to a
// deletion. Resolving first means that links and ".." cannot hide where the root really lies.
bool isProtectedRoot(const std::filesystem::path& root) {
    std::error_code ec;
    const std::filesystem::path canonical =
        withoutTrailingSlash(std::filesystem::weakly_canonical(root, ec));
    if (ec || canonical.empty() || canonical == canonical.root_path()) {
        return true;
    }
    // Without HOME only the file system's root is refused.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        const std::filesystem::path homePath =
            withoutTrailingSlash(std::filesystem::weakly_canonical(home, ec));
        if (ec) {
            return true;
        }
        // Compares whole path elements, not characters. For a home of "/home/user", the root
        // "/home" is used up completely and is protected, "/home/user/device" has an element left
        // over and is not, and "/home/us" differs at its last element.
        auto [rootEnd, homeEnd] =
            std::mismatch(canonical.begin(), canonical.end(), homePath.begin(), homePath.end());
        if (rootEnd == canonical.end()) {
            return true;
        }
    }
    return false;
}

// Removes every entry of the root (the root itself stays). Links are removed,
// never followed, so nothing outside the root is touched.
bool clearRoot(const std::filesystem::path& root, std::string& error) {
    std::error_code ec;
    // The entries are gathered before anything is removed, because it is unspecified whether a
    // directory iterator notices changes made while it runs.
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end;
         it.increment(ec)) {
        entries.push_back(it->path());
    }
    if (ec) {
        error = "cannot read " + root.string() + ": " + ec.message();
        return false;
    }
    for (const std::filesystem::path& entry : entries) {
        // Stops at the first entry that cannot be removed; those before it are already gone.
        std::filesystem::remove_all(entry, ec);
        if (ec) {
            error = "cannot remove " + entry.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view InitCommand::summary() const {
    return "create a device with the application installed";
}

std::string_view InitCommand::usage() const {
    return "init [--version V] [--force]\n"
           "    Creates a device under the device root with the application installed.\n"
           "    --version V   the operating-system version (default 7.1); the call\n"
           "                  history's place and columns follow it\n"
           "    --force       remove an existing device first and start from scratch\n";
}

// Accepts digit groups separated by single dots, up to 16 characters: "7", "7.1" and "3.1.3" pass,
// while "7..1", ".7" and "7." do not.
bool InitCommand::isVersionText(std::string_view text) {
    if (text.empty() || text.size() > 16 || text.front() == '.' || text.back() == '.') {
        return false;
    }
    char previous = '.';
    for (char c : text) {
        if (c == '.') {
            if (previous == '.') {
                return false;
            }
        } else if (c < '0' || c > '9') {
            return false;
        }
        previous = c;
    }
    return true;
}

int InitCommand::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    OptionParser options;
    options.option("--version").flag("--force");
    if (std::optional<int> done = parseOptions(options, args, out, err)) {
        return *done;
    }
    std::string error;
    const std::string version = options.value("--version").value_or(kDefaultVersion);
    if (!isVersionText(version)) {
        return failure(err, kExitUsage,
                       "bad version " + quote(version) + " (digits and dots, like 7.1 or 3.1.3)");
    }

    const std::filesystem::path root = DeviceRoot::root();
    // Clearing depends on a device being found. In a root without one, --force has no effect and
    // other content is not cleared.
    if (Device::exists()) {
        if (!options.has("--force")) {
            return failure(
                err, kExitFailure,
                "a device already exists at " + root.string() + " (use --force to replace it)");
        }
        // Has to come before clearRoot, whose removals cannot be undone.
        if (isProtectedRoot(root)) {
            return failure(err, kExitFailure,
                           "refusing to clear " + root.string() +
                               ": set TOLLMETER_DEVICE_ROOT to a folder of its own");
        }
        if (!clearRoot(root, error)) {
            return failure(err, kExitFailure, error);
        }
    }

    for (const std::filesystem::path& folder :
         {DevicePaths::dataFolder(), DevicePaths::seedCallStore().parent_path()}) {
        if (!PrivateFile::createFolders(folder)) {
            return failure(err, kExitFailure,
                           "cannot create " + folder.string() + ": " + std::strerror(errno));
        }
    }
    if (!writeSystemVersion(version)) {
        return failure(err, kExitFailure, "cannot write " + DevicePaths::systemVersion().string());
    }
    if (!CallStoreSchema::createStore(DevicePaths::seedCallStore(), error)) {
        return failure(err, kExitFailure, error);
    }
    if (!PrivateFile::replaceAtomically(DevicePaths::seedSettingsFile(), kSeedSettings)) {
        return failure(err, kExitFailure,
                       "cannot write " + DevicePaths::seedSettingsFile().string());
    }
    // The path and the layout are both derived from the version just written to the system version
    // file, so all three have to use the same value.
    if (!CallHistoryStore::create(CallHistoryStore::pathFor(version), version, error)) {
        return failure(err, kExitFailure, error);
    }
    if (!AddressBookWriter::create(DevicePaths::addressBook(), error)) {
        return failure(err, kExitFailure, error);
    }
    out << "Created a device with version " << version << " at " << root.string() << '\n';
    return kExitOk;
}

}  // namespace tollmeter::tools
