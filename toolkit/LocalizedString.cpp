/*
 * Forwards lookups to Localization and converts between QString and UTF-8; a null or empty text
 * gives an empty QString without asking the catalogue.
 */
#include "toolkit/LocalizedString.h"

#include "platform/Localization.h"

namespace tollmeter::ui {

QString tr_(const char* englishText) {
    if (englishText == nullptr || *englishText == '\0') {
        return {};
    }
    return QString::fromStdString(Localization::localizedString(englishText));
}

QString tr_(const char* context, const char* englishText) {
    if (englishText == nullptr || *englishText == '\0') {
        return {};
    }
    return QString::fromStdString(Localization::localizedString(context, englishText));
}

QString tr_(const QString& englishText) {
    // Named so that the bytes outlive the call that reads them through constData().
    const QByteArray key = englishText.toUtf8();
    return tr_(key.constData());
}

}  // namespace tollmeter::ui
