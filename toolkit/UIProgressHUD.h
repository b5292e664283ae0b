#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "toolkit/UIView.h"

class QTimer;

namespace tollmeter::ui {

class UIWindow;

// The dark rounded square with a spinning wheel and a text that says a long
// job is running. It covers its window (or the view it is shown in) and
// takes the touches meanwhile; done() swaps the wheel for a check mark. Make
// it with std::make_shared.
class UIProgressHUD : public UIView {
public:
    UIProgressHUD();
    // Shown over this window by show(true) (the key window when null).
    explicit UIProgressHUD(UIWindow* window);
    ~UIProgressHUD() override;

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void showInView(UIView* view);
    void show(bool visible);
    void hide() { show(false); }
    void done();
    bool isDone() const { return m_done; }
    bool isShowing() const;

    // The displays being shown, oldest first (tests).
    static std::vector<UIProgressHUD*> shownHUDs();
    static void hideAll();

    void drawRect(QPainter& painter, const CGRect& rect) override;
    UIView* hitTest(CGPoint point) override;

private:
    UIWindow* m_window;
    QString m_text;

protected:
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::ProgressIndicator;
    }
    QString ownAccessibilityLabel() const override { return m_text; }

private:
    bool m_done = false;
    bool m_shown = false;
    int m_phase = 0;
    QTimer* m_spin;
};

}  // namespace tollmeter::ui
