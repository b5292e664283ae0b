/*
 * Builds on the launched-app fixture by writing the small insight device into the test's device
 * during SetUp, so its calls are stored before a test launches the application and opens a report
 * screen.
 */
#pragma once

// The application launched over the small device of InsightDevice.h.

#include <cstdint>

#include "tests/app/LaunchedAppTest.h"
#include "tests/reports/InsightDevice.h"

namespace tollmeter::test {

class InsightScreenTest : public LaunchedAppTest {
protected:
    static constexpr std::int32_t kIn = kInsightIn;
    static constexpr std::int32_t kOut = kInsightOut;

    InsightScreenTest() : LaunchedAppTest("Asia/Singapore", usEnglish()) {}

    void SetUp() override {
        LaunchedAppTest::SetUp();
        meiID = writeInsightDevice(device);
    }

    std::int32_t meiID = 0;
};

}  // namespace tollmeter::test
