#pragma once

#include <functional>
#include <string>

namespace tollmeter {

// The seeding of the data folder from the application bundle.
class DataFolder {
public:
    // Outcome of one attempted copy: success, or the reason of the failure.
    using CopyReport = std::function<void(bool copied, const std::string& error)>;

    // copyIfNeeded: copies the seed call store, then the seed settings file,
    // each only when no file exists at its place. An existing file is never
    // touched. `report` hears of every attempted copy.
    static void copyIfNeeded(const CopyReport& report = {});
};

}  // namespace tollmeter
