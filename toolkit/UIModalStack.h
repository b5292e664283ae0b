#pragma once

#include <memory>
#include <vector>

namespace tollmeter::ui {

class UIView;

// The alerts and action sheets being shown, oldest first. Only the newest is
// visible, over the whole key window; when it goes the one under it shows
// again. Without a window they are only recorded, so a program (or a test)
// without a screen still sees what would be shown; the first window made key
// and visible then shows them. Nothing here waits.
class UIModalStack {
public:
    // Shows the view on top; one already shown keeps its place.
    static void present(const std::shared_ptr<UIView>& view);
    static void dismiss(const UIView* view);
    static bool contains(const UIView* view);
    static std::vector<std::shared_ptr<UIView>> shown();
    static UIView* top();
    // Puts what is shown into the key window (called when it changes).
    static void keyWindowChanged();
    // Takes everything down without telling anyone (tests).
    static void clear();

private:
    static void arrange();
    static std::vector<std::shared_ptr<UIView>>& views();
};

}  // namespace tollmeter::ui
