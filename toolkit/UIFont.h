#pragma once

#include <QFont>
#include <QString>

#include <utility>

namespace tollmeter::ui {

// A font by family and size in points (one point is one pixel at scale 1,
// as on the phone). The system font is the platform's closest match to the
// phone's sans-serif face.
class UIFont {
public:
    UIFont() = default;

    static UIFont systemFontOfSize(double size) { return UIFont(QString(), size, false); }
    static UIFont boldSystemFontOfSize(double size) { return UIFont(QString(), size, true); }
    // A named family when this machine has it, else the system font.
    static UIFont fontWithName(const QString& family, double size);

    const QString& familyName() const { return m_family; }
    double pointSize() const { return m_size; }
    bool isBold() const { return m_bold; }
    UIFont fontWithSize(double size) const { return UIFont(m_family, size, m_bold); }

    // The font for painting in point coordinates (pixel size = point size).
    QFont qfont() const;
    // The font for a widget that is not painted in points (embedded editors).
    QFont qfontForPixels(double scale) const;

    static QString systemFamily();

    friend bool operator==(const UIFont&, const UIFont&) = default;

private:
    UIFont(QString family, double size, bool bold)
        : m_family(std::move(family)), m_size(size), m_bold(bold) {}

    QString m_family;  // empty: the system font
    double m_size = 17;
    bool m_bold = false;
};

}  // namespace tollmeter::ui
