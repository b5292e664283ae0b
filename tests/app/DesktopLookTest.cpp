// The application's look under the desktop's settings: a dark colour scheme
// leaves the phone's look as it is (every colour is the screens' own, so
// every text keeps its contrast), and a screen of twice the pixel density
// draws the same picture with twice the pixels, the @2x images in full.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRectF>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "app/RootViewController.h"
#include "app/TollmeterAppDelegate.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TextContrast.h"
#include "toolkit/UIAccessibility.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIImage.h"
#include "toolkit/UIImageView.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIView.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

// A dark scheme as the desktops' themes hand it to Qt: light text on dark
// windows, bases and buttons.
QPalette darkPalette() {
    QPalette dark;
    const QColor window(0x2a, 0x2e, 0x32);
    const QColor base(0x1b, 0x1e, 0x20);
    const QColor text(0xfc, 0xfc, 0xfc);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::BrightText, Qt::white);
        dark.setColor(group, QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
        dark.setColor(group, QPalette::HighlightedText, text);
        dark.setColor(group, QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
        dark.setColor(group, QPalette::ToolTipBase, window);
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::Light, QColor(0x40, 0x45, 0x4a));
        dark.setColor(group, QPalette::Midlight, QColor(0x35, 0x3a, 0x3e));
        dark.setColor(group, QPalette::Mid, QColor(0x20, 0x23, 0x26));
        dark.setColor(group, QPalette::Dark, QColor(0x14, 0x16, 0x18));
        dark.setColor(group, QPalette::Shadow, Qt::black);
    }
    return dark;
}

struct ScreenCase {
    const char* test;
    // Brings the screen up over the main screen.
    std::function<void(RootViewController&)> open;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.test;
}

// Every screen a person reaches from the main screen, with what it shows.
std::vector<ScreenCase> screens() {
    return {
        {"MainScreen", [](RootViewController&) {}},
        {"CallPeriod", [](RootViewController& rv) { rv.datePickView(); }},
        {"Contacts", [](RootViewController& rv) { rv.showPersonSelectView(); }},
        {"Preferences", [](RootViewController& rv) { rv.showPreferencesView(); }},
        {"PreferencesWithQuota",
         [](RootViewController& rv) {
             rv.state().callquota = 300;
             rv.showPreferencesView();
         }},
        {"About", [](RootViewController& rv) { rv.showAboutView(); }},
        {"CallList", [](RootViewController& rv) { rv.showDetails(); }},
        {"Report",
         [](RootViewController& rv) {
             rv.showReport();
             UITestSupport::runDelayedCalls();
         }},
        {"Chart",
         [](RootViewController& rv) {
             rv.showChart();
             UITestSupport::runDelayedCalls();
         }},
        {"ClearAlert", [](RootViewController& rv) { rv.confirmClearDB(); }},
        {"CallTypeSheet", [](RootViewController& rv) { rv.showMessageTypeMenu(); }},
    };
}

class DesktopLookTest : public test::LaunchedAppTest,
                        public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        device.addContact("Ann", "Lee", std::nullopt, {"+6591234567"});
        device.addContact("Bo", "Tan", std::nullopt, {"+6598765432"});
        device.addCall("+6591234567", localTime(2026, 3, 5, 9), 125, true);
        device.addCall("+6598765432", localTime(2026, 3, 6, 18), 61, false);
        device.addCall("5550003", localTime(2026, 3, 9, 12), 3600, true);
        // The pie's colours are drawn from the C library's random numbers,
        // seeded from the clock: the same moment gives the same chart.
    }
    void TearDown() override {
        QApplication::setPalette(QApplication::style()->standardPalette());
        LaunchedAppTest::TearDown();
    }

    void openScreen() {
        ASSERT_NO_FATAL_FAILURE(launch());
        GetParam().open(*rv);
        UITestSupport::processEvents();
    }

    static QString screensPath(const QString& name) {
        QDir().mkpath(QStringLiteral(TOLLMETER_SCREENS_DIR));
        return QDir(QStringLiteral(TOLLMETER_SCREENS_DIR)).filePath(name);
    }

    // The boxes of the texts shown (in the window's pixels), not under an
    // alert or sheet unless part of it.
    static std::vector<std::pair<QString, QRect>> textBoxes(ui::UIWindow* window) {
        std::vector<std::pair<QString, QRect>> boxes;
        const double scale = ui::UIScreen::scale();
        std::vector<ui::UIView*> stack{window};
        while (!stack.empty()) {
            ui::UIView* view = stack.back();
            stack.pop_back();
            if (view->isHidden() || view->alpha() <= 0) {
                continue;
            }
            QString shown;
            if (auto* label = dynamic_cast<ui::UILabel*>(view)) {
                shown = label->text();
            } else if (auto* field = dynamic_cast<ui::UITextField*>(view)) {
                shown = field->text().isEmpty() ? field->placeholder() : field->text();
            }
            if (!shown.trimmed().isEmpty() && !ui::UIAccessibility::isCovered(view)) {
                const ui::CGRect r = view->convertRectToView(view->bounds(), window);
                const QRect box(static_cast<int>(r.x * scale), static_cast<int>(r.y * scale),
                                static_cast<int>(r.width * scale),
                                static_cast<int>(r.height * scale));
                if (box.intersects(QRect(0, 0, static_cast<int>(320 * scale),
                                         static_cast<int>(480 * scale))) &&
                    box.width() > 2 && box.height() > 2) {
                    boxes.emplace_back(shown, box);
                }
            }
            for (const auto& child : view->subviews()) {
                stack.push_back(child.get());
            }
        }
        return boxes;
    }
};

// Under a dark scheme, handed to the application before it starts as the
// desktop's theme does, the window is drawn exactly as under the light one:
// no text or control takes a colour of the desktop's palette.
TEST_P(DesktopLookTest, ADarkSchemeKeepsEveryTextsContrast) {
    QImage light;
    std::vector<std::pair<QString, QRect>> boxes;
    {
        TollmeterAppDelegate first;
        ui::UIApplication::sharedApplication()->launch(&first);
        UITestSupport::processEvents();
        GetParam().open(*first.rv());
        UITestSupport::processEvents();
        light = UITestSupport::render(first.window()).convertToFormat(QImage::Format_RGB32);
        boxes = textBoxes(first.window());
        UITestSupport::reset();
    }
    ASSERT_FALSE(boxes.empty());

    QApplication::setPalette(darkPalette());
    ASSERT_NO_FATAL_FAILURE(openScreen());
    const QImage dark =
        UITestSupport::render(delegate.window()).convertToFormat(QImage::Format_RGB32);
    dark.save(screensPath(QStringLiteral("%1-dark.png").arg(QString::fromUtf8(GetParam().test))));
    ASSERT_EQ(dark.size(), light.size());

    for (const auto& [text, box] : boxes) {
        const test::TextContrast before = test::measureTextContrast(light, box);
        const test::TextContrast after = test::measureTextContrast(dark, box);
        EXPECT_GE(after.ratio, before.ratio - 0.01)
            << '"' << text.toStdString() << "\": " << before.ink.name().toStdString() << " on "
            << before.background.name().toStdString() << " became "
            << after.ink.name().toStdString() << " on " << after.background.name().toStdString();
    }
    int changed = 0;
    QRect where;
    for (int y = 0; y < light.height(); ++y) {
        for (int x = 0; x < light.width(); ++x) {
            if (light.pixel(x, y) != dark.pixel(x, y)) {
                ++changed;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_EQ(changed, 0) << "pixels that follow the palette, within (" << where.x() << ", "
                          << where.y() << ") " << where.width() << "x" << where.height();
}

INSTANTIATE_TEST_SUITE_P(Screens, DesktopLookTest, ::testing::ValuesIn(screens()),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.test); });

// On a screen of twice the density (QT_SCALE_FACTOR=2, or the screen's own
// device pixel ratio), run as app_tests_at_scale_2.
class DoubleDensityTest : public DesktopLookTest {
protected:
    void SetUp() override {
        if (QGuiApplication::primaryScreen() == nullptr ||
            QGuiApplication::primaryScreen()->devicePixelRatio() != 2.0) {
            GTEST_SKIP() << "needs a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2)";
        }
        DesktopLookTest::SetUp();
    }
};

// The window keeps its size in points and draws it with twice the pixels:
// halved again, the picture is the one drawn at one pixel a point.
TEST_P(DoubleDensityTest, EveryScreenDrawsTheSamePictureWithTwiceThePixels) {
    ASSERT_NO_FATAL_FAILURE(openScreen());
    ui::UIWindow* window = delegate.window();
    EXPECT_EQ(window->widget()->size(), QSize(320, 480));
    const QImage sharp = window->renderImage().convertToFormat(QImage::Format_RGB32);
    sharp.save(screensPath(QStringLiteral("%1@2x.png").arg(QString::fromUtf8(GetParam().test))));
    ASSERT_EQ(sharp.size(), QSize(640, 960));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);

    QImage plain(320, 480, QImage::Format_RGB32);
    plain.fill(Qt::black);
    window->widget()->render(&plain);

    // Each 2x2 block against its pixel: apart from the edges of shapes and
    // letters, which fall on other pixels at the finer grid, the same.
    int apart = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            int channels[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb p = sharp.pixel(2 * x + dx, 2 * y + dy);
                    channels[0] += qRed(p);
                    channels[1] += qGreen(p);
                    channels[2] += qBlue(p);
                }
            }
            const QRgb q = plain.pixel(x, y);
            const int worst = std::max({std::abs(channels[0] / 4 - qRed(q)),
                                        std::abs(channels[1] / 4 - qGreen(q)),
                                        std::abs(channels[2] / 4 - qBlue(q))});
            apart += worst > 96 ? 1 : 0;
        }
    }
    EXPECT_LT(apart, plain.width() * plain.height() / 50)
        << "pixels of the halved picture far from the plain one";
}

INSTANTIATE_TEST_SUITE_P(Screens, DoubleDensityTest, ::testing::ValuesIn(screens()),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.test); });

// An image with an @2x variant is drawn with every pixel of that variant.
TEST(DoubleDensityImageTest, AnImageOfTwoPixelsAPointIsDrawnPixelForPixel) {
    if (QGuiApplication::primaryScreen() == nullptr ||
        QGuiApplication::primaryScreen()->devicePixelRatio() != 2.0) {
        GTEST_SKIP() << "needs a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2)";
    }
    UITestSupport::reset();
    ui::UIImage::addSearchPath(QStringLiteral(TOLLMETER_SOURCE_RESOURCES "/images"));
    const auto gears = ui::UIImage::imageNamed(QStringLiteral("gears"));
    ASSERT_NE(gears, nullptr);
    ASSERT_EQ(gears->scale(), 2.0);
    auto window = std::make_shared<ui::UIWindow>();
    window->setBackgroundColor(ui::UIColor::whiteColor());
    auto view = std::make_shared<ui::UIImageView>(gears);
    view->setFrame({40, 100, gears->size().width, gears->size().height});
    window->addSubview(view);
    window->makeKeyAndVisible();
    UITestSupport::processEvents();
    const QImage drawn = window->renderImage().convertToFormat(QImage::Format_RGB32);

    QImage expected(gears->image().size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter(&expected).drawImage(QRectF(QPointF(0, 0), QSizeF(expected.size())), gears->image());
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = expected.pixel(x, y);
            const QRgb b = drawn.pixel(80 + x, 200 + y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            worst = std::max(worst, d);
        }
    }
    EXPECT_LE(worst, 2);
    window.reset();
    UITestSupport::reset();
}

}  // namespace
}  // namespace tollmeter
