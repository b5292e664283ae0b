/*
 * Turns a family and a point size into a QFont. An empty family stands for the system font and is
 * resolved by systemFamily only when a QFont is built. The family list and the system choice are
 * worked out once, on first use, then kept.
 */
#include "toolkit/UIFont.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tollmeter::ui {

namespace {

// A font installed after the first call is not found.
bool hasFamily(const QString& family) {
    static const QStringList families = QFontDatabase::families();
    return families.contains(family, Qt::CaseInsensitive);
}

}  // namespace

QString UIFont::systemFamily() {
    static const QString family = [] {
        // Faces close to the phone's own, in order of likeness; the condensed
        // fallback keeps text widths near the phone's.
        const QStringList preferred = {"Helvetica Neue", "Helvetica", "Liberation Sans",
                                       "Nimbus Sans",    "Arial",     "DejaVu Sans Condensed",
                                       "DejaVu Sans"};
        for (const QString& candidate : preferred) {
            if (hasFamily(candidate)) {
                return candidate;
            }
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

UIFont UIFont::fontWithName(const QString& family, double size) {
    return UIFont(hasFamily(family) ? family : QString(), size, false);
}

QFont UIFont::qfont() const {
    QFont font(m_family.isEmpty() ? systemFamily() : m_family);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(m_size))));
    font.setBold(m_bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont UIFont::qfontForPixels(double scale) const {
    QFont font = qfont();
    // Scales the exact size, not the one qfont rounded: 16.5 points at scale 2 gives 33 pixels,
    // not 34. Qt refuses pixel sizes below 1, hence the floor.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(m_size * scale))));
    return font;
}

}  // namespace tollmeter::ui
