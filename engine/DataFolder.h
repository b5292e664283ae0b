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
    // each only when no file exists at its place or an empty one (length 0)
    // does. Each copy is written to a temporary file in the data folder,
    // synced to disk and only then put in place, so a failed copy (a full
    // disk) leaves the target as it was. A file that holds anything is never
    // touched. Runs under the data folder's lock. `report` hears of every
    // attempted copy.
    static void copyIfNeeded(const CopyReport& report = {});
};

}  // namespace tollmeter
