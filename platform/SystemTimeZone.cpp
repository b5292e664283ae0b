#include "platform/SystemTimeZone.h"

#include <unicode/dtrule.h>
#include <unicode/rbtz.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/PosixZoneRule.h"
#include "platform/SystemLog.h"
#include "platform/SystemZone.h"
#include "platform/TzifFile.h"

namespace tollmeter {

namespace {

constexpr double kMillis = 1000.0;
// ICU's dates end at ±1.8e17 ms (some 5.8 million years); zic writes its
// earliest transition far before that in some files.
constexpr std::int64_t kEarliest = -184'303'902'528LL;
constexpr std::int64_t kLatest = 183'882'168'921LL;
constexpr std::int32_t kNoLeapYearDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// One stretch of local time as ICU counts it: the standard (raw) offset and
// the daylight saving time on top of it, in milliseconds.
struct Local {
    std::string name;
    std::int32_t raw = 0;
    std::int32_t dst = 0;

    auto key() const { return std::tie(name, raw, dst); }
    bool operator<(const Local& other) const { return key() < other.key(); }
};

struct Change {
    std::int64_t at = 0;  // seconds since 1970
    Local local;
};

std::optional<icu::DateTimeRule> dateRule(const PosixZoneRule::Day& day, std::string& error) {
    using Kind = PosixZoneRule::Day::Kind;
    const std::int32_t millis = day.time * 1000;
    switch (day.kind) {
        case Kind::MonthWeekDay:
            return icu::DateTimeRule(day.month - 1, day.week == 5 ? -1 : day.week, day.weekday + 1,
                                     millis, icu::DateTimeRule::WALL_TIME);
        case Kind::JulianNoLeap:
        case Kind::ZeroBased: {
            // A zero-based day from 1 March on moves with 29 February, which
            // a rule of a month and a day cannot say.
            std::int32_t left = day.kind == Kind::JulianNoLeap ? day.number - 1 : day.number;
            if (day.kind == Kind::ZeroBased && left >= 59) {
                error = "a day of the year counted with 29 February (" +
                        std::to_string(day.number) + ")";
                return std::nullopt;
            }
            std::int32_t month = 0;
            while (left >= kNoLeapYearDays[month]) {
                left -= kNoLeapYearDays[month];
                ++month;
            }
            return icu::DateTimeRule(month, left + 1, millis, icu::DateTimeRule::WALL_TIME);
        }
    }
    return std::nullopt;
}

// The two rules of daylight saving time of a POSIX zone, from `startYear`
// on: the change to the time with the saving and the change back. nullopt
// without daylight saving time; both empty where ICU cannot say the rule.
struct AnnualPair {
    std::unique_ptr<icu::AnnualTimeZoneRule> dst;
    std::unique_ptr<icu::AnnualTimeZoneRule> standard;
};

std::optional<AnnualPair> annualRules(const PosixZoneRule& rule, std::int32_t startYear,
                                      std::string& error) {
    if (!rule.hasDst || rule.dstOffset == rule.standardOffset) {
        return std::nullopt;
    }
    std::optional<icu::DateTimeRule> start = dateRule(rule.dstStart, error);
    std::optional<icu::DateTimeRule> end = start ? dateRule(rule.dstEnd, error) : std::nullopt;
    if (!end) {
        return AnnualPair{};
    }
    std::string dstName = rule.dstName;
    std::string standardName = rule.standardName;
    std::int32_t standard = rule.standardOffset;
    std::int32_t saving = rule.dstOffset - rule.standardOffset;
    // A negative saving (Europe/Dublin keeps its winter as daylight saving
    // time, Irish Standard Time in summer) is given to ICU the other way
    // round, as ICU's own data and its names of the zones have it: the
    // lower time standard, the higher one saving against it.
    if (saving < 0) {
        std::swap(start, end);
        std::swap(dstName, standardName);
        standard = rule.dstOffset;
        saving = -saving;
    }
    AnnualPair pair;
    pair.dst = std::make_unique<icu::AnnualTimeZoneRule>(unicode(dstName), standard * 1000,
                                                         saving * 1000, *start, startYear,
                                                         icu::AnnualTimeZoneRule::MAX_YEAR);
    pair.standard =
        std::make_unique<icu::AnnualTimeZoneRule>(unicode(standardName), standard * 1000, 0, *end,
                                                  startYear, icu::AnnualTimeZoneRule::MAX_YEAR);
    return pair;
}

// ICU splits a local time into a standard (raw) offset and a saving; a zone
// file only says whether a type is daylight saving time. A type of daylight
// saving time saves against the standard time around it: of the standard
// types just before and just after it, the one with the smaller saving (a
// zone that changes its standard time during the summer saves against the
// new one), the one before on a tie. A negative saving goes to ICU the other
// way round (see annualRules): that stretch is standard time, and a standard
// stretch between two of them saves against them (not the lasting standard
// time a zone keeps after them, as Africa/Windhoek since 2017).
std::vector<Local> splitOffsets(const TzifFile& file, const std::vector<std::size_t>& sequence,
                                const std::optional<PosixZoneRule>& footer) {
    const std::size_t n = sequence.size();
    auto typeAt = [&](std::size_t i) -> const TzifFile::Type& { return file.types[sequence[i]]; };
    std::vector<std::optional<std::int32_t>> before(n);
    std::vector<std::optional<std::int32_t>> after(n);
    std::optional<std::int32_t> last;
    for (std::size_t i = 0; i < n; ++i) {
        before[i] = last;
        if (!typeAt(i).isDst) {
            last = typeAt(i).utcOffset;
        }
    }
    last = footer ? std::optional<std::int32_t>(footer->standardOffset) : std::nullopt;
    for (std::size_t i = n; i-- > 0;) {
        after[i] = last;
        if (!typeAt(i).isDst) {
            last = typeAt(i).utcOffset;
        }
    }
    std::vector<Local> locals(n);
    std::vector<bool> reversed(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const TzifFile::Type& type = typeAt(i);
        std::int32_t standard = type.utcOffset;
        if (type.isDst) {
            std::optional<std::int32_t> best;
            for (const std::optional<std::int32_t>& candidate : {before[i], after[i]}) {
                if (!candidate || *candidate == type.utcOffset) {
                    continue;
                }
                if (!best ||
                    std::abs(type.utcOffset - *candidate) < std::abs(type.utcOffset - *best)) {
                    best = candidate;
                }
            }
            standard = best.value_or(type.utcOffset);
            if (standard > type.utcOffset) {
                standard = type.utcOffset;
                reversed[i] = true;
            }
        }
        locals[i] = Local{type.abbreviation, standard * 1000, (type.utcOffset - standard) * 1000};
    }
    // A standard stretch between two such stretches (or before the first,
    // or before the rule's own negative saving) is the one with the saving.
    auto reversedBelow = [&](std::size_t j, std::int32_t offset) {
        return reversed[j] && typeAt(j).utcOffset < offset;
    };
    const bool footerReversed =
        footer && footer->hasDst && footer->dstOffset < footer->standardOffset;
    for (std::size_t i = 0; i < n; ++i) {
        const TzifFile::Type& type = typeAt(i);
        if (type.isDst) {
            continue;
        }
        const bool left = i == 0 || reversedBelow(i - 1, type.utcOffset);
        const bool right = i + 1 < n ? reversedBelow(i + 1, type.utcOffset)
                                     : footerReversed && footer->dstOffset < type.utcOffset;
        if (left && right && n > 1) {
            const std::int32_t standard =
                i > 0 ? typeAt(i - 1).utcOffset
                      : (i + 1 < n ? typeAt(i + 1).utcOffset : footer->dstOffset);
            locals[i] =
                Local{type.abbreviation, standard * 1000, (type.utcOffset - standard) * 1000};
        }
    }
    return locals;
}

// The UTC year of `at`.
std::int32_t yearOf(std::int64_t at) {
    using namespace std::chrono;
    const year_month_day date{floor<days>(sys_seconds{seconds{at}})};
    return static_cast<std::int32_t>(static_cast<int>(date.year()));
}

std::unique_ptr<icu::TimeZone> build(std::string_view id, const Local& initial,
                                     const std::vector<Change>& changes,
                                     std::optional<AnnualPair> finals, std::string& error) {
    std::map<Local, std::vector<UDate>> times;
    for (const Change& change : changes) {
        times[change.local].push_back(static_cast<UDate>(change.at) * kMillis);
    }
    auto zone = std::make_unique<icu::RuleBasedTimeZone>(
        unicode(id), new icu::InitialTimeZoneRule(unicode(initial.name), initial.raw, initial.dst));
    UErrorCode status = U_ZERO_ERROR;
    for (const auto& [local, starts] : times) {
        zone->addTransitionRule(
            new icu::TimeArrayTimeZoneRule(unicode(local.name), local.raw, local.dst, starts.data(),
                                           static_cast<std::int32_t>(starts.size()),
                                           icu::DateTimeRule::UTC_TIME),
            status);
    }
    if (finals && finals->dst) {
        zone->addTransitionRule(finals->dst.release(), status);
        zone->addTransitionRule(finals->standard.release(), status);
    }
    zone->complete(status);
    if (U_FAILURE(status)) {
        error = std::string("ICU refuses the rules: ") + u_errorName(status);
        return nullptr;
    }
    return std::make_unique<SystemZone>(unicode(id), std::move(zone));
}

// Falls back where the system has no usable rules for `id`.
std::unique_ptr<icu::TimeZone> fallback(std::string_view id, const std::string& reason) {
    std::unique_ptr<icu::TimeZone> builtIn(icu::TimeZone::createTimeZone(unicode(id)));
    icu::UnicodeString known;
    if (builtIn && builtIn->getID(known) != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) {
        SystemLog::log("time zone " + std::string(id) + ": " + reason +
                       "; local times follow ICU's own rules for it");
        return builtIn;
    }
    SystemLog::log("time zone " + std::string(id) + ": " + reason + "; local times are in UTC");
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("Etc/UTC"));
}

std::unique_ptr<icu::TimeZone> fromPath(const std::filesystem::path& path, std::string_view id) {
    std::string error;
    std::optional<TzifFile> file = TzifFile::read(path, error);
    std::unique_ptr<icu::TimeZone> zone =
        file ? SystemTimeZone::fromFile(*file, id, error) : nullptr;
    return zone ? std::move(zone) : fallback(id, path.string() + ": " + error);
}

// The zone name of a zone file's path: what follows ".../zoneinfo/", without
// the "posix/" of the database's copy of itself.
std::optional<std::string> nameOfPath(const std::filesystem::path& path) {
    const std::string text = path.lexically_normal().string();
    constexpr std::string_view kFolder = "/zoneinfo/";
    const std::size_t at = text.rfind(kFolder);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::string name = text.substr(at + kFolder.size());
    if (name.rfind("posix/", 0) == 0) {
        name.erase(0, 6);
    }
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

bool isZoneName(std::string_view id) {
    if (id.empty() || id.front() == '/' || id.find('\0') != std::string_view::npos) {
        return false;
    }
    for (const auto& part : std::filesystem::path(id)) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

}  // namespace

std::filesystem::path SystemTimeZone::databaseFolder() {
    const char* folder = std::getenv("TZDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo";
}

std::unique_ptr<icu::TimeZone> SystemTimeZone::fromFile(const TzifFile& file, std::string_view id,
                                                        std::string& error) {
    std::optional<PosixZoneRule> footer;
    if (!file.footer.empty()) {
        footer = PosixZoneRule::parse(file.footer);
        if (!footer) {
            error = "the rule after the last transition cannot be read: " + file.footer;
            return nullptr;
        }
    }
    // The type of each stretch, the one before the first transition first.
    // Transitions before ICU's first date only choose the type it starts with.
    std::vector<std::size_t> sequence{0};
    std::vector<std::int64_t> starts;
    for (const TzifFile::Transition& transition : file.transitions) {
        if (transition.at < kEarliest) {
            sequence.front() = transition.type;
        } else if (transition.at <= kLatest) {
            sequence.push_back(transition.type);
            starts.push_back(transition.at);
        }
    }
    const std::vector<Local> locals = splitOffsets(file, sequence, footer);
    std::vector<Change> changes;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        changes.push_back(Change{starts[i], locals[i + 1]});
    }
    if (!footer) {
        return build(id, locals.front(), changes, std::nullopt, error);
    }
    if (starts.empty()) {
        return fromRule(*footer, id, error);
    }
    // The rule's changes of the year of the last transition and the next go
    // in as transitions of their own, after which ICU follows the rule.
    const std::int32_t lastYear = yearOf(starts.back());
    std::optional<AnnualPair> finals = annualRules(*footer, lastYear + 2, error);
    // The same rules from the year before the last transition on, for the
    // changes that go in as transitions (a rule has no changes before its
    // first year).
    const std::optional<AnnualPair> early = annualRules(*footer, lastYear - 1, error);
    if (finals && !finals->dst) {
        return nullptr;
    }
    if (finals && early) {
        std::vector<Change> more;
        const icu::AnnualTimeZoneRule& dst = *early->dst;
        const icu::AnnualTimeZoneRule& standard = *early->standard;
        auto localOf = [](const icu::AnnualTimeZoneRule& rule) {
            icu::UnicodeString name;
            std::string text;
            rule.getName(name).toUTF8String(text);
            return Local{text, rule.getRawOffset(), rule.getDSTSavings()};
        };
        const Local dstLocal = localOf(dst);
        const Local standardLocal = localOf(standard);
        for (std::int32_t year = lastYear - 1; year <= lastYear + 1; ++year) {
            UDate at = 0;
            if (dst.getStartInYear(year, standard.getRawOffset(), 0, at)) {
                more.push_back(
                    Change{static_cast<std::int64_t>(std::floor(at / kMillis)), dstLocal});
            }
            if (standard.getStartInYear(year, dst.getRawOffset(), dst.getDSTSavings(), at)) {
                more.push_back(
                    Change{static_cast<std::int64_t>(std::floor(at / kMillis)), standardLocal});
            }
        }
        std::sort(more.begin(), more.end(),
                  [](const Change& a, const Change& b) { return a.at < b.at; });
        for (const Change& change : more) {
            if (change.at > changes.back().at) {
                changes.push_back(change);
            }
        }
    }
    return build(id, locals.front(), changes, std::move(finals), error);
}

std::unique_ptr<icu::TimeZone> SystemTimeZone::fromRule(const PosixZoneRule& rule,
                                                        std::string_view id, std::string& error) {
    std::optional<AnnualPair> finals = annualRules(rule, 1, error);
    if (finals && !finals->dst) {
        return nullptr;
    }
    const Local standard{rule.standardName, rule.standardOffset * 1000, 0};
    return build(id, standard, {}, std::move(finals), error);
}

std::unique_ptr<icu::TimeZone> SystemTimeZone::forId(std::string_view id) {
    if (!isZoneName(id)) {
        return fallback(id, "not a zone name");
    }
    // The database's "posix/" copy of itself holds the same zones.
    const std::string_view name = id.rfind("posix/", 0) == 0 ? id.substr(6) : id;
    return fromPath(databaseFolder() / id, name);
}

std::unique_ptr<icu::TimeZone> SystemTimeZone::forHost() {
    const char* variable = std::getenv("TZ");
    if (variable == nullptr) {
        const std::filesystem::path localtime = "/etc/localtime";
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::canonical(localtime, ec);
        std::optional<std::string> name = ec ? std::nullopt : nameOfPath(target);
        if (!name) {
            icu::UnicodeString detected;
            std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone())->getID(detected);
            name.emplace();
            detected.toUTF8String(*name);
        }
        return fromPath(localtime, *name);
    }
    // As the C library: an empty TZ is UTC, a leading colon is dropped.
    std::string_view text = variable;
    if (text.empty()) {
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("Etc/UTC"));
    }
    if (text.front() == ':') {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '/') {
        const std::filesystem::path path(text);
        return fromPath(path, nameOfPath(path).value_or(std::string(text)));
    }
    std::error_code ec;
    if (isZoneName(text) && std::filesystem::is_regular_file(databaseFolder() / text, ec)) {
        return forId(text);
    }
    if (const std::optional<PosixZoneRule> rule = PosixZoneRule::parse(text)) {
        std::string error;
        if (std::unique_ptr<icu::TimeZone> zone = fromRule(*rule, text, error)) {
            return zone;
        }
        return fallback(text, error);
    }
    return fallback(text, "no such zone in " + databaseFolder().string());
}

void SystemTimeZone::applyToProcess() {
    icu::TimeZone::adoptDefault(forHost().release());
}

}  // namespace tollmeter
