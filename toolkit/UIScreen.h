#pragma once

#include "toolkit/CGRect.h"

namespace tollmeter::ui {

// The phone's screen: 320 by 480 points, of which the top 20 belong to the
// status bar. One point is scale() logical pixels of this display, so the
// phone keeps its physical size on dense displays.
class UIScreen {
public:
    static CGRect bounds() { return {0, 0, 320, 480}; }
    static CGRect applicationFrame() { return {0, 20, 320, 460}; }

    // Taken from the primary screen's logical density the first time it is
    // asked (at least 1); set it before the first view is made to override.
    static double scale();
    static void setScale(double scale);

private:
    static double s_scale;
};

}  // namespace tollmeter::ui
