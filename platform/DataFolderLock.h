#pragma once

namespace tollmeter {

// Serialises the read-change-write cycles of the data folder's two files
// (the sync with its watermarks, every settings write) across processes.
// It is an exclusive flock on the data folder itself, so no lock file is
// created, and it is re-entrant within a process: a settings write inside a
// sync takes it again without waiting for itself.
//
// Construction blocks until the lock is held. When the data folder does not
// exist there is nothing to protect and the guard holds nothing.
class DataFolderLock {
public:
    DataFolderLock();
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    bool held() const { return m_held; }

private:
    bool m_held = false;
};

}  // namespace tollmeter
