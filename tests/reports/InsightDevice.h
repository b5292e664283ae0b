#pragma once

// The small device of the plan comparison and call detail tests:
// Singapore, US English, the clock at Friday 20 March 2026, 10:00; plan
// 60 / 30, a quota of 100 minutes, the billing cycle from the 1st, weekends
// and one number excluded, and the calls
//   Mei out Mon 2 Mar 09:00, 61 s; 5550002 in Tue 3 Mar 10:00, 125 s;
//   5550009 (excluded) in Wed 4 Mar 11:00, 300 s; Mei in Sat 7 Mar 12:00,
//   100 s (the weekend); Mei out Mon 16 Mar 18:00, 1200 s.
// In the cycle so far 24 minutes are billed: 2m 30s in, 21m 30s out.

#include <cstdint>
#include <optional>

#include "tests/support/OneScreenTest.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

// Direction codes of the call store.
constexpr std::int32_t kInsightIn = 4;
constexpr std::int32_t kInsightOut = 5;

// Fills the device: Mei's contact, the seeds, the owner's choices and the
// five calls. Returns Mei's record identifier.
inline std::int32_t writeInsightDevice(TestDevice& device) {
    const std::int32_t meiID = device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
    device.seed();
    device.writeOwnersChoices();
    device.addStoredCall("+6591234567", localTime(2026, 3, 2, 9), 61, kInsightOut);
    device.addStoredCall("5550002", localTime(2026, 3, 3, 10), 125, kInsightIn);
    device.addStoredCall("5550009", localTime(2026, 3, 4, 11), 300, kInsightIn);
    device.addStoredCall("+6591234567", localTime(2026, 3, 7, 12), 100, kInsightIn);
    device.addStoredCall("+6591234567", localTime(2026, 3, 16, 18), 1200, kInsightOut);
    return meiID;
}

// The same device under one screen, with the state loaded as the launch
// loads it.
class InsightStateTest : public OneScreenTest {
protected:
    static constexpr std::int32_t kIn = kInsightIn;
    static constexpr std::int32_t kOut = kInsightOut;

    InsightStateTest()
        : OneScreenTest("Asia/Singapore", ScopedEnvironment::locale({{"LANG", "en_US.UTF-8"}})) {}

    void SetUp() override {
        OneScreenTest::SetUp();
        meiID = writeInsightDevice(device);
        loadState();
    }

    std::int32_t meiID = 0;
};

}  // namespace tollmeter::test
