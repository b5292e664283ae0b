#pragma once

#include <QPointF>
#include <QWidget>

#include <vector>

class QTouchEvent;

namespace tollmeter::ui {

class UIView;

// The widget behind one view: paints it and hands mouse input, and the
// fingers of a touch screen, to the view's window, which turns them into
// touches.
//
// The widgets of the view's subviews are the host's own children, bottom to
// top in the subviews' order, up to kDirectChildren of them. Beyond that
// they are spread over groups of about kGroupSize, plain widgets that fill
// the host, in the same order: Qt paints overlapping sibling widgets one
// level of recursion each, and a pie chart of 50,000 slices would run out
// of stack.
class UIViewHost : public QWidget {
public:
    static constexpr int kDirectChildren = 512;
    static constexpr int kGroupSize = 256;

    explicit UIViewHost(UIView* view);

    UIView* view() const { return m_view; }
    void detachView() { m_view = nullptr; }

    bool isGrouped() const { return !m_groups.empty(); }
    // The widget for a subview's host that goes above (below) all others.
    QWidget* topParent();
    QWidget* bottomParent();
    // Puts the subviews' hosts, bottom to top, into groups in this order.
    void regroup(const std::vector<UIViewHost*>& hosts);
    // Moves a subview's host into `parent`, keeping it shown or hidden.
    static void moveInto(UIViewHost* host, QWidget* parent);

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
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go through the current screen's controls in reading
    // order (UIFocusSystem), not through Qt's order of the widgets.
    bool focusNextPrevChild(bool next) override;

private:
    void forwardMouse(QMouseEvent* event, int phase);
    // The first finger of a touch sequence, followed until it is lifted; the
    // others are left out, as the window delivers one touch at a time.
    void forwardTouch(QTouchEvent* event);
    QWidget* addGroup();

    UIView* m_view;
    int m_touchPoint = -1;
    QPointF m_lastTouch;
    std::vector<QWidget*> m_groups;  // children of this widget
};

}  // namespace tollmeter::ui
