#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Person.h"

namespace tollmeter {

struct CallerInfo;

// The person list of one grouping and its counts: each call goes to the
// first person of the list that its caller equals (a contact caller as
// receiver of isEqual, another caller through containsNumber), or to a new
// person at the end; a contact caller's number joins the person it goes to.
//
// The first equal person is found through indexes of the persons (by record
// identifier, by exact number; a number with a leading or trailing "*" is the
// only one compared with others one by one) and remembered per number. A
// person that gains a number can become the first equal person of numbers
// seen before; their memo moves to it, and a contact number joins that person
// at its next call, exactly as when the list is searched again for every
// call.
class PersonGroups {
public:
    // Takes the lists as the caller hands them in; entries already there stay
    // where they are (the counts are padded to the persons).
    PersonGroups(std::vector<Person>& personArray, std::vector<std::int64_t>& countArray);

    // Adds `billed` seconds of a call from `number` to its person.
    // `contactCaller` is the caller's Person when the number is a contact's
    // (its name, this number, the contact's record identifier), null
    // otherwise; `info` is the number's memo of this grouping.
    void add(std::string_view number, const Person* contactCaller, CallerInfo& info,
             std::int64_t billed);

    // True for a text with a "*" at either end.
    static bool isPattern(std::string_view number);

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // A number whose first equal person is known, for the memo updates.
    struct Known {
        std::string number;
        const Person* contactCaller;
        CallerInfo* info;
    };
    struct PatternNumber {
        std::size_t person;
        std::string number;
    };

    bool equals(const Person* contactCaller, std::string_view number, std::size_t person) const;
    std::size_t firstEqual(const Person* contactCaller, std::string_view number) const;
    std::size_t append(const Person* contactCaller, std::string_view number);
    void indexPerson(std::size_t person);
    void indexNumber(std::size_t person, const std::string& number);
    void numberAdded(std::size_t person, const std::string& number);
    void remember(std::string_view number, const Person* contactCaller, CallerInfo& info);

    std::vector<Person>& m_persons;
    std::vector<std::int64_t>& m_counts;

    // Persons with a record identifier other than −1, in list order.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> m_byRecord;
    // Exact number -> first person that holds it: of all persons, and of
    // those with record identifier −1.
    std::unordered_map<std::string, std::size_t> m_exact;
    std::unordered_map<std::string, std::size_t> m_exactBare;
    // Numbers with a "*" at either end, of all persons and of those with −1.
    std::vector<PatternNumber> m_patterns;
    std::vector<PatternNumber> m_patternsBare;

    // Numbers whose memo holds their first equal person: all, and those that
    // are patterns themselves.
    std::vector<Known> m_known;
    std::vector<std::size_t> m_knownPatterns;
};

}  // namespace tollmeter
