#include "engine/Person.h"

#include <algorithm>
#include <functional>

#include "platform/AddressBook.h"

namespace tollmeter {

namespace {

// The first number stripped of "(", ")", " " and "-", and of one leading "0".
std::string comparableFirstNumber(const Person& person) {
    std::string digits = Person::cleanNumber(person.getFirstNumber());
    // Without the leading 0, a local form can be found inside an international one: "0123-456"
    // becomes "123456", which "+44123456" contains.
    if (!digits.empty() && digits.front() == '0') {
        digits.erase(0, 1);
    }
    return digits;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool Person::isTooLongToMatch(std::string_view number) {
    return number.size() > AddressBook::kLongestMatchedNumber;
}

std::string Person::cleanNumber(std::string_view number) {
    std::string cleaned;
    cleaned.reserve(number.size());
    for (char c : number) {
        if (c != '(' && c != ')' && c != ' ' && c != '-') {
            cleaned += c;
        }
    }
    return cleaned;
}

// Only an identical text counts as a duplicate, so "12-34" and "1234" are both kept. New numbers
// go to the end, which leaves the first number in place.
bool Person::addNumber(std::string_view number) {
    if (std::find(m_numSet.begin(), m_numSet.end(), number) != m_numSet.end()) {
        return false;
    }
    m_numSet.emplace_back(number);
    return true;
}

bool Person::containsNumber(std::string_view number) const {
    return std::any_of(m_numSet.begin(), m_numSet.end(),
                       [&](const std::string& member) { return equalNumber(member, number); });
}

bool Person::equalNumber(std::string_view p, std::string_view q) {
    if (isTooLongToMatch(p) || isTooLongToMatch(q)) {
        return p == q;
    }
    // The first rule that applies decides; an empty rest never matches.
    if (!p.empty() && p.front() == '*') {
        std::string_view rest = p.substr(1);
        return !rest.empty() && endsWith(q, rest);
    }
    if (!p.empty() && p.back() == '*') {
        std::string_view rest = p.substr(0, p.size() - 1);
        return !rest.empty() && startsWith(q, rest);
    }
    if (!q.empty() && q.front() == '*') {
        std::string_view rest = q.substr(1);
        return !rest.empty() && endsWith(p, rest);
    }
    if (!q.empty() && q.back() == '*') {
        std::string_view rest = q.substr(0, q.size() - 1);
        return !rest.empty() && startsWith(p, rest);
    }
    return p == q;
}

bool Person::isEqual(const Person& other) const {
    // Two address-book contacts: the same record and overlapping first numbers.
    if (m_recordID != kNoRecord && other.m_recordID != kNoRecord) {
        if (m_recordID != other.m_recordID) {
            return false;
        }
        const std::string a = comparableFirstNumber(*this);
        const std::string b = comparableFirstNumber(other);
        if (a.empty() || b.empty()) {
            return false;
        }
        // One found within the other costs the product of their lengths.
        if (isTooLongToMatch(a) || isTooLongToMatch(b)) {
            return a == b;
        }
        return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
    }
    // Otherwise: this person holds a number that matches one of the other's.
    return std::any_of(other.m_numSet.begin(), other.m_numSet.end(),
                       [&](const std::string& number) { return containsNumber(number); });
}

std::size_t Person::hash() const {
    return std::hash<std::string>{}(m_name);
}

// Negative, zero or positive by the bytes of the names, with no regard to locale: "Z" sorts before
// "a".
int Person::comparePerson(const Person& other) const {
    return m_name.compare(other.m_name);
}

const std::string& Person::getFirstNumber() const {
    // Static, so that the returned reference stays valid after the call when there is no number to
    // refer to.
    static const std::string kEmpty;
    return m_numSet.empty() ? kEmpty : m_numSet.front();
}

Person Person::copy() const {
    Person person;
    person.m_name = m_name;
    person.m_recordID = m_recordID;
    person.m_numSet = m_numSet;
    return person;
}

}  // namespace tollmeter
