#pragma once

#include "toolkit/CGRect.h"
#include "toolkit/UIViewController.h"

namespace tollmeter {

class FullPieView;

// The pie chart screen: a plain screen that holds the chart view the main
// screen builds into it (generateChart), titled "Pie Chart". Created once
// and kept by the main screen; every chart replaces the previous one. Main
// thread only.
class ChartViewController : public ui::UIViewController {
public:
    // The chart view's frame on the phone's screen, 320 points wide.
    static constexpr ui::CGRect kChartFrame{50, 50, 180, 180};
    static constexpr double kPhoneWidth = 320;

    ChartViewController();
    ~ChartViewController() override;

    void viewDidLoad() override;
    // Keeps the chart where the phone shows it, moved by half of any width
    // beyond the phone's: centred as the phone centres it.
    void viewDidLayoutSubviews() override;

    // The chart view shown now, or null.
    FullPieView* pieView();
};

}  // namespace tollmeter
