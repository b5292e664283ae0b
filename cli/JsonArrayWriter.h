#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "cli/CliJson.h"

namespace tollmeter::cli {

// A JSON array written one element at a time, as CliJson::print writes a
// whole one: "[]" when empty. A run that fails midway leaves it open.
class JsonArrayWriter {
public:
    explicit JsonArrayWriter(std::ostream& out) : m_out(out) {}

    void add(const CliJson::Json& element);
    void finish();

private:
    std::ostream& m_out;
    std::string m_text;
    std::size_t m_count = 0;
};

}  // namespace tollmeter::cli
