/*
 * Turns the bytes of a ByteSource into CSV records, one for each successful next(). Bytes reach
 * next() through get() and peek(), which call fill() once the shared buffer is used up. The first
 * next() also handles a byte-order mark and picks the separator, so separator() is settled only
 * after it. A failed read gives -1 just as the end of the file does, and m_error tells the two
 * apart. A fault in one row goes into record.problem and reading can go on, while Next::Failed
 * concerns the whole file.
 */
#include "importers/CsvParser.h"

#include <cerrno>
#include <cstring>

#include "importers/CallFieldCheck.h"

namespace tollmeter::importers {

// Overwrites the buffer from its start, so it may run only when m_pos has reached m_end. At the
// end or after a failed read the two stay equal and m_eof is set, so later calls give false
// without reading again.
bool CsvParser::fill() {
    if (m_eof) {
        return false;
    }
    const ssize_t n = m_source.read(std::span<char>(m_buffer.data(), m_buffer.size()));
    if (n < 0) {
        m_error = std::string("cannot read the file (") + std::strerror(errno) + ")";
        m_eof = true;
        return false;
    }
    m_pos = 0;
    m_end = static_cast<std::size_t>(n);
    if (n == 0) {
        m_eof = true;
        return false;
    }
    return true;
}

int CsvParser::get() {
    if (m_pos == m_end && !fill()) {
        return -1;
    }
    // The cast keeps byte 0xFF at 255; as a signed char it would become -1 and pass for the end.
    return static_cast<unsigned char>(m_buffer[m_pos++]);
}

int CsvParser::peek() {
    if (m_pos == m_end && !fill()) {
        return -1;
    }
    return static_cast<unsigned char>(m_buffer[m_pos]);
}

CsvParser::Next CsvParser::fail(std::string error) {
    m_error = std::move(error);
    return Next::Failed;
}

void CsvParser::findSeparator() {
    if (peek() < 0) {
        return;
    }
    constexpr char kCandidates[] = {',', ';', '\t'};
    std::size_t counts[3] = {0, 0, 0};
    bool quoted = false;
    for (std::size_t i = m_pos; i < m_end; ++i) {
        const char c = m_buffer[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            for (std::size_t k = 0; k < 3; ++k) {
                counts[k] += c == kCandidates[k] ? 1 : 0;
            }
        }
    }
    std::size_t best = 0;
    for (std::size_t k = 1; k < 3; ++k) {
        // Strictly greater keeps the earlier candidate on a tie: a;b,c counts one comma and one
        // semicolon and gives the comma, while a;b;c,d counts 1 and 2 and gives the semicolon.
        if (counts[k] > counts[best]) {
            best = k;
        }
    }
    m_separator = kCandidates[best];
}

CsvParser::Next CsvParser::next(Record& record) {
    if (!m_started) {
        m_started = true;
        // Byte-order marks: UTF-8 is skipped, UTF-16 and UTF-32 are refused.
        const int first = peek();
        if (first == 0xEF) {
            get();
            if (get() != 0xBB || get() != 0xBF) {
                return fail("line 1 is not UTF-8 text: save the file as UTF-8");
            }
        } else if (first == 0xFE || first == 0xFF || first == 0x00) {
            return fail("the file is UTF-16 or UTF-32 text, not UTF-8: save it as UTF-8");
        }
        findSeparator();
    }
    record.fields.clear();
    record.problem.reset();
    record.line = m_line;
    record.ended = false;
    // A file that ends in a line end stops here and gives no extra empty record; a blank line
    // before that gives a record with one empty field.
    if (peek() < 0) {
        return m_error.empty() ? Next::End : Next::Failed;
    }
    std::size_t size = 0;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the field began with a quote
    bool afterQuote = false;  // the closing quote was seen
    auto endField = [&] {
        if (!record.problem) {
            record.fields.push_back(std::move(field));
        }
        field.clear();
        wasQuoted = false;
        afterQuote = false;
    };
    for (;;) {
        const int c = get();
        if (c < 0) {
            if (!m_error.empty()) {
                return Next::Failed;
            }
            if (quoted) {
                return fail("the quoted field that starts on line " + std::to_string(record.line) +
                            " is not closed: the file is cut off");
            }
            endField();
            break;
        }
        // Past the limit bytes are still read but not stored, because the quotes decide whether a
        // line end closes the record.
        if (++size > kLongestRecord && !record.problem) {
            record.problem = "a row longer than 1 MiB";
            record.fields.clear();
            field.clear();
        }
        // Outside quotes the CR is counted and an LF right after it is taken below uncounted, so
        // CRLF adds 1; inside quotes only the LF counts.
        if (c == '\n' || (c == '\r' && !quoted)) {
            ++m_line;
        }
        if (quoted) {
            if (c == '"') {
                if (peek() == '"') {
                    get();
                    if (!record.problem) {
                        field += '"';
                    }
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else if (!record.problem) {
                field += static_cast<char>(c);
            }
            continue;
        }
        if (c == m_separator) {
            endField();
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && peek() == '\n') {
                get();
            }
            endField();
            record.ended = true;
            break;
        }
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            continue;
        }
        if (afterQuote && !record.problem) {
            // For a,"b"c one field is stored by now, so the text names field 2.
            record.problem =
                "text after the closing quote of field " + std::to_string(record.fields.size() + 1);
        }
        if (!record.problem) {
            field += static_cast<char>(c);
        }
    }
    for (const std::string& text : record.fields) {
        if (!CallFieldCheck::isUtf8(text)) {
            return fail("line " + std::to_string(record.line) +
                        " is not UTF-8 text: save the file as UTF-8");
        }
    }
    return Next::Record;
}

}  // namespace tollmeter::importers
