#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestDevice.h"
#include "tests/tools/CommandRun.h"
#include "tools/Tollphone.h"

namespace tollmeter::test {

// Names a parameterised case by its `name` field.
struct CaseName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return info.param.name;
    }
};

// The device tool run in this process, as a user runs it.
inline CommandOutcome tollphone(const std::vector<std::string>& args) {
    return runCommand<tools::Tollphone>(args);
}

// The system call history as "address|date|duration|flags|facetime" lines
// in ROWID order ("NULL" for a NULL address).
std::vector<std::string> historyRows(const TestDevice& device);

// One history row as historyRows() shows it, with the raw flags of `version`.
std::string historyRow(const std::string& address, std::int64_t date, std::int64_t duration,
                       bool outgoing, const std::string& version = "7.1", bool faceTime = false);

// The whole file ("" when it cannot be read).
std::string fileBytes(const std::filesystem::path& path);

// Writes `contents` to `name` in a folder of the test's own beside the
// device, and returns its path.
std::filesystem::path writeInput(const TestDevice& device, const std::string& name,
                                 const std::string& contents);

// The lines of `text` that contain `fragment`.
std::vector<std::string> linesWith(const std::string& text, std::string_view fragment);

// A line of the device tool's error output is one "tollphone: ..." line;
// true when `text` is made only of such lines.
bool onlyToolLines(const std::string& text);

}  // namespace tollmeter::test
