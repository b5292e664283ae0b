// Draws the application's images: the preferences bar button (a gear), the
// two call direction marks (a handset with an arrow into or out of it) and
// the application icon. Each bar image is written at single and double
// density (name.png and name@2x.png).
//
// With --icon-theme it writes the application icon alone, in every size of
// the hicolor icon theme: FOLDER/NxN/apps/tollmeter.png.
//
// Not part of the build. Build and run it by hand when the artwork changes:
//   c++ -std=c++20 -fPIC DrawArtwork.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw_artwork
//   ./draw_artwork ../images
//   ./draw_artwork --icon-theme ../icons/hicolor
// (scripts/icons does both.)
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace {

// Every drawing works in a square of kUnit units; the painter is scaled to the
// pixel size of the image.
using Drawing = std::function<void(QPainter&)>;

QImage render(int pixels, double unit, const Drawing& draw) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / unit, pixels / unit);
    draw(painter);
    painter.end();
    return image;
}

bool write(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "draw_artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    return true;
}

// A gear centred at (cx, cy): a toothed wheel with a round hole.
QPainterPath gearPath(double cx, double cy, double outer, double body, double hole, int teeth) {
    QPainterPath wheel;
    wheel.addEllipse(QPointF(cx, cy), body, body);
    const double toothWidth = 2.0 * std::numbers::pi * body / teeth * 0.5;
    for (int i = 0; i < teeth; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-toothWidth / 2.0, -outer, toothWidth, outer - body * 0.5),
                             toothWidth * 0.2, toothWidth * 0.2);
        QTransform turn;
        turn.translate(cx, cy);
        turn.rotate(360.0 / teeth * i);
        wheel = wheel.united(turn.map(tooth));
    }
    QPainterPath centre;
    centre.addEllipse(QPointF(cx, cy), hole, hole);
    return wheel.subtracted(centre);
}

// The preferences button of the navigation bar: a light gear with a soft dark
// edge below it, so that it stands out on the blue-grey bar.
void drawGears(QPainter& painter) {
    const QPainterPath gear = gearPath(15.0, 15.0, 13.2, 9.6, 4.0, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawPath(gear.translated(0.0, 1.0));
    QLinearGradient face(0.0, 2.0, 0.0, 28.0);
    face.setColorAt(0.0, QColor(0xff, 0xff, 0xff));
    face.setColorAt(1.0, QColor(0xdc, 0xe3, 0xea));
    painter.setBrush(face);
    painter.drawPath(gear);
}

// A telephone handset in a 24-unit square: the handle arcs round the lower
// left corner, the ear piece sits at the top left and the mouth piece at the
// bottom right.
QPainterPath handsetPath() {
    // Drawn upright first (handle across the top, the two pieces hanging
    // down), then turned into the corner.
    QPainterPath handle;
    const double radius = 7.6;
    const QRectF circle(-radius, -radius, 2.0 * radius, 2.0 * radius);
    handle.arcMoveTo(circle, 160.0);
    handle.arcTo(circle, 160.0, -140.0);
    QPainterPathStroker stroker;
    stroker.setWidth(3.8);
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath shape = stroker.createStroke(handle);
    for (const double angle : {160.0, 20.0}) {
        const double rad = angle * std::numbers::pi / 180.0;
        QPainterPath piece;
        piece.addRoundedRect(QRectF(-3.4, -1.9, 6.8, 5.6), 2.0, 2.0);
        QTransform place;
        place.translate(radius * std::cos(rad), -radius * std::sin(rad));
        place.rotate(angle > 90.0 ? -25.0 : 25.0);
        shape = shape.united(place.map(piece));
    }
    QTransform turn;
    turn.translate(10.4, 13.6);
    turn.rotate(225.0);
    return turn.map(shape).simplified();
}

// An arrow along the diagonal of the upper right corner, pointing down-left
// (into the handset) or up-right (out of it).
QPainterPath arrowPath(bool inward) {
    QPainterPath shaft;
    shaft.moveTo(14.0, 10.0);
    shaft.lineTo(20.5, 3.5);
    QPainterPathStroker stroker;
    stroker.setWidth(2.2);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath arrow = stroker.createStroke(shaft);
    QPainterPath head;
    if (inward) {
        head.moveTo(12.6, 11.4);
        head.lineTo(12.6, 4.6);
        head.lineTo(19.4, 11.4);
    } else {
        head.moveTo(21.9, 2.1);
        head.lineTo(21.9, 8.9);
        head.lineTo(15.1, 2.1);
    }
    head.closeSubpath();
    QPainterPathStroker round;
    round.setWidth(1.0);
    round.setJoinStyle(Qt::RoundJoin);
    return arrow.united(head).united(round.createStroke(head)).simplified();
}

void drawDirection(QPainter& painter, bool inward) {
    const QColor colour = inward ? QColor(0x2e, 0x9e, 0x4a) : QColor(0x1f, 0x6f, 0xd1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(handsetPath());
    painter.drawPath(arrowPath(inward));
}

// The application icon, 128 units: a rounded blue-grey square with a light
// meter dial whose needle leans towards the end of the scale, and a handset
// under the dial.
void drawIcon(QPainter& painter) {
    const QRectF tile(4.0, 4.0, 120.0, 120.0);
    QLinearGradient ground(0.0, 4.0, 0.0, 124.0);
    ground.setColorAt(0.0, QColor(0x6a, 0x8c, 0xab));
    ground.setColorAt(1.0, QColor(0x2c, 0x47, 0x60));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(tile, 26.0, 26.0);

    const QPointF centre(64.0, 70.0);
    const double radius = 40.0;
    const QRectF dial(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius);

    // The scale: a light arc from lower left over the top to lower right,
    // its last part warm to show the end of the allowance.
    QPen scale(QColor(0xf4, 0xf7, 0xfa), 9.0, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(scale);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(dial, 210 * 16, -195 * 16);
    scale.setColor(QColor(0xff, 0xa6, 0x3d));
    painter.setPen(scale);
    painter.drawArc(dial, 15 * 16, -45 * 16);

    // Ticks inside the scale.
    QPen tick(QColor(0xf4, 0xf7, 0xfa, 200), 2.4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(tick);
    for (int i = 0; i <= 8; ++i) {
        const double angle = (210.0 - 30.0 * i) * std::numbers::pi / 180.0;
        const double inner = radius - 13.0;
        const double outer = radius - 8.0;
        painter.drawLine(
            QPointF(centre.x() + inner * std::cos(angle), centre.y() - inner * std::sin(angle)),
            QPointF(centre.x() + outer * std::cos(angle), centre.y() - outer * std::sin(angle)));
    }

    // The needle and its hub.
    const double needle = 35.0 * std::numbers::pi / 180.0;
    QPen needlePen(QColor(0xff, 0xff, 0xff), 5.0, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(needlePen);
    painter.drawLine(centre, QPointF(centre.x() + 30.0 * std::cos(needle),
                                     centre.y() - 30.0 * std::sin(needle)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    painter.drawEllipse(centre, 7.0, 7.0);

    // A handset under the dial, the direction marks' shape turned upright.
    painter.save();
    painter.translate(64.0, 104.0);
    painter.scale(1.7, 1.7);
    painter.rotate(135.0);
    painter.translate(-10.4, -13.6);
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    painter.drawPath(handsetPath());
    painter.restore();
}

// The sizes of the hicolor theme's fixed-size folders that desktops look in
// for an application icon (menus 16 to 48, docks and launchers up to 256).
constexpr std::array<int, 8> kIconThemeSizes = {16, 22, 24, 32, 48, 64, 128, 256};

bool writeIconTheme(const QString& folder) {
    bool ok = true;
    for (const int size : kIconThemeSizes) {
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(apps)) {
            std::fprintf(stderr, "draw_artwork: cannot make %s\n", qPrintable(apps));
            return false;
        }
        // The drawing's 128 units scaled to the size: a crisp icon at every
        // size, not a 128-pixel image stretched or shrunk.
        ok = write(render(size, 128.0, drawIcon),
                   QDir(apps).filePath(QStringLiteral("tollmeter.png"))) &&
             ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QStringList arguments = QGuiApplication::arguments();
    arguments.removeFirst();
    const bool iconTheme =
        !arguments.isEmpty() && arguments.front() == QStringLiteral("--icon-theme");
    if (iconTheme) {
        arguments.removeFirst();
    }
    const QString folder = !arguments.isEmpty() ? arguments.front() : QStringLiteral(".");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "draw_artwork: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    if (iconTheme) {
        return writeIconTheme(folder) ? 0 : 1;
    }
    const QDir out(folder);
    const auto incoming = [](QPainter& painter) { drawDirection(painter, true); };
    const auto outgoing = [](QPainter& painter) { drawDirection(painter, false); };
    bool ok = true;
    ok = write(render(30, 30.0, drawGears), out.filePath(QStringLiteral("gears.png"))) && ok;
    ok = write(render(60, 30.0, drawGears), out.filePath(QStringLiteral("gears@2x.png"))) && ok;
    ok = write(render(24, 24.0, incoming), out.filePath(QStringLiteral("incoming.png"))) && ok;
    ok = write(render(48, 24.0, incoming), out.filePath(QStringLiteral("incoming@2x.png"))) && ok;
    ok = write(render(24, 24.0, outgoing), out.filePath(QStringLiteral("outgoing.png"))) && ok;
    ok = write(render(48, 24.0, outgoing), out.filePath(QStringLiteral("outgoing@2x.png"))) && ok;
    ok = write(render(128, 128.0, drawIcon), out.filePath(QStringLiteral("tollmeter.png"))) && ok;
    return ok ? 0 : 1;
}
