#pragma once

#include <QString>
#include <QStringList>

namespace tollmeter::ui {

// Texts made from a format, as the phone's stringWithFormat: makes them.
class NSString {
public:
    // Fills the format's %d and %@ in order from `args` (already written as
    // texts); "%%" is one "%". A placeholder without an argument stays empty,
    // any other "%" stays as it is. Formats come from the catalogue, so a
    // translation may reorder nothing but the words around the placeholders.
    static QString stringWithFormat(const QString& format, const QStringList& args);
};

}  // namespace tollmeter::ui
