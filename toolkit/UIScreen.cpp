/*
 * Works out how many logical pixels one point takes, once, and keeps the answer in a static shared
 * by its callers.
 */
#include "toolkit/UIScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tollmeter::ui {

double UIScreen::s_scale = 0;

double UIScreen::scale() {
    if (s_scale <= 0) {
        double dpiScale = 1;
        if (QGuiApplication::instance() != nullptr && QGuiApplication::primaryScreen() != nullptr) {
            // 120 dots per inch give 1.25; 110 give 1.146, rounded to 1.25.
            dpiScale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;
        }
        // Quarter steps keep one-point lines on whole pixels often enough.
        s_scale = std::clamp(std::round(dpiScale * 4) / 4, 1.0, 4.0);
    }
    return s_scale;
}

void UIScreen::setScale(double scale) {
    s_scale = scale;
}

}  // namespace tollmeter::ui
