/*
 * Streams an XML call log through expat and turns its call elements into calls for a sink. read
 * wraps the source in the surrogate decoder and gives it to a Parse, whose run feeds chunks to
 * expat; expat calls back into the same object, where start tells the root from the calls and call
 * checks one element's attributes. A bad call is reported to the sink and parsing goes on, while a
 * fault of the file as a whole stops the parser and becomes the outcome's error. The handlers and
 * run share the stop reason, the sink flag and two byte positions.
 */
#include "importers/AndroidXmlReader.h"

#include <expat.h>

#include <cerrno>
#include <cstring>

#include "importers/CallFieldCheck.h"
#include "importers/SurrogateReferenceSource.h"

namespace tollmeter::importers {

namespace {

// Points into expat's own strings, which last only while the start handler runs. A null pointer
// means the attribute is missing, which differs from an empty one.
struct Attributes {
    const char* number = nullptr;
    const char* duration = nullptr;
    const char* date = nullptr;
    const char* type = nullptr;
    const char* presentation = nullptr;
};

// One parse of one file. Expat holds this object's address as its user data, so the object must
// not be copied or moved; the static handlers only cast that pointer back.
class Parse {
public:
    // The null encoding lets expat take it from the byte order mark or the XML declaration, with
    // UTF-8 as the default.
    Parse(CallSink& sink) : m_sink(sink), m_parser(XML_ParserCreate(nullptr)) {
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &Parse::onStart, &Parse::onEnd);
        XML_SetCharacterDataHandler(m_parser, &Parse::onText);
        XML_SetCommentHandler(m_parser, &Parse::onComment);
        XML_SetProcessingInstructionHandler(m_parser, &Parse::onInstruction);
        XML_SetStartDoctypeDeclHandler(m_parser, &Parse::onDoctype);
    }
    ~Parse() { XML_ParserFree(m_parser); }
    Parse(const Parse&) = delete;
    Parse& operator=(const Parse&) = delete;

    AndroidXmlReader::Outcome run(ByteSource& source);

private:
    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Parse*>(data)->start(name, attributes);
    }
    // Expat also calls this for a self-closing element, so the depth comes back to the parent's
    // level after every element.
    static void onEnd(void* data, const XML_Char*) {
        auto* self = static_cast<Parse*>(data);
        --self->m_depth;
        self->progress();
    }
    static void onText(void* data, const XML_Char*, int) { static_cast<Parse*>(data)->progress(); }
    static void onComment(void* data, const XML_Char*) { static_cast<Parse*>(data)->progress(); }
    static void onInstruction(void* data, const XML_Char*, const XML_Char*) {
        static_cast<Parse*>(data)->progress();
    }
    // Expat calls this before it reads the declarations inside the document type, so stopping here
    // means that no entity declared there is expanded.
    static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Parse*>(data)->stop(
            "line " +
            std::to_string(XML_GetCurrentLineNumber(static_cast<Parse*>(data)->m_parser)) +
            ": a document type declaration, which a call log does not have");
    }

    // Notes where the current event begins. run compares this with the bytes fed to see how much
    // input has gone by without a new event.
    void progress() { m_lastEvent = XML_GetCurrentByteIndex(m_parser); }
    void stop(std::string error);
    void start(const XML_Char* name, const XML_Char** attributes);
    void call(const XML_Char** attributes);
    std::string parseError() const;

    CallSink& m_sink;
    XML_Parser m_parser;
    AndroidXmlReader::Outcome m_outcome;
    // Empty unless a handler refused the file; run prefers it to expat's own message, which would
    // only say that parsing was aborted.
    std::string m_stopReason;
    int m_depth = 0;
    bool m_sawRoot = false;
    XML_Index m_lastEvent = 0;
    XML_Index m_fed = 0;
    bool m_sinkFailed = false;
};

// The first reason wins. XML_FALSE makes the stop final, and expat may still deliver an event or
// two before XML_ParseBuffer returns its error.
void Parse::stop(std::string error) {
    if (m_stopReason.empty()) {
        m_stopReason = std::move(error);
    }
    XML_StopParser(m_parser, XML_FALSE);
}

// Depth 1 is the root and depth 2 its direct children; a call element nested deeper is passed
// over, as are other elements.
void Parse::start(const XML_Char* name, const XML_Char** attributes) {
    progress();
    ++m_depth;
    if (m_depth == 1) {
        if (std::strcmp(name, "calls") != 0) {
            stop("the root element is " + CallFieldCheck::shown(name) +
                 ", not 'calls': not a call log of SMS Backup & Restore");
            return;
        }
        m_sawRoot = true;
        for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
            // The declared count is only recorded, not compared here, and a root without it is
            // accepted.
            if (std::strcmp(a[0], "count") == 0) {
                m_outcome.declaredCount = CallFieldCheck::decimal(a[1]);
            }
        }
        return;
    }
    if (m_depth == 2 && std::strcmp(name, "call") == 0) {
        ++m_outcome.callElements;
        call(attributes);
    }
}

// Checks type, date, duration and number in that order and reports only the first problem, so one
// element leads to at most one report to the sink.
void Parse::call(const XML_Char** attributes) {
    Attributes found;
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
        const char* key = a[0];
        if (std::strcmp(key, "number") == 0) {
            found.number = a[1];
        } else if (std::strcmp(key, "duration") == 0) {
            found.duration = a[1];
        } else if (std::strcmp(key, "date") == 0) {
            found.date = a[1];
        } else if (std::strcmp(key, "type") == 0) {
            found.type = a[1];
        } else if (std::strcmp(key, "presentation") == 0) {
            found.presentation = a[1];
        }
    }
    std::string place = "line " + std::to_string(XML_GetCurrentLineNumber(m_parser));
    // Moves the place out, so it can run only once per element; each use therefore returns at
    // once.
    auto unreadable = [&](std::string reason) {
        m_sink.unreadable(std::move(place), std::move(reason));
    };
    if (found.type == nullptr) {
        return unreadable("a call without a type");
    }
    const std::optional<std::int64_t> type = CallFieldCheck::decimal(found.type);
    if (!type) {
        return unreadable("type " + CallFieldCheck::shown(found.type) + " is not a number");
    }
    const std::optional<AndroidXmlReader::Direction> direction =
        AndroidXmlReader::directionOf(*type);
    if (!direction) {
        return unreadable("unknown call type " + std::to_string(*type));
    }
    if (found.date == nullptr) {
        return unreadable("a call without a date");
    }
    const std::optional<std::int64_t> millis = CallFieldCheck::decimal(found.date);
    if (!millis) {
        return unreadable("date " + CallFieldCheck::shown(found.date) +
                          " is not a number of milliseconds");
    }
    ImportedCall imported;
    // Division truncates toward zero, so a negative remainder takes one more second off to round
    // down: 1999 gives 1, and -1500 gives -1 - 1 = -2.
    imported.start = *millis / 1000 - (*millis % 1000 < 0 ? 1 : 0);
    std::string reason;
    if (!CallFieldCheck::start(imported.start, reason)) {
        return unreadable(reason);
    }
    // For a type that keeps no length, the duration attribute is not looked at, so a missing or
    // malformed one does not make the call unreadable.
    if (direction->keepsLength) {
        if (found.duration == nullptr) {
            return unreadable("a call without a duration");
        }
        const std::optional<std::int64_t> duration = CallFieldCheck::decimal(found.duration);
        if (!duration) {
            return unreadable("duration " + CallFieldCheck::shown(found.duration) +
                              " is not a number of seconds");
        }
        if (!CallFieldCheck::duration(*duration, reason)) {
            return unreadable(reason);
        }
        imported.duration = *duration;
    }
    if (found.number == nullptr) {
        return unreadable("a call without a number");
    }
    std::optional<std::string> address = CallFieldCheck::address(found.number, reason);
    if (!address) {
        return unreadable(reason);
    }
    // A missing presentation counts as allowed. The number must still be present and pass the
    // address check, even when it is cleared afterwards.
    const bool hidden =
        found.presentation != nullptr && CallFieldCheck::trimmed(found.presentation) != "1";
    if (hidden || *address == "-1" || *address == "-2" || *address == "-3") {
        address->clear();
    }
    // Tested last, so a blocked call with a bad date or number is reported as unreadable, not as
    // left out.
    if (!direction->isCall) {
        m_sink.leftOut(direction->leftOutKind);
        return;
    }
    imported.address = std::move(*address);
    imported.outgoing = direction->outgoing;
    // A sink that refuses a call ends the whole parse; the flag lets run tell this from a fault in
    // the file.
    if (!m_sink.take(imported)) {
        m_sinkFailed = true;
        XML_StopParser(m_parser, XML_FALSE);
    }
}

// Turns expat's error code into one line for the user. The codes for input that ends too early are
// split by m_fed: nothing fed means an empty file, otherwise the file is cut off.
std::string Parse::parseError() const {
    const XML_Error code = XML_GetErrorCode(m_parser);
    const std::string where = "line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) +
                              ", column " + std::to_string(XML_GetCurrentColumnNumber(m_parser));
    switch (code) {
        case XML_ERROR_NO_ELEMENTS:
        case XML_ERROR_UNCLOSED_TOKEN:
        case XML_ERROR_PARTIAL_CHAR:
            if (!m_sawRoot && m_fed == 0) {
                return "the file is empty: no call log";
            }
            return "the file ends at " + where + " before the call log does: it is cut off";
        case XML_ERROR_UNKNOWN_ENCODING:
        case XML_ERROR_INCORRECT_ENCODING:
            return where +
                   ": the file's encoding is none of UTF-8, UTF-16, ISO-8859-1 and US-ASCII "
                   "(save it as UTF-8)";
        default:
            break;
    }
    std::string message = where + ": not well-formed XML (" + XML_ErrorString(code) + ")";
    // A byte that is not UTF-8 is the most common cause: say so.
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(m_parser, &offset, &size);
    // The context is expat's input buffer and offset the place of the error in it. A set high bit
    // there means a byte outside ASCII, which UTF-8 allows only in valid sequences.
    if (code == XML_ERROR_INVALID_TOKEN && context != nullptr && offset < size &&
        (static_cast<unsigned char>(context[offset]) & 0x80) != 0) {
        message += "; the text is not UTF-8: save the file as UTF-8";
    }
    return message;
}

// Reads straight into expat's buffer, one chunk per round. The read of 0 bytes is also passed on,
// as the final piece, because only then does expat report elements left open.
AndroidXmlReader::Outcome Parse::run(ByteSource& source) {
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, static_cast<int>(AndroidXmlReader::kChunkBytes));
        if (buffer == nullptr) {
            m_outcome.error = "out of memory reading the file";
            return m_outcome;
        }
        const ssize_t n =
            source.read(std::span<char>(static_cast<char*>(buffer), AndroidXmlReader::kChunkBytes));
        if (n < 0) {
            // Relies on the source leaving errno set when it returns a negative count.
            m_outcome.error = std::string("cannot read the file (") + std::strerror(errno) + ")";
            return m_outcome;
        }
        m_fed += n;
        if (XML_ParseBuffer(m_parser, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
            // Both a failing sink and a refusing handler make expat return an error, so its own
            // code is consulted only when neither applies.
            if (m_sinkFailed) {
                m_outcome.error = "the calls cannot be written";
            } else if (!m_stopReason.empty()) {
                m_outcome.error = m_stopReason;
            } else {
                m_outcome.error = parseError();
            }
            return m_outcome;
        }
        // Expat keeps an unfinished token in memory until its end arrives. Checking after each
        // chunk bounds that growth to the limit plus about one chunk.
        if (m_fed - m_lastEvent > static_cast<XML_Index>(AndroidXmlReader::kLongestMarkup)) {
            m_outcome.error = "line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) +
                              ": one piece of markup longer than 1 MiB, which no call log has";
            return m_outcome;
        }
        if (n == 0) {
            break;
        }
    }
    m_outcome.ok = true;
    return m_outcome;
}

}  // namespace

// The fields are isCall, outgoing, keepsLength and leftOutKind. The kind is a string literal, so
// the pointer stays valid for the sink.
std::optional<AndroidXmlReader::Direction> AndroidXmlReader::directionOf(std::int64_t type) {
    switch (type) {
        case 1:
            return Direction{true, false, true, nullptr};
        case 2:
            return Direction{true, true, true, nullptr};
        case 3:
        case 4:
        case 5:
            return Direction{true, false, false, nullptr};
        case 6:
            return Direction{false, false, false, "blocked call"};
        case 7:
            return Direction{true, false, true, nullptr};
        default:
            return std::nullopt;
    }
}

AndroidXmlReader::Outcome AndroidXmlReader::read(ByteSource& source, CallSink& sink) {
    Parse parse(sink);
    SurrogateReferenceSource decoded(source);
    return parse.run(decoded);
}

}  // namespace tollmeter::importers
