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
    // alone rather than replaced); `failure`, when given, then says which,
    // and where.
    static bool setBadge(std::string_view bundleIdentifier, std::string_view text,
                         std::string* failure = nullptr);

    // The badge text of an application; nullopt when none was ever set.
    static std::optional<std::string> badge(std::string_view bundleIdentifier);
};

}  // namespace tollmeter
