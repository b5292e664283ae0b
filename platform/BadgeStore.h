#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tollmeter {

// The icon badges of the device: badges.plist under the SpringBoard folder,
// a dictionary from bundle identifier to badge text. Writers keep the other
// applications' entries, take an exclusive lock on the folder for the
// read-change-write and replace the file atomically.
class BadgeStore {
public:
    static constexpr const char* kBundleIdentifier = "com.quillfen.voxtally";

    // Sets the badge text of one application. False when the store cannot be
    // written, or when an existing store cannot be read (it is then left
    // alone rather than replaced), with `error` (when given) saying what and
    // why. A store that is not the user's own is neither read nor written
    // (OwnFile).
    static bool setBadge(std::string_view bundleIdentifier, std::string_view text,
                         std::string* error = nullptr);

    // The badge text of an application; nullopt when none was ever set, or
    // when the store cannot be read, with `error` (when given) saying why,
    // without the path (left empty when there is no store, a damaged one, or
    // no badge of the application).
    static std::optional<std::string> badge(std::string_view bundleIdentifier,
                                            std::string* error = nullptr);
};

}  // namespace tollmeter
