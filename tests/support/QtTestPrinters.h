#pragma once

// Included into every screen test (see cmake/Testing.cmake), so that a
// failing comparison of texts prints the texts, not their UTF-16 code units.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString()
         << ']';
}
