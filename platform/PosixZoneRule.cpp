#include "platform/PosixZoneRule.h"

namespace tollmeter {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_at == m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }
    bool accept(char c) {
        if (peek() != c) {
            return false;
        }
        ++m_at;
        return true;
    }

    // A name: three or more letters, or <...> of letters, digits, + and −.
    std::optional<std::string> name() {
        std::string out;
        if (accept('<')) {
            while (!atEnd() && peek() != '>') {
                const char c = m_text[m_at++];
                if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-') {
                    return std::nullopt;
                }
                out += c;
            }
            if (!accept('>')) {
                return std::nullopt;
            }
        } else {
            while (isAlpha(peek())) {
                out += m_text[m_at++];
            }
        }
        if (out.size() < 3) {
            return std::nullopt;
        }
        return out;
    }

    // An unsigned number of at most `digits` digits.
    std::optional<std::int32_t> number(int digits) {
        std::int32_t value = 0;
        int count = 0;
        while (isDigit(peek()) && count < digits) {
            value = value * 10 + (m_text[m_at++] - '0');
            ++count;
        }
        if (count == 0 || isDigit(peek())) {
            return std::nullopt;
        }
        return value;
    }

    // [+|−]hh[:mm[:ss]] in seconds, hours up to `maxHours`.
    std::optional<std::int32_t> duration(std::int32_t maxHours) {
        std::int32_t sign = 1;
        if (accept('-')) {
            sign = -1;
        } else {
            accept('+');
        }
        const std::optional<std::int32_t> hours = number(3);
        if (!hours || *hours > maxHours) {
            return std::nullopt;
        }
        std::int32_t seconds = *hours * 3600;
        for (const std::int32_t unit : {60, 1}) {
            if (!accept(':')) {
                break;
            }
            const std::optional<std::int32_t> part = number(2);
            if (!part || *part > 59) {
                return std::nullopt;
            }
            seconds += *part * unit;
        }
        return sign * seconds;
    }

    std::optional<PosixZoneRule::Day> day() {
        using Kind = PosixZoneRule::Day::Kind;
        PosixZoneRule::Day day;
        if (accept('M')) {
            const std::optional<std::int32_t> month = number(2);
            std::optional<std::int32_t> week;
            std::optional<std::int32_t> weekday;
            if (month && accept('.')) {
                week = number(1);
            }
            if (week && accept('.')) {
                weekday = number(1);
            }
            if (!weekday || *month < 1 || *month > 12 || *week < 1 || *week > 5 || *weekday > 6) {
                return std::nullopt;
            }
            day.month = *month;
            day.week = *week;
            day.weekday = *weekday;
        } else {
            day.kind = accept('J') ? Kind::JulianNoLeap : Kind::ZeroBased;
            const std::optional<std::int32_t> number = this->number(3);
            const std::int32_t first = day.kind == Kind::JulianNoLeap ? 1 : 0;
            if (!number || *number < first || *number > 365) {
                return std::nullopt;
            }
            day.number = *number;
        }
        if (accept('/')) {
            const std::optional<std::int32_t> time = duration(167);
            if (!time) {
                return std::nullopt;
            }
            day.time = *time;
        }
        return day;
    }

private:
    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace

std::optional<PosixZoneRule> PosixZoneRule::parse(std::string_view text) {
    Cursor cursor(text);
    PosixZoneRule rule;
    std::optional<std::string> name = cursor.name();
    std::optional<std::int32_t> offset = name ? cursor.duration(24) : std::nullopt;
    if (!offset) {
        return std::nullopt;
    }
    rule.standardName = std::move(*name);
    rule.standardOffset = -*offset;
    if (cursor.atEnd()) {
        return rule;
    }
    name = cursor.name();
    if (!name) {
        return std::nullopt;
    }
    rule.hasDst = true;
    rule.dstName = std::move(*name);
    rule.dstOffset = rule.standardOffset + 3600;
    if (!cursor.atEnd() && cursor.peek() != ',') {
        offset = cursor.duration(24);
        if (!offset) {
            return std::nullopt;
        }
        rule.dstOffset = -*offset;
    }
    if (cursor.atEnd()) {
        // No rule: the C library's default, the United States' since 2007.
        rule.dstStart = Day{Day::Kind::MonthWeekDay, 3, 2, 0, 0, 2 * 3600};
        rule.dstEnd = Day{Day::Kind::MonthWeekDay, 11, 1, 0, 0, 2 * 3600};
        return rule;
    }
    std::optional<Day> start = cursor.accept(',') ? cursor.day() : std::nullopt;
    std::optional<Day> end = start && cursor.accept(',') ? cursor.day() : std::nullopt;
    if (!end || !cursor.atEnd()) {
        return std::nullopt;
    }
    rule.dstStart = *start;
    rule.dstEnd = *end;
    return rule;
}

}  // namespace tollmeter
