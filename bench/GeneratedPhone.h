#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"

namespace tollmeter::bench {

// A phone as the device tool's generator makes it (tollphone generate
// --calls 1000000 --contacts 2000 --months 12): 2,000 contacts with
// Singapore numbers and a year of 1,000,000 calls up to BenchDevice::kEnd,
// with some 49,000 distinct numbers (most of them callers who are not in
// the address book), copied into the call store by the application's own
// sync. It lives in a device root of its own, made on first use and
// removed at the end of the process. One thread only.
class GeneratedPhone {
public:
    static constexpr std::int64_t kCalls = 1'000'000;
    static constexpr int kContacts = 2000;
    static constexpr int kMonths = 12;

    static GeneratedPhone& get();

    GeneratedPhone(const GeneratedPhone&) = delete;
    GeneratedPhone& operator=(const GeneratedPhone&) = delete;
    ~GeneratedPhone();

    // The range of the generated calls.
    TimePoint from() const { return m_from; }
    TimePoint to() const { return m_to; }
    std::int64_t distinctNumbers() const { return m_distinctNumbers; }

    // Points the process at the phone while it lives: its device root, the
    // phone region of its numbers (Singapore) and its address book; then
    // back to what was there before.
    class Use {
    public:
        Use();
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    };

private:
    GeneratedPhone();

    std::filesystem::path m_root;
    TimePoint m_from = 0;
    TimePoint m_to = 0;
    std::int64_t m_distinctNumbers = 0;
};

}  // namespace tollmeter::bench
