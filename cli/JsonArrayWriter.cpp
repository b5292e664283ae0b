/*
 * Prints a JSON array piecewise; the element count picks the opening bracket, the comma or the
 * empty form.
 */
#include "cli/JsonArrayWriter.h"

#include <ostream>

namespace tollmeter::cli {

void JsonArrayWriter::add(const CliJson::Json& element) {
    m_text.assign(m_count == 0 ? "[\n  " : ",\n  ");
    for (const char c : CliJson::dumped(element, 2)) {
        m_text.push_back(c);
        // Inner lines shift two blanks to sit inside the array.
        if (c == '\n') {
            m_text.append("  ");
        }
    }
    m_out << m_text;
    ++m_count;
}

void JsonArrayWriter::finish() {
    m_out << (m_count == 0 ? "[]\n" : "\n]\n");
}

}  // namespace tollmeter::cli
