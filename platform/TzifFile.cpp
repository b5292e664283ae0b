#include "platform/TzifFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tollmeter {

namespace {

// Far larger than any zone of the database (a few hundred transitions, a few
// dozen types); a count beyond it is damage.
constexpr std::uint32_t kMaxCount = 1u << 20;
constexpr std::uint32_t kMaxTransitions = 2000;
constexpr std::size_t kHeaderSize = 44;
// RFC 8536: −25:59:59 to +25:59:59 on either side of UTC.
constexpr std::int32_t kMaxOffset = 26 * 3600 - 1;

class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    bool has(std::size_t n) const { return m_bytes.size() - m_at >= n; }
    std::size_t position() const { return m_at; }
    void skip(std::size_t n) { m_at += n; }
    std::string_view take(std::size_t n) {
        const std::string_view part = m_bytes.substr(m_at, n);
        m_at += n;
        return part;
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(m_bytes[m_at++]); }
    std::uint32_t u32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = (value << 8) | byte();
        }
        return value;
    }
    std::int64_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() {
        const std::uint64_t high = u32();
        return static_cast<std::int64_t>((high << 32) | u32());
    }
    std::string_view rest() const { return m_bytes.substr(m_at); }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

struct Header {
    char version = 0;
    std::uint32_t isUtCount = 0;
    std::uint32_t isStdCount = 0;
    std::uint32_t leapCount = 0;
    std::uint32_t timeCount = 0;
    std::uint32_t typeCount = 0;
    std::uint32_t charCount = 0;

    std::size_t dataSize(std::size_t timeSize) const {
        return timeCount * timeSize + timeCount + typeCount * 6 + charCount +
               leapCount * (timeSize + 4) + isStdCount + isUtCount;
    }
};

std::optional<Header> readHeader(Reader& reader, std::string& error) {
    if (!reader.has(4) || reader.take(4) != "TZif") {
        error = "not a zone file (TZif)";
        return std::nullopt;
    }
    if (!reader.has(kHeaderSize - 4)) {
        error = "damaged zone file: cut short";
        return std::nullopt;
    }
    Header header;
    header.version = static_cast<char>(reader.byte());
    reader.skip(15);
    header.isUtCount = reader.u32();
    header.isStdCount = reader.u32();
    header.leapCount = reader.u32();
    header.timeCount = reader.u32();
    header.typeCount = reader.u32();
    header.charCount = reader.u32();
    for (const std::uint32_t count : {header.isUtCount, header.isStdCount, header.leapCount,
                                      header.timeCount, header.typeCount, header.charCount}) {
        if (count > kMaxCount) {
            error = "damaged zone file: a count of " + std::to_string(count);
            return std::nullopt;
        }
    }
    // The zones of the database have up to some 250 transitions; a zone is
    // worked out in a time that grows with their square, so a file with far
    // more is refused as damaged rather than stalling a program's start.
    // A transition's type is one byte: 256 types at most.
    if (header.timeCount > kMaxTransitions || header.typeCount > 256) {
        error = "damaged zone file: " + std::to_string(header.timeCount) + " transitions and " +
                std::to_string(header.typeCount) + " types, more than any zone has";
        return std::nullopt;
    }
    if (header.typeCount == 0 || header.charCount == 0) {
        error = "damaged zone file: no local time type";
        return std::nullopt;
    }
    if ((header.isUtCount != 0 && header.isUtCount != header.typeCount) ||
        (header.isStdCount != 0 && header.isStdCount != header.typeCount)) {
        error = "damaged zone file: indicator counts differ from the types";
        return std::nullopt;
    }
    return header;
}

bool readData(Reader& reader, const Header& header, std::size_t timeSize, TzifFile& file,
              std::string& error) {
    if (!reader.has(header.dataSize(timeSize))) {
        error = "damaged zone file: cut short";
        return false;
    }
    file.transitions.resize(header.timeCount);
    for (TzifFile::Transition& transition : file.transitions) {
        transition.at = timeSize == 8 ? reader.i64() : reader.i32();
    }
    for (TzifFile::Transition& transition : file.transitions) {
        transition.type = reader.byte();
        if (transition.type >= header.typeCount) {
            error = "damaged zone file: a transition to type " + std::to_string(transition.type);
            return false;
        }
    }
    for (std::size_t i = 1; i < file.transitions.size(); ++i) {
        if (file.transitions[i].at <= file.transitions[i - 1].at) {
            error = "damaged zone file: transitions out of order";
            return false;
        }
    }
    std::vector<std::uint8_t> designations(header.typeCount);
    file.types.resize(header.typeCount);
    for (std::size_t i = 0; i < file.types.size(); ++i) {
        TzifFile::Type& type = file.types[i];
        type.utcOffset = static_cast<std::int32_t>(reader.u32());
        const std::uint8_t isDst = reader.byte();
        designations[i] = reader.byte();
        if (type.utcOffset < -kMaxOffset || type.utcOffset > kMaxOffset || isDst > 1 ||
            designations[i] >= header.charCount) {
            error = "damaged zone file: local time type " + std::to_string(i);
            return false;
        }
        type.isDst = isDst == 1;
    }
    const std::string_view chars = reader.take(header.charCount);
    for (std::size_t i = 0; i < file.types.size(); ++i) {
        const std::string_view from = chars.substr(designations[i]);
        const std::size_t end = from.find('\0');
        if (end == std::string_view::npos) {
            error = "damaged zone file: an unterminated abbreviation";
            return false;
        }
        file.types[i].abbreviation = std::string(from.substr(0, end));
    }
    reader.skip(header.leapCount * (timeSize + 4) + header.isStdCount + header.isUtCount);
    return true;
}

}  // namespace

std::optional<TzifFile> TzifFile::read(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = ec ? ec.message() : "no zone file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    // The largest zone files are a few kilobytes; more is not one.
    constexpr std::size_t kMaxSize = 1 << 20;
    std::string bytes;
    bytes.resize(kMaxSize + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad() || (!in && !in.eof())) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxSize) {
        error = "not a zone file: larger than any";
        return std::nullopt;
    }
    return parse(bytes, error);
}

std::optional<TzifFile> TzifFile::parse(std::string_view bytes, std::string& error) {
    Reader reader(bytes);
    std::optional<Header> header = readHeader(reader, error);
    if (!header) {
        return std::nullopt;
    }
    TzifFile file;
    if (header->version == '\0') {
        if (!readData(reader, *header, 4, file, error)) {
            return std::nullopt;
        }
        return file;
    }
    // Version 2 and later repeat the data with 64-bit times after the
    // version 1 block, then give the footer.
    if (!reader.has(header->dataSize(4))) {
        error = "damaged zone file: cut short";
        return std::nullopt;
    }
    reader.skip(header->dataSize(4));
    header = readHeader(reader, error);
    if (!header || !readData(reader, *header, 8, file, error)) {
        return std::nullopt;
    }
    const std::string_view rest = reader.rest();
    if (rest.empty() || rest.front() != '\n') {
        error = "damaged zone file: no footer";
        return std::nullopt;
    }
    const std::size_t end = rest.find('\n', 1);
    if (end == std::string_view::npos) {
        error = "damaged zone file: an unterminated footer";
        return std::nullopt;
    }
    file.footer = std::string(rest.substr(1, end - 1));
    return file;
}

}  // namespace tollmeter
