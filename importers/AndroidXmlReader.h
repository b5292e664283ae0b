#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "importers/ByteSource.h"
#include "importers/CallSink.h"

namespace tollmeter::importers {

// The call log that Android's "SMS Backup & Restore" exports:
//   <calls count="N"><call number="..." duration="S" date="MS" type="T"
//   presentation="P" contact_name="..." .../>...</calls>
// read with expat as a stream: the file passes through a buffer of
// kChunkBytes, whatever its size, and no piece of markup may grow beyond
// kLongestMarkup (an attribute of 100 MB is refused, not held).
//
// `date` is milliseconds since 1970 (rounded down to the second); `duration`
// whole seconds. `type` decides the direction (directionOf). A `number` of
// "-1", "-2" or "-3" (Android's unknown, private and payphone callers), an
// empty one, or a `presentation` other than 1 (allowed) is a withheld
// number. Other attributes and other elements are ignored; a document type
// declaration is refused. The halves of a character outside the Basic
// Multilingual Plane written as two references ("&#55357;&#56832;", as the
// backup app writes an emoji) are read as that character
// (SurrogateReferenceSource).
class AndroidXmlReader {
public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    static constexpr std::size_t kLongestMarkup = 1024 * 1024;

    // How a `type` counts.
    struct Direction {
        bool isCall = false;  // false: left out, as `leftOutKind`
        bool outgoing = false;
        bool keepsLength = false;  // false: length 0 (not answered)
        const char* leftOutKind = nullptr;
    };
    // 1 incoming, 2 outgoing, 3 missed, 4 voicemail and 5 rejected (the
    // last three incoming with length 0), 6 blocked (left out: it never
    // reached the owner), 7 answered on another device (incoming with its
    // length, used on the owner's line). nullopt for any other value.
    static std::optional<Direction> directionOf(std::int64_t type);

    struct Outcome {
        bool ok = false;
        std::string error;  // one line, when !ok
        std::size_t callElements = 0;
        std::optional<std::int64_t> declaredCount;  // the root's count attribute
    };

    // Reads every <call> of `source` into `sink`. Fails (ok false) when the
    // file as a whole is no call log: not well-formed XML, cut off, another
    // root element, an encoding expat does not know, markup too long, or a
    // failed read; the sink has then been given part of the calls at most
    // and must not keep them.
    static Outcome read(ByteSource& source, CallSink& sink);
};

}  // namespace tollmeter::importers
