#pragma once

#include <QPointF>
#include <QWidget>

class QTouchEvent;

namespace tollmeter::ui {

class UIView;

// The widget behind one view: paints it and hands mouse input, and the
// fingers of a touch screen, to the view's window, which turns them into
// touches.
class UIViewHost : public QWidget {
public:
    explicit UIViewHost(UIView* view);

    UIView* view() const { return m_view; }
    void detachView() { m_view = nullptr; }

protected:
    bool event(QEvent* event) override;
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
    // The first finger of a touch sequence, followed until it is lifted; the
    // others are left out, as the window delivers one touch at a time.
    void forwardTouch(QTouchEvent* event);

    UIView* m_view;
    int m_touchPoint = -1;
    QPointF m_lastTouch;
};

}  // namespace tollmeter::ui
