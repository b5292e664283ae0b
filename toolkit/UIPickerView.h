#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QPointer>

#include "toolkit/UIFont.h"
#include "toolkit/UIPickerViewDataSource.h"
#include "toolkit/UIPickerViewDelegate.h"
#include "toolkit/UIView.h"

class QVariantAnimation;

namespace tollmeter::ui {

// Spinning wheels (components) of rows, each with one selected row under
// the glass bar in the middle. The owner turns a wheel by dragging it, with
// the mouse wheel, or by tapping a row above or below the bar; when it comes
// to rest the delegate hears didSelectRow. selectRow moves a wheel without a
// notice. Only the rows in sight are asked for, so a wheel may have any
// number of rows.
//
// The operations are virtual so that a specialised picker can stand between
// its users and these wheels (it then makes itself their data source and
// delegate); the wheels themselves use only what their data source and
// delegate answer.
class UIPickerView : public UIView {
public:
    explicit UIPickerView(const CGRect& frame = {0, 0, 320, 216});
    ~UIPickerView() override;

    virtual void setDataSource(UIPickerViewDataSource* dataSource);
    virtual UIPickerViewDataSource* dataSource() const { return m_dataSource; }
    virtual void setDelegate(UIPickerViewDelegate* delegate);
    virtual UIPickerViewDelegate* delegate() const { return m_delegate; }

    virtual int numberOfComponents() const;
    virtual int numberOfRowsInComponent(int component) const;
    virtual void reloadAllComponents();
    virtual void reloadComponent(int component);
    virtual void selectRow(int row, int component, bool animated);
    virtual int selectedRowInComponent(int component) const;
    // The view shown for a row in sight, else null.
    virtual UIView* viewForRow(int row, int component) const;
    virtual CGSize rowSizeForComponent(int component) const;

    // The font of a row title on a wheel `wheelWidth` points wide: bold 20
    // points, smaller (down to 12) for a title that would not fit.
    static UIFont titleFont(const QString& title, double wheelWidth);

    bool showsSelectionIndicator() const { return m_showsSelection; }
    void setShowsSelectionIndicator(bool shows);

    // What the owner's turn of a wheel does: the wheel comes to rest on the
    // row (a row of these wheels) and the delegate is told. Used by the
    // touch handling and by tests.
    void turnWheelToRow(int row, int component, bool animated);
    // The same turn to a row counted as the picker's users count rows (a
    // screen reader setting a wheel's value).
    virtual void chooseRow(int row, int component, bool animated);

    // A wheel that is still settling has its row chosen already; the row
    // counts from the moment of the choice. A settle that is stopped (a
    // touch on the wheel, a reload) or superseded (the wheel sent elsewhere)
    // comes to rest on its row at once and reports it as its end would.
    // finishSettling does that for every wheel of every picker; the toolkit
    // calls it before anything the owner does next takes effect (a touch, a
    // key, a button's or a row's action), so that no turn is lost.
    static void finishSettling();

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const CGRect& rect) override;
    // A wheel's view, for the keyboard and screen readers (each wheel is
    // one adjustable element), else null.
    UIView* wheelView(int component) const;
    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;
    bool scrollWheel(CGPoint point, double dx, double dy) override;

protected:
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::Picker;
    }

private:
    friend class PickerWheelView;
    friend class PickerGlassView;
    friend class UITestSupport;

    struct Wheel {
        int rows = 0;
        int selected = 0;
        double position = 0;  // the row at the bar, fractional while turning
        CGRect rect;
        std::shared_ptr<UIView> view;
        std::map<int, std::shared_ptr<UIView>> rowViews;
        std::vector<std::shared_ptr<UIView>> spareViews;
        QPointer<QVariantAnimation> animation;
    };

    // Brings the wheel's settle, if one runs, to its end now.
    void endSettle(int component);
    void endSettles();

    void ensureLoaded() const;
    void load();
    void loadComponent(int component);
    double rowHeight(int component) const;
    int componentAt(CGPoint point) const;
    void moveWheel(int component, double position);
    void settle(int component, int row, bool animated, bool notify, int startRow);
    void finishSettle(int component, int row, bool notify, int startRow);
    void drawWheel(QPainter& painter, int component, const CGRect& rect);
    void refreshRowViews(int component);

    UIPickerViewDataSource* m_dataSource = nullptr;
    UIPickerViewDelegate* m_delegate = nullptr;
    mutable bool m_needsLoad = true;
    mutable std::vector<Wheel> m_wheels;
    std::shared_ptr<UIView> m_glass;
    bool m_showsSelection = true;
    int m_dragComponent = -1;
    int m_dragStartRow = 0;
    double m_dragStartY = 0;
    double m_dragStartPosition = 0;
    bool m_dragMoved = false;
    double m_wheelTravel = 0;
};

}  // namespace tollmeter::ui
