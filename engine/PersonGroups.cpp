#include "engine/PersonGroups.h"

#include <algorithm>

#include "engine/CallCounter.h"
#include "engine/CallerCache.h"

namespace tollmeter {

PersonGroups::PersonGroups(std::vector<Person>& personArray, std::vector<std::int64_t>& countArray)
    : m_persons(personArray), m_counts(countArray) {
    m_counts.resize(std::max(m_counts.size(), m_persons.size()), 0);
    for (std::size_t person = 0; person < m_persons.size(); ++person) {
        indexPerson(person);
    }
}

// Only the two ends count: "*123" and "123*" are patterns, while "12*3" goes to the exact indexes.
// The empty test comes first because front() and back() need a character.
bool PersonGroups::isPattern(std::string_view number) {
    return !number.empty() && (number.front() == '*' || number.back() == '*');
}

void PersonGroups::add(std::string_view number, const Person* contactCaller, CallerInfo& info,
                       std::int64_t billed) {
    if (info.groupIndex < 0) {
        std::size_t person = firstEqual(contactCaller, number);
        if (person == kNone) {
            // The new person holds the number already. A caller that does
            // not equal a person made of itself (a number whose comparable
            // digits are empty, a "*" alone) searches again at its next call.
            person = append(contactCaller, number);
            m_counts[person] = CallCounter::saturatingAdd(m_counts[person], billed);
            if (equals(contactCaller, number, person)) {
                info.groupIndex = static_cast<std::int64_t>(person);
                // append has put the number into the new person, so the join at the end of add is
                // not needed next time.
                info.addedTo = info.groupIndex;
                remember(number, contactCaller, info);
            }
            return;
        }
        info.groupIndex = static_cast<std::int64_t>(person);
        remember(number, contactCaller, info);
    }
    const auto person = static_cast<std::size_t>(info.groupIndex);
    m_counts[person] = CallCounter::saturatingAdd(m_counts[person], billed);
    // addedTo spares a contact the addNumber search at each call. It differs from groupIndex after
    // numberAdded has moved the memo: with addedTo 7 and groupIndex 3, the number now joins person
    // 3.
    if (contactCaller != nullptr && info.addedTo != info.groupIndex) {
        info.addedTo = info.groupIndex;
        if (m_persons[person].addNumber(number)) {
            numberAdded(person, m_persons[person].numSet().back());
        }
    }
}

bool PersonGroups::equals(const Person* contactCaller, std::string_view number,
                          std::size_t person) const {
    return contactCaller != nullptr ? contactCaller->isEqual(m_persons[person])
                                    : m_persons[person].containsNumber(number);
}

std::size_t PersonGroups::firstEqual(const Person* contactCaller, std::string_view number) const {
    // A pattern matches numbers the indexes cannot name; a contact without a
    // record identifier compares by numbers with every person.
    if (isPattern(number) ||
        (contactCaller != nullptr && contactCaller->recordID() == Person::kNoRecord)) {
        for (std::size_t person = 0; person < m_persons.size(); ++person) {
            if (equals(contactCaller, number, person)) {
                return person;
            }
        }
        return kNone;
    }
    // kNone is the largest std::size_t, so it loses to each real index in std::min and in the <
    // tests below.
    std::size_t best = kNone;
    const std::string text(number);
    if (contactCaller != nullptr) {
        // Persons of the same record: equal when the first numbers overlap.
        auto sameRecord = m_byRecord.find(contactCaller->recordID());
        if (sameRecord != m_byRecord.end()) {
            for (std::size_t person : sameRecord->second) {
                if (contactCaller->isEqual(m_persons[person])) {
                    best = person;
                    break;
                }
            }
        }
        // Persons of record −1: equal when one of their numbers matches.
        auto exact = m_exactBare.find(text);
        if (exact != m_exactBare.end()) {
            best = std::min(best, exact->second);
        }
        for (const PatternNumber& pattern : m_patternsBare) {
            if (pattern.person < best && Person::equalNumber(number, pattern.number)) {
                best = pattern.person;
            }
        }
        return best;
    }
    auto exact = m_exact.find(text);
    if (exact != m_exact.end()) {
        best = exact->second;
    }
    // This list is not sorted by person, as an earlier person can gain a pattern late; hence the
    // scan to the end instead of a stop at the first match.
    for (const PatternNumber& pattern : m_patterns) {
        if (pattern.person < best && Person::equalNumber(pattern.number, number)) {
            best = pattern.person;
        }
    }
    return best;
}

std::size_t PersonGroups::append(const Person* contactCaller, std::string_view number) {
    Person person;
    if (contactCaller != nullptr) {
        person = contactCaller->copy();
    } else {
        person.setName(std::string(number));
        person.addNumber(number);
        person.setRecordID(Person::kNoRecord);
    }
    m_persons.push_back(std::move(person));
    m_counts.push_back(0);
    // No memo needs an update here: the new person has the highest index, and memos move only to
    // lower ones.
    indexPerson(m_persons.size() - 1);
    return m_persons.size() - 1;
}

void PersonGroups::indexPerson(std::size_t person) {
    if (m_persons[person].recordID() != Person::kNoRecord) {
        m_byRecord[m_persons[person].recordID()].push_back(person);
    }
    for (const std::string& number : m_persons[person].numSet()) {
        indexNumber(person, number);
    }
}

void PersonGroups::indexNumber(std::size_t person, const std::string& number) {
    const bool bare = m_persons[person].recordID() == Person::kNoRecord;
    if (isPattern(number)) {
        m_patterns.push_back({person, number});
        if (bare) {
            m_patternsBare.push_back({person, number});
        }
        return;
    }
    // Keeps the lowest person for a text: if person 5 holds "123" and person 2 gains it later, the
    // entry becomes 2, and a later gain by person 6 leaves it at 2.
    auto keepFirst = [person](std::unordered_map<std::string, std::size_t>& index,
                              const std::string& key) {
        auto [entry, added] = index.try_emplace(key, person);
        if (!added && person < entry->second) {
            entry->second = person;
        }
    };
    keepFirst(m_exact, number);
    if (bare) {
        keepFirst(m_exactBare, number);
    }
}

// Call it after the number is in the person's set, because equals reads that set. Seconds already
// counted stay with the old person; only later calls follow the moved memo.
void PersonGroups::numberAdded(std::size_t person, const std::string& number) {
    indexNumber(person, number);
    // Only a pattern on one side lets two different texts match: an exact
    // number can only draw patterns to the person, a pattern any number.
    auto moveUp = [&](Known& known) {
        if (known.info->groupIndex > static_cast<std::int64_t>(person) &&
            equals(known.contactCaller, known.number, person)) {
            known.info->groupIndex = static_cast<std::int64_t>(person);
        }
    };
    if (isPattern(number)) {
        for (Known& known : m_known) {
            moveUp(known);
        }
    } else {
        for (std::size_t index : m_knownPatterns) {
            moveUp(m_known[index]);
        }
    }
}

void PersonGroups::remember(std::string_view number, const Person* contactCaller,
                            CallerInfo& info) {
    if (isPattern(number)) {
        // The size before the push_back is the new entry's position, which stays valid when
        // m_known grows; a pointer would not.
        m_knownPatterns.push_back(m_known.size());
    }
    // contactCaller and info are kept as plain pointers, so both objects must stay in place as
    // long as add is called on this object.
    m_known.push_back({std::string(number), contactCaller, &info});
}

}  // namespace tollmeter
