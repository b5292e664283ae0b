/*
 * Titles a screen that holds a chart view among its subviews, and at each layout pass looks that
 * view up to centre it sideways.
 */
#include "reports/ChartViewController.h"

#include "reports/FullPieView.h"
#include "toolkit/LocalizedString.h"

namespace tollmeter {

ChartViewController::ChartViewController()
    : ui::UIViewController(QStringLiteral("ChartViewController")) {}

ChartViewController::~ChartViewController() = default;

void ChartViewController::viewDidLoad() {
    setTitle(ui::tr_("Pie Chart"));
}

void ChartViewController::viewDidLayoutSubviews() {
    if (FullPieView* chart = pieView()) {
        ui::CGRect frame = chart->frame();
        // Only x changes: in a view 400 points wide the chart starts at 50 + (400 - 320) / 2 = 90.
        frame.x = kChartFrame.x + (view()->bounds().width - kPhoneWidth) / 2;
        chart->setFrame(frame);
    }
}

FullPieView* ChartViewController::pieView() {
    for (const auto& child : view()->subviews()) {
        if (auto* chart = dynamic_cast<FullPieView*>(child.get())) {
            return chart;
        }
    }
    return nullptr;
}

}  // namespace tollmeter
