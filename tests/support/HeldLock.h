#pragma once

#include <filesystem>

struct sqlite3;

namespace tollmeter::test {

// Another program's exclusive lock on an SQLite file: a connection of its
// own that holds an EXCLUSIVE transaction from construction to destruction
// (or release()). Readers and writers of the file wait for it up to their
// busy timeout and then fail with SQLITE_BUSY.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& db);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    void release();

private:
    sqlite3* m_db = nullptr;
};

}  // namespace tollmeter::test
