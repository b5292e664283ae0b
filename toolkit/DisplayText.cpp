/*
 * Turns lengths of time, people and store failures into texts for the screens. The three length
 * methods share DurationText::split and choose their wording by which parts are above zero. Fixed
 * words go through tr_, except in the chart form. No translated text is kept between calls, so the
 * catalogue is asked anew each time.
 */
#include "toolkit/DisplayText.h"

#include <string>

#include "engine/DurationText.h"
#include "engine/Person.h"
#include "platform/SqliteFailure.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/NSString.h"

namespace tollmeter {

using ui::tr_;

QString DisplayText::durationText(std::int64_t seconds) {
    const DurationText::Parts parts = DurationText::split(seconds);
    if (parts.seconds > 0) {
        // Each arg() fills the lowest-numbered marker left, so the calls must stay in marker
        // order. Minutes are shown even at zero: 0 and 5 give "0 mins 5 secs" in English, where
        // shortDurationText gives "5s".
        return QStringLiteral("%1 %2 %3 %4")
            .arg(parts.minutes)
            .arg(tr_("mins"))
            .arg(parts.seconds)
            .arg(tr_("secs"));
    }
    return QStringLiteral("%1 %2").arg(parts.minutes).arg(tr_("mins"));
}

QString DisplayText::shortDurationText(std::int64_t seconds) {
    const DurationText::Parts parts = DurationText::split(seconds);
    if (parts.seconds > 0 && parts.minutes > 0) {
        // stringWithFormat takes finished texts, so the numbers are written out before they are
        // passed.
        return ui::NSString::stringWithFormat(
            tr_("%dm %ds"), {QString::number(parts.minutes), QString::number(parts.seconds)});
    }
    if (parts.seconds > 0) {
        return ui::NSString::stringWithFormat(tr_("%ds"), {QString::number(parts.seconds)});
    }
    return ui::NSString::stringWithFormat(tr_("%dm"), {QString::number(parts.minutes)});
}

QString DisplayText::chartDurationText(std::int64_t seconds) {
    const DurationText::Parts parts = DurationText::split(seconds);
    if (parts.seconds > 0 && parts.minutes > 0) {
        return QStringLiteral("%1m %2s").arg(parts.minutes).arg(parts.seconds);
    }
    if (parts.seconds > 0) {
        return QStringLiteral("%1s").arg(parts.seconds);
    }
    return QStringLiteral("%1m").arg(parts.minutes);
}

QString DisplayText::displayName(const Person& person) {
    static const std::string kUnknown = "UNKNOWN";
    // Both must match: a person with a record who is really named UNKNOWN keeps the name
    // untranslated.
    if (person.recordID() == Person::kNoRecord && person.name() == kUnknown) {
        return tr_("UNKNOWN");
    }
    return QString::fromStdString(person.name());
}

QString DisplayText::readFailureText(const SqliteFailure& failure) {
    QString reason;
    // The low byte of an extended SQLite code is its primary code: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff = 10, which is SQLITE_IOERR.
    switch (failure.code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            reason = tr_("The call store is locked by another program. Try again in a moment.");
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            reason = tr_("The call store is damaged: its calls cannot be read.");
            break;
        case SQLITE_IOERR:
            reason = tr_("The calls cannot be read from the disk.");
            break;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            reason = tr_("The call store cannot be opened.");
            break;
        case SQLITE_NOMEM:
            reason = tr_("There is not enough memory to read the calls.");
            break;
        default:
            reason = ui::NSString::stringWithFormat(tr_("The calls cannot be read (%@)."),
                                                    {QString::fromStdString(failure.message)});
            break;
    }
    return reason + QStringLiteral("\n\n") + tr_("The figures shown are those of the last count.");
}

}  // namespace tollmeter
