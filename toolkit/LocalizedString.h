#pragma once

#include <QString>

namespace tollmeter::ui {

// The localised form of an English text shown to the owner, looked up in the
// application's catalogue with the English text as the key; a text without
// an entry comes back unchanged.
QString tr_(const char* englishText);
QString tr_(const QString& englishText);
// The same in a message context (see Localization::localizedString).
QString tr_(const char* context, const char* englishText);

}  // namespace tollmeter::ui
