/*
 * Copies a format in one pass while filling placeholders; inserted arguments are not scanned
 * again, so a "%d" inside one stays.
 */
#include "toolkit/NSString.h"

namespace tollmeter::ui {

QString NSString::stringWithFormat(const QString& format, const QStringList& args) {
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A "%" at the very end has no kind to look at and is copied.
        if (c != QLatin1Char('%') || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const QChar kind = format[i + 1];
        if (kind == QLatin1Char('%')) {
            out += c;
            ++i;
        } else if (kind == QLatin1Char('d') || kind == QLatin1Char('@')) {
            if (next < args.size()) {
                out += args[next];
            }
            ++next;
            ++i;
        } else {
            // Only the "%" is copied; the next round handles the character after it.
            out += c;
        }
    }
    return out;
}

}  // namespace tollmeter::ui
