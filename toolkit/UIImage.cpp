/*
 * Finds bitmaps by name, remembers them, and reports and draws them in points. A lookup tries the
 * cache, then each folder in turn through loadFrom, and the first folder with a readable file
 * wins. The cache and the folder list are shared by the whole process.
 */
#include "toolkit/UIImage.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <map>

#include "platform/DevicePaths.h"
#include "platform/DeviceRoot.h"

namespace tollmeter::ui {

namespace {

QStringList& searchPaths() {
    static QStringList paths;
    return paths;
}

std::map<QString, std::shared_ptr<UIImage>>& cache() {
    static std::map<QString, std::shared_ptr<UIImage>> images;
    return images;
}

std::shared_ptr<UIImage> loadFrom(const QString& folder, const QString& name) {
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    const QString doubled = QDir(folder).filePath(base + QStringLiteral("@2x.") + suffix);
    const QString plain = QDir(folder).filePath(base + QStringLiteral(".") + suffix);
    QImage image;
    if (image.load(doubled)) {
        return std::make_shared<UIImage>(image, 2.0);
    }
    if (image.load(plain)) {
        return std::make_shared<UIImage>(image, 1.0);
    }
    return nullptr;
}

}  // namespace

UIImage::UIImage(QImage image, double scale) : m_image(std::move(image)), m_scale(scale) {}

std::shared_ptr<UIImage> UIImage::imageNamed(const QString& name) {
    auto cached = cache().find(name);
    if (cached != cache().end()) {
        return cached->second;
    }
    QStringList folders = searchPaths();
    folders << QString::fromStdString(
        DeviceRoot::resolve(std::string(DevicePaths::kBundle)).string());
    folders << QStringLiteral(":/") << QStringLiteral(":/images");
    for (const QString& folder : folders) {
        if (auto image = loadFrom(folder, name)) {
            // Keyed by the name as given, so "icon" and "icon.png" are separate entries. Misses
            // are not stored, so a folder added later can still supply the image.
            cache()[name] = image;
            return image;
        }
    }
    return nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const QString& path) {
    QImage image;
    if (!image.load(path)) {
        return nullptr;
    }
    return std::make_shared<UIImage>(image, path.contains(QStringLiteral("@2x.")) ? 2.0 : 1.0);
}

void UIImage::addSearchPath(const QString& folder) {
    if (!searchPaths().contains(folder)) {
        searchPaths() << folder;
    }
}

// Images still held elsewhere stay alive; only the cache's own references go.
void UIImage::clearCache() {
    cache().clear();
}

CGSize UIImage::size() const {
    // Pixels to points: 80 pixels at scale 2 are 40 points.
    return {m_image.width() / m_scale, m_image.height() / m_scale};
}

void UIImage::drawInRect(QPainter& painter, const CGRect& rect) const {
    painter.drawImage(QRectF(rect.x, rect.y, rect.width, rect.height), m_image);
}

}  // namespace tollmeter::ui
