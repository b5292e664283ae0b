#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace tollmeter {

class CallRecord;
class Person;

// The paired sort of the phone's mutable lists: a list sorted in place in
// ascending order by a comparison that its elements answer to, with every
// exchange applied to one or more paired lists as well, so that entry i of
// each paired list stays with entry i of the sorted list.
//
// A comparison is named by its selector, as an operation of the elements
// ("compare:" for numbers and call records, "comparePerson:" for persons),
// and looked up for the elements' type when it is used. Two programming
// errors raise exceptions (nothing else does): no selector given
// (std::invalid_argument "compare null selector given") and a selector the
// elements do not answer to (std::runtime_error "invalid selector passed to
// compare"). A paired list shorter than the sorted list is refused
// (std::out_of_range) before anything is moved.
class MultipleSort {
public:
    // The name of a comparison, or null for none.
    using Selector = const char*;
    static constexpr Selector kCompare = "compare:";
    static constexpr Selector kComparePerson = "comparePerson:";

    // A comparison of one element with another: -1, 0 or +1 for ascending,
    // the same, descending.
    template <typename T>
    using Comparison = int (*)(const T& a, const T& b);

    // What the elements of type T answer to under the name; null for a name
    // they do not know (the types below know theirs; any other type none).
    template <typename T>
    static Comparison<T> comparisonFor(std::string_view) {
        return nullptr;
    }

    // a compared with b by the named comparison.
    template <typename T>
    static int compare(const T& a, const T& b, Selector comparison) {
        if (comparison == nullptr) {
            throw std::invalid_argument("compare null selector given");
        }
        const Comparison<T> function = comparisonFor<T>(comparison);
        if (function == nullptr) {
            throw std::runtime_error("invalid selector passed to compare");
        }
        return function(a, b);
    }

    // sortArrayUsingSelector with withPairedMutableArrays: a Shell sort with
    // the gaps 1, 4, 13, 40, ... (each three times the last plus one), from
    // the largest below the first that exceeds the list's length down to 1,
    // every pass moving an element back by exchanges while it is smaller
    // than the one a gap before it. Equal elements are never exchanged with
    // each other, but the order of equal elements is not kept as a whole.
    template <typename T, typename... Paired>
    static void sortArrayUsingSelector(std::vector<T>& list, Selector comparison,
                                       std::vector<Paired>&... withPairedMutableArrays) {
        const std::size_t n = list.size();
        if (((withPairedMutableArrays.size() < n) || ...)) {
            throw std::out_of_range("paired list shorter than the sorted list");
        }
        std::size_t h = 1;
        while (h <= n) {
            h = 3 * h + 1;
        }
        while (h > 2) {
            h /= 3;
            for (std::size_t i = h; i < n; ++i) {
                std::size_t j = i - h;
                while (compare(list[j + h], list[j], comparison) < 0) {
                    exchange(list, j, j + h);
                    (exchange(withPairedMutableArrays, j, j + h), ...);
                    if (j < h) {
                        break;
                    }
                    j -= h;
                }
            }
        }
    }

private:
    template <typename E>
    static void exchange(std::vector<E>& list, std::size_t a, std::size_t b) {
        using std::swap;
        swap(list[a], list[b]);
    }
};

template <>
MultipleSort::Comparison<std::int64_t> MultipleSort::comparisonFor<std::int64_t>(
    std::string_view name);
template <>
MultipleSort::Comparison<Person> MultipleSort::comparisonFor<Person>(std::string_view name);
template <>
MultipleSort::Comparison<CallRecord> MultipleSort::comparisonFor<CallRecord>(std::string_view name);

}  // namespace tollmeter
