#pragma once

#include "toolkit/UIButton.h"

namespace tollmeter::ui {

// A button of an alert or an action sheet, in the phone's glossy looks.
class UIModalButton : public UIButton {
public:
    enum class Look { Alert, AlertCancel, Sheet, SheetDestructive, SheetCancel };

    UIModalButton(Look look, const QString& title, int index);

    Look look() const { return m_look; }
    int index() const { return m_index; }
    void drawRect(QPainter& painter, const CGRect& rect) override;

private:
    Look m_look;
    int m_index;
};

}  // namespace tollmeter::ui
