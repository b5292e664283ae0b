#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Period.h"

namespace tollmeter {

// A contact or a bare number with the set of its numbers and, for an
// exclusion entry, its weekly window.
class Person {
public:
    // Record identifier of a bare number or of a caller not in the address book.
    static constexpr std::int32_t kNoRecord = -1;

    Person() = default;  // no name, no numbers, no window, record identifier 0

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    std::int32_t recordID() const { return m_recordID; }
    void setRecordID(std::int32_t recordID) { m_recordID = recordID; }
    const std::optional<Period>& period() const { return m_period; }
    void setPeriod(std::optional<Period> period) { m_period = std::move(period); }

    // The numbers in the order they were added; an identical text is kept once.
    const std::vector<std::string>& numSet() const { return m_numSet; }
    // Adds the text unless the set holds it already; true when it was added.
    bool addNumber(std::string_view number);

    // True when equalNumber(member, number) holds for a member of numSet.
    bool containsNumber(std::string_view number) const;

    // Number matching with a leading or trailing "*" wildcard on either side;
    // texts are compared exactly as stored. "*" alone matches nothing. A text
    // longer than any real number (isTooLongToMatch) matches only an
    // identical text.
    static bool equalNumber(std::string_view p, std::string_view with);

    // Longer than AddressBook::kLongestMatchedNumber: such a text is not
    // matched by its parts, only as a whole.
    static bool isTooLongToMatch(std::string_view number);

    // A number without its "(", ")", " " and "-", nothing else changed: a
    // contact's number as an exclusion entry keeps it, and the first numbers
    // as person equality compares them.
    static std::string cleanNumber(std::string_view number);

    // Person equality, not symmetric (see the definition in Person.cpp). A
    // first number too long to match (isTooLongToMatch) overlaps only an
    // identical one.
    bool isEqual(const Person& other) const;

    std::size_t hash() const;

    // Names compared as plain texts, byte by byte: <0, 0 or >0.
    int comparePerson(const Person& other) const;

    // The first number added, or the empty text.
    const std::string& getFirstNumber() const;

    // Same name, record identifier and numbers, without the window.
    Person copy() const;

private:
    std::string m_name;
    std::int32_t m_recordID = 0;
    std::vector<std::string> m_numSet;
    std::optional<Period> m_period;
};

}  // namespace tollmeter
