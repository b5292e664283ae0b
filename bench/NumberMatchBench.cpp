// Matching the numbers of a count against the address book when the book
// and the history hold a number text far longer than any real one (50,000
// digits in the book, 100,000 characters in the history), beside the same
// book and lookups of ordinary numbers only.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/AddressBook.h"

namespace tollmeter::bench {

namespace {

constexpr int kContacts = 1000;

std::string ordinary(int i) {
    return "+6591" + std::to_string(100000 + i);
}

void matchNumbers(benchmark::State& state, bool withLong) {
    for (auto _ : state) {
        std::vector<ABRecord> records;
        for (int i = 0; i < kContacts; ++i) {
            records.push_back(
                {i + 1, "First" + std::to_string(i), "Last", std::nullopt, {ordinary(i)}});
        }
        records.push_back({kContacts + 1,
                           "Long",
                           "Number",
                           std::nullopt,
                           {withLong ? std::string(50000, '9') : ordinary(kContacts)}});
        AddressBook book(std::move(records), "SG");
        for (int i = 0; i <= kContacts; ++i) {
            benchmark::DoNotOptimize(book.findPersonMatchingPhoneNumber(ordinary(i)));
        }
        const std::string query = withLong ? std::string(100000, '6') : ordinary(kContacts + 1);
        benchmark::DoNotOptimize(book.findPersonMatchingPhoneNumber(query));
    }
}

void numberMatchLong(benchmark::State& state) {
    matchNumbers(state, true);
}

void numberMatchAnchor(benchmark::State& state) {
    matchNumbers(state, false);
}

}  // namespace

BENCHMARK(numberMatchLong)
    ->Name("number_match/long")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(numberMatchAnchor)
    ->Name("number_match/anchor")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace tollmeter::bench
