#include "AddressBook.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <sqlite3.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "DevicePaths.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

namespace tollmeter {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Numbers are indexed by the last digits of their national significant
// number: two numbers can only match when one's digits end the other's.
constexpr size_t kSuffixDigits = 7;

PhoneNumberUtil& phoneUtil() {
    return *PhoneNumberUtil::GetInstance();
}

struct Parsed {
    bool ok = false;
    PhoneNumber number;
    std::string nsn;  // digits of the national significant number
};

Parsed parse(const std::string& text, const std::string& region) {
    Parsed parsed;
    if (phoneUtil().Parse(text, region, &parsed.number) == PhoneNumberUtil::NO_PARSING_ERROR) {
        phoneUtil().GetNationalSignificantNumber(parsed.number, &parsed.nsn);
        parsed.ok = !parsed.nsn.empty();
    }
    return parsed;
}

std::optional<std::string> columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

std::unique_ptr<AddressBook> g_shared;

}  // namespace

struct AddressBook::Index {
    struct Entry {
        const ABRecord* record;
        Parsed parsed;
    };
    std::vector<Entry> entries;  // in book order
    // Suffix of up to kSuffixDigits digits -> entries whose nsn ends with it.
    std::unordered_map<std::string, std::vector<size_t>> bySuffix;
    // Exact text -> first entry with that text (numbers that do not parse).
    std::unordered_map<std::string, const ABRecord*> byText;
    std::unordered_map<std::string, const ABRecord*> memo;
};

AddressBook::AddressBook(std::vector<ABRecord> records, std::string region)
    : m_records(std::move(records)), m_region(std::move(region)), m_index(new Index) {
    // The book's order is the order of record identifiers.
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const ABRecord& a, const ABRecord& b) { return a.recordID < b.recordID; });
    for (const ABRecord& record : m_records) {
        for (const std::string& phone : record.phoneNumbers) {
            m_index->byText.emplace(phone, &record);
            Parsed parsed = parse(phone, m_region);
            if (!parsed.ok) {
                continue;
            }
            const size_t entry = m_index->entries.size();
            const std::string nsn = parsed.nsn;
            m_index->entries.push_back({&record, std::move(parsed)});
            for (size_t k = 1; k <= std::min(kSuffixDigits, nsn.size()); ++k) {
                m_index->bySuffix[nsn.substr(nsn.size() - k)].push_back(entry);
            }
        }
    }
}

AddressBook::~AddressBook() = default;

std::unique_ptr<AddressBook> AddressBook::load(const std::filesystem::path& path,
                                               const std::string& region) {
    std::vector<ABRecord> records;
    SqliteDatabase db;
    if (db.open(path, SqliteDatabase::Mode::ReadOnly)) {
        SqliteStatement people(
            db.get(), "SELECT ROWID, First, Last, Organization FROM ABPerson ORDER BY ROWID");
        while (people.prepared() && people.step() == SQLITE_ROW) {
            ABRecord record;
            record.recordID = static_cast<std::int32_t>(people.columnInt64(0));
            record.firstName = columnText(people.get(), 1);
            record.lastName = columnText(people.get(), 2);
            record.organization = columnText(people.get(), 3);
            records.push_back(std::move(record));
        }
        SqliteStatement phones;
        if (!records.empty()) {
            phones = SqliteStatement(db.get(),
                                     "SELECT record_id, value FROM ABMultiValue WHERE property = 3 "
                                     "ORDER BY ROWID");
        }
        if (phones.prepared()) {
            std::unordered_map<std::int64_t, size_t> byID;
            for (size_t i = 0; i < records.size(); ++i) {
                byID.emplace(records[i].recordID, i);
            }
            while (phones.step() == SQLITE_ROW) {
                auto owner = byID.find(phones.columnInt64(0));
                std::optional<std::string> value = columnText(phones.get(), 1);
                if (owner != byID.end() && value && !value->empty()) {
                    records[owner->second].phoneNumbers.push_back(*value);
                }
            }
        }
    }
    return std::make_unique<AddressBook>(std::move(records), region);
}

AddressBook& AddressBook::shared() {
    if (!g_shared) {
        g_shared = load(DevicePaths::addressBook(), deviceRegion());
    }
    return *g_shared;
}

void AddressBook::resetShared() {
    g_shared.reset();
}

std::string AddressBook::deviceRegion() {
    std::string country = icu::Locale::getDefault().getCountry();
    std::set<std::string> regions;
    phoneUtil().GetSupportedRegions(&regions);
    return regions.contains(country) ? country : kDefaultRegion;
}

const ABRecord* AddressBook::findPersonMatchingPhoneNumber(std::string_view number) const {
    std::string text(number);
    auto memo = m_index->memo.find(text);
    if (memo != m_index->memo.end()) {
        return memo->second;
    }
    const ABRecord* best = nullptr;
    Parsed query = parse(text, m_region);
    if (query.ok) {
        int bestType = PhoneNumberUtil::NO_MATCH;
        size_t bestEntry = 0;
        auto consider = [&](size_t entry) {
            const int type =
                phoneUtil().IsNumberMatch(query.number, m_index->entries[entry].parsed.number);
            if (type > bestType ||
                (type == bestType && type > PhoneNumberUtil::NO_MATCH && entry < bestEntry)) {
                bestType = type;
                bestEntry = entry;
                best = m_index->entries[entry].record;
            }
        };
        const std::string& nsn = query.nsn;
        const size_t longest = std::min(kSuffixDigits, nsn.size());
        // Numbers at least `longest` digits long that end like the query...
        auto found = m_index->bySuffix.find(nsn.substr(nsn.size() - longest));
        if (found != m_index->bySuffix.end()) {
            for (size_t entry : found->second) {
                consider(entry);
            }
        }
        // ...and shorter numbers that end the query.
        for (size_t k = 1; k < longest; ++k) {
            auto shorter = m_index->bySuffix.find(nsn.substr(nsn.size() - k));
            if (shorter == m_index->bySuffix.end()) {
                continue;
            }
            for (size_t entry : shorter->second) {
                if (m_index->entries[entry].parsed.nsn.size() == k) {
                    consider(entry);
                }
            }
        }
    }
    if (best == nullptr) {
        auto exact = m_index->byText.find(text);
        if (exact != m_index->byText.end()) {
            best = exact->second;
        }
    }
    m_index->memo.emplace(std::move(text), best);
    return best;
}

const ABRecord* AddressBook::personWithRecordID(std::int32_t recordID) const {
    auto found = std::lower_bound(
        m_records.begin(), m_records.end(), recordID,
        [](const ABRecord& record, std::int32_t id) { return record.recordID < id; });
    return found != m_records.end() && found->recordID == recordID ? &*found : nullptr;
}

std::vector<const ABRecord*> AddressBook::allPeopleSortedByName() const {
    auto key = [](const ABRecord* record) {
        std::string text;
        for (const auto* part : {&record->lastName, &record->firstName, &record->organization}) {
            if (*part) {
                for (char c : **part) {
                    text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
            }
            text += '\x01';
        }
        return text;
    };
    std::vector<std::pair<std::string, const ABRecord*>> keyed;
    for (const ABRecord& record : m_records) {
        keyed.emplace_back(key(&record), &record);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const ABRecord*> sorted;
    for (const auto& entry : keyed) {
        sorted.push_back(entry.second);
    }
    return sorted;
}

}  // namespace tollmeter
