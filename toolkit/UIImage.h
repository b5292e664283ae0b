#pragma once

#include <memory>

#include <QImage>
#include <QString>
#include <QStringList>

#include "toolkit/CGRect.h"

class QPainter;

namespace tollmeter::ui {

// A bitmap with its size in points. Images named by the program are looked
// up in the registered folders, then in the installed application bundle of
// the device, then in the Qt resources (":/"); a name@2x file is taken as a
// double-density image.
class UIImage {
public:
    explicit UIImage(QImage image, double scale = 1.0);

    // Null when no such image exists. Loaded images are kept for the process.
    static std::shared_ptr<UIImage> imageNamed(const QString& name);
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const QString& path);
    static void addSearchPath(const QString& folder);
    static void clearCache();

    CGSize size() const;
    double scale() const { return m_scale; }
    const QImage& image() const { return m_image; }
    void drawInRect(QPainter& painter, const CGRect& rect) const;

private:
    QImage m_image;
    double m_scale;
};

}  // namespace tollmeter::ui
