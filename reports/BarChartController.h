#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Person.h"
#include "toolkit/UIViewController.h"

namespace tollmeter {

namespace ui {
class UIScrollView;
}  // namespace ui

// The bar chart screen: one row per contact with call time, longest first,
// each with the contact's name, a bar of 10 points plus one point per 20
// seconds (at most 210) and the time after the bar, under a header with
// the number of rows. A screen reader reads the rows as a list, each row
// one item (the name, the time as its value), which the keyboard reaches
// in turn. A new screen is made for every opening; the
// navigation stack owns it. Main thread only.
class BarChartController : public ui::UIViewController {
public:
    // Rows start at y 40 and are 30 points apart.
    static constexpr double kFirstRowY = 40;
    static constexpr double kRowHeight = 30;
    static constexpr double kNameX = 10;
    static constexpr double kNameWidth = 100;
    static constexpr double kBarX = 110;
    static constexpr double kLongestBar = 210;  // 320 - 110
    static constexpr double kValueWidth = 110;
    static constexpr double kValueXLimit = 250;

    BarChartController();
    ~BarChartController() override;

    void loadView() override;
    void viewDidLoad() override;

    // Sorts both lists in place (ascending seconds, the persons moved along)
    // and builds a row for every entry with more than 0 seconds, from the
    // longest time down.
    void init(std::vector<std::int64_t>& counts, std::vector<Person>& person);

    ui::UIScrollView* scrollView() const { return m_scrollView.get(); }
    std::int64_t uniqueNumbers() const { return m_uniqueNumbers; }

    // The length of the bar of `seconds` (10 + seconds / 20, at most 210).
    static double barLength(double seconds);

private:
    std::shared_ptr<ui::UIScrollView> m_scrollView;
    std::int64_t m_uniqueNumbers = 0;
};

}  // namespace tollmeter
