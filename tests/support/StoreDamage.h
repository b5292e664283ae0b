#pragma once

#include <filesystem>
#include <string>

namespace tollmeter::test {

// Damage of the kind a failing disk or a torn write leaves in an SQLite
// file. Call it while no connection has the file open.
class StoreDamage {
public:
    // Overwrites with zeros the leaf page in the middle (in key order) of
    // the table or index `object`, so that a read of its rows goes well for
    // a part of them and then fails with SQLITE_CORRUPT. Returns the page
    // number; throws when the object has no leaf page to damage.
    static int zeroMiddleLeafPage(const std::filesystem::path& db, const std::string& object);
};

}  // namespace tollmeter::test
