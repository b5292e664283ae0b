#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace tollmeter::importers {

// A stream of bytes read piece by piece, so that a reader never holds more
// of a file than one piece: a file, or bytes already in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Up to `buffer.size()` bytes; 0 at the end, -1 when reading failed.
    virtual ssize_t read(std::span<char> buffer) = 0;
};

// The bytes of a file, read with plain read(2) calls.
class FileByteSource : public ByteSource {
public:
    FileByteSource() = default;
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    // False with `error` set when the file cannot be opened (or is a folder).
    bool open(const std::filesystem::path& path, std::string& error);
    ssize_t read(std::span<char> buffer) override;

private:
    int m_fd = -1;
};

// Bytes owned by somebody else, which outlive the source.
class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const char> bytes) : m_bytes(bytes) {}
    ssize_t read(std::span<char> buffer) override;

private:
    std::span<const char> m_bytes;
    std::size_t m_offset = 0;
};

}  // namespace tollmeter::importers
