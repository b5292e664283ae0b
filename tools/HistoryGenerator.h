#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/AddressBookWriter.h"
#include "platform/CallHistoryStore.h"
#include "platform/Clock.h"
#include "platform/TimeText.h"

namespace tollmeter::tools {

// A made-up but plausible phone life for demonstrations and benchmarks: an
// address book of people and organisations with Singapore numbers, and a
// call history over the last months whose calls mostly go to and come from
// those contacts, some from unknown or withheld numbers, some missed, more by
// day than by night and on weekdays than at weekends, with durations of a
// long-tailed distribution. The numbers appear in the international
// ("+65 9123 4567", "+6591234567") and the national ("91234567") form, so
// that matching calls to contacts needs phone-number comparison.
//
// Everything follows from the options: the same seed and `now` give the same
// contacts and calls on every machine (the generator draws from
// std::mt19937_64 and computes its distributions itself, as the standard
// library's distributions differ between implementations). The local days
// of the range come from the process's time zone.
class HistoryGenerator {
public:
    static constexpr std::int64_t kMaxContacts = 1000000;

    struct Options {
        std::int64_t calls = 0;
        std::int64_t contacts = 0;  // at most kMaxContacts
        int months = 3;             // the calls lie in [now - months, now]
        std::uint64_t seed = 1;
        TimePoint now = 0;
        std::string version = "7.1";  // raw flags and FaceTime calls follow it
    };

    explicit HistoryGenerator(Options options);

    // The contacts, each with one to three numbers, no number shared.
    const std::vector<AddressBookWriter::Contact>& contacts() const { return m_contacts; }
    TimePoint from() const { return m_from; }
    TimePoint to() const { return m_options.now; }

    // Hands every call to `sink` in date order, with ids counting up from
    // `firstId`. Stops and returns false when `sink` returns false. Gives the
    // same calls each time it is called.
    using CallSink = std::function<bool(const CallHistoryStore::Call&)>;
    bool generateCalls(std::int64_t firstId, const CallSink& sink) const;

private:
    class Random;
    struct ContactNumbers {
        std::vector<std::uint32_t> numbers;  // eight-digit national numbers
    };

    void makeContacts(Random& random);
    std::uint32_t newNumber(Random& random, bool landline);
    std::vector<TimePoint> callDates(Random& random) const;

    Options m_options;
    TimePoint m_from = 0;
    std::vector<AddressBookWriter::Contact> m_contacts;
    std::vector<ContactNumbers> m_numbers;        // parallel to m_contacts
    std::vector<double> m_popularity;             // cumulative, parallel to m_contacts
    std::vector<std::uint32_t> m_unknownNumbers;  // callers that are not in the book
    std::unordered_set<std::uint32_t> m_used;
};

}  // namespace tollmeter::tools
