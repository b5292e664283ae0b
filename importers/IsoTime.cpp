#include "importers/IsoTime.h"

#include <chrono>

namespace tollmeter::importers {

namespace {

// `count` digits at `pos` as a number, or -1.
int digits(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::int64_t IsoTime::floorSeconds(std::int64_t micros) {
    std::int64_t seconds = micros / kMicrosPerSecond;
    if (micros % kMicrosPerSecond < 0) {
        --seconds;
    }
    return seconds;
}

std::optional<std::int64_t> IsoTime::parseMicroseconds(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS is 19 characters.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    std::size_t pos = 19;
    std::int64_t fraction = 0;
    if (text[pos] == '.' || text[pos] == ',') {
        ++pos;
        std::size_t count = 0;
        std::int64_t scale = 100000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (count < 6) {
                fraction += (text[pos] - '0') * scale;
                scale /= 10;
            }
            ++count;
            ++pos;
        }
        if (count == 0 || count > 9) {
            return std::nullopt;
        }
    }
    int offsetMinutes = 0;
    const std::string_view zone = text.substr(pos);
    if (zone == "Z" || zone == "z") {
        offsetMinutes = 0;
    } else if (!zone.empty() && (zone[0] == '+' || zone[0] == '-')) {
        const int hours = digits(zone, 1, 2);
        int minutes = 0;
        if (zone.size() == 6 && zone[3] == ':') {
            minutes = digits(zone, 4, 2);
        } else if (zone.size() == 5) {
            minutes = digits(zone, 3, 2);
        } else if (zone.size() != 3) {
            return std::nullopt;
        }
        if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) {
            return std::nullopt;
        }
        offsetMinutes = (hours * 60 + minutes) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
    const std::int64_t seconds =
        days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    return seconds * kMicrosPerSecond + fraction;
}

}  // namespace tollmeter::importers
