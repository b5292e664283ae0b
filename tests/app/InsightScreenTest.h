#pragma once

// The application over the small device of the plan comparison and call
// detail tests: Singapore, US English, the clock at Friday 20 March 2026,
// 10:00; plan 60 / 30, a quota of 100 minutes, the billing cycle from the
// 1st, weekends and one number excluded, and the calls
//   Mei out Mon 2 Mar 09:00, 61 s; 5550002 in Tue 3 Mar 10:00, 125 s;
//   5550009 (excluded) in Wed 4 Mar 11:00, 300 s; Mei in Sat 7 Mar 12:00,
//   100 s (the weekend); Mei out Mon 16 Mar 18:00, 1200 s.
// In the cycle so far 24 minutes are billed: 2m 30s in, 21m 30s out.

#include <cstdint>

#include "tests/app/LaunchedAppTest.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

class InsightScreenTest : public LaunchedAppTest {
protected:
    static constexpr std::int32_t kIn = 4;
    static constexpr std::int32_t kOut = 5;

    InsightScreenTest() : LaunchedAppTest("Asia/Singapore", usEnglish()) {}

    void SetUp() override {
        LaunchedAppTest::SetUp();
        meiID = device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
        device.seed();
        device.writeOwnersChoices();
        device.addStoredCall("+6591234567", localTime(2026, 3, 2, 9), 61, kOut);
        device.addStoredCall("5550002", localTime(2026, 3, 3, 10), 125, kIn);
        device.addStoredCall("5550009", localTime(2026, 3, 4, 11), 300, kIn);
        device.addStoredCall("+6591234567", localTime(2026, 3, 7, 12), 100, kIn);
        device.addStoredCall("+6591234567", localTime(2026, 3, 16, 18), 1200, kOut);
    }

    std::int32_t meiID = 0;
};

}  // namespace tollmeter::test
