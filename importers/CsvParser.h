#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "importers/ByteSource.h"

namespace tollmeter::importers {

// Comma-separated values (RFC 4180) read as a stream, one record at a time:
// fields separated by the separator of the header line, records ended by CRLF, LF or a lone CR, a
// field in double quotes may hold delimiters, line ends and doubled quotes. Lenient where the RFC
// is strict and the meaning is plain: a quote inside an unquoted field is kept, the last record
// needs no line end. A UTF-8 byte-order mark at the start is skipped; a UTF-16 or UTF-32 one fails
// the file, and so does any text that is not UTF-8.
//
// The separator is the one of ',', ';' and tab that the first line holds
// most often outside quotes (a comma when it holds none, or on a tie):
// spreadsheets in most European locales save with ';', where the comma is
// the decimal mark, and "tab-separated" exports use tabs.
class CsvParser {
public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    // A longer record is skipped whole and reported, never held.
    static constexpr std::size_t kLongestRecord = 1024 * 1024;

    struct Record {
        std::vector<std::string> fields;
        std::size_t line = 0;  // where the record starts, counting from 1
        bool ended = false;    // by a line end (not by the end of the file)
        // Set when the record cannot be used (then `fields` may be partial):
        // too long, or text after a closing quote.
        std::optional<std::string> problem;
    };

    enum class Next {
        Record,  // `record` holds the next record
        End,     // no more records
        Failed,  // the file cannot be read on: error()
    };

    explicit CsvParser(ByteSource& source) : m_source(source) {}

    Next next(Record& record);

    // The separator found in the first line (a comma before the first record).
    char separator() const { return m_separator; }

    // Why the file failed, one line.
    const std::string& error() const { return m_error; }

private:
    // The next byte, or -1 at the end (or after a failed read).
    int get();
    int peek();
    bool fill();
    Next fail(std::string error);
    // Picks m_separator from the first line, as far as the buffer holds it.
    void findSeparator();

    ByteSource& m_source;
    std::vector<char> m_buffer = std::vector<char>(kChunkBytes);
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_started = false;
    char m_separator = ',';
    std::size_t m_line = 1;
    std::string m_error;
};

}  // namespace tollmeter::importers
