#pragma once

#include <QWidget>

namespace tollmeter::ui {

class UIView;

// The widget behind one view: paints it and hands mouse input to the view's
// window, which turns it into touches.
class UIViewHost : public QWidget {
public:
    explicit UIViewHost(UIView* view);

    UIView* view() const { return m_view; }
    void detachView() { m_view = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void forwardMouse(QMouseEvent* event, int phase);

    UIView* m_view;
};

}  // namespace tollmeter::ui
