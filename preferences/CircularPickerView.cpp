/*
 * Lets every wheel turn without a visible end by standing between the client's data source and
 * delegate, which use logical rows 0 to n − 1, and the platform's picker, which is told of 20000
 * rows a wheel. The picker registers itself with its base class as both, so questions arrive here
 * in physical rows, are converted and go on to the real objects. Both conversions need the row
 * count, cached in m_rowCounts on first use. Row numbers in calls qualified with
 * ui::UIPickerView:: are physical; unqualified calls to the overrides take logical ones.
 */
#include "preferences/CircularPickerView.h"

namespace tollmeter {

CircularPickerView::CircularPickerView(const ui::CGRect& frame) : ui::UIPickerView(frame) {}

CircularPickerView::~CircularPickerView() {
    // The base part outlives this part during destruction and still points to it, so it is
    // detached here. The calls must be qualified: this class's own setters would register the
    // picker itself again, even for null.
    ui::UIPickerView::setDataSource(nullptr);
    ui::UIPickerView::setDelegate(nullptr);
}

void CircularPickerView::setDataSource(ui::UIPickerViewDataSource* dataSource) {
    m_myDataSource = dataSource;
    // The counts belong to the previous source. They go before the base class can ask anything, so
    // that no conversion divides by an old count.
    m_rowCounts.fill(0);
    ui::UIPickerView::setDataSource(this);
    // The wheels start on logical row 0 of their central block, not at the
    // platform wheel's first row, whose end would be in reach.
    if (dataSource != nullptr) {
        for (int c = 0; c < numberOfComponents(); ++c) {
            // Already a physical row, hence the base version: with n = 12 the override would turn
            // 10000 into 10000 % 12 + 10000 = 10004, which is logical row 4.
            ui::UIPickerView::selectRow(kBase, c, false);
        }
    }
}

void CircularPickerView::setDelegate(ui::UIPickerViewDelegate* delegate) {
    m_myDelegate = delegate;
    ui::UIPickerView::setDelegate(this);
}

int CircularPickerView::numberOfRowsInComponent(int component) const {
    if (component < 0 || component >= kMaxComponents) {
        return 0;
    }
    auto& count = m_rowCounts[static_cast<std::size_t>(component)];
    // Zero doubles as "not asked yet", so a source that answers 0 is asked again on each call. The
    // cast is needed because the source takes a non-const picker.
    if (count == 0 && m_myDataSource != nullptr) {
        count = m_myDataSource->numberOfRowsInComponent(const_cast<CircularPickerView*>(this),
                                                        component);
    }
    return count;
}

int CircularPickerView::convertLogicalRowToPhysicalRow(int row, int component) const {
    const int n = numberOfRowsInComponent(component);
    if (n <= 0) {
        return kBase;
    }
    return row % n + kBase;
}

int CircularPickerView::convertPhysicalRowToLogicalRow(int row, int component) const {
    const int n = numberOfRowsInComponent(component);
    if (n <= 0) {
        return 0;
    }
    if (row > kBase) {
        return (row - kBase) % n;
    }
    // Counts backwards from kBase. With n = 12, row 9995 gives e = 5 and so logical row 7; row
    // 9988 gives e = 0, a whole cycle back, and must yield 0, not 12.
    const int e = (kBase - row) % n;
    return e == 0 ? 0 : n - e;
}

int CircularPickerView::selectedRowInComponent(int component) const {
    return convertPhysicalRowToLogicalRow(ui::UIPickerView::selectedRowInComponent(component),
                                          component);
}

void CircularPickerView::selectRow(int row, int component, bool animated) {
    ui::UIPickerView::selectRow(convertLogicalRowToPhysicalRow(row, component), component,
                                animated);
}

void CircularPickerView::chooseRow(int row, int component, bool animated) {
    const int n = numberOfRowsInComponent(component);
    if (n <= 0) {
        return;
    }
    const int now = ui::UIPickerView::selectedRowInComponent(component);
    int steps = (row % n - convertPhysicalRowToLogicalRow(now, component)) % n;
    // Brings the steps into the shorter half of the cycle. With n = 12, going from 10 to 1 gives
    // −9, below −5, so the wheel turns 3 forward; from 1 to 10 gives 9, above 6, so 3 back. An
    // exact half turn goes forward from either side.
    if (steps > n / 2) {
        steps -= n;
    } else if (steps < -(n - 1) / 2) {
        steps += n;
    }
    // Counts from the physical row the wheel is on now, which may lie outside the central block,
    // so the turn is no longer than the steps.
    ui::UIPickerView::turnWheelToRow(now + steps, component, animated);
}

ui::UIView* CircularPickerView::viewForRow(int row, int component) const {
    return ui::UIPickerView::viewForRow(convertLogicalRowToPhysicalRow(row, component), component);
}

void CircularPickerView::reloadAllComponents() {
    m_rowCounts.fill(0);
    ui::UIPickerView::reloadAllComponents();
}

void CircularPickerView::reloadComponent(int component) {
    if (component >= 0 && component < kMaxComponents) {
        m_rowCounts[static_cast<std::size_t>(component)] = 0;
    }
    ui::UIPickerView::reloadComponent(component);
}

// --- What the platform's wheels ask ---------------------------------------------------------

int CircularPickerView::numberOfComponentsInPickerView(ui::UIPickerView*) {
    return m_myDataSource != nullptr ? m_myDataSource->numberOfComponentsInPickerView(this) : 0;
}

int CircularPickerView::numberOfRowsInComponent(ui::UIPickerView*, int component) {
    if (component < 0 || component >= kMaxComponents || m_myDataSource == nullptr) {
        return 0;
    }
    // Refreshes the cache whenever the platform asks for the length, while the answer stays 2 ×
    // kBase whatever n is.
    m_rowCounts[static_cast<std::size_t>(component)] =
        m_myDataSource->numberOfRowsInComponent(this, component);
    return 2 * kBase;
}

std::optional<QString> CircularPickerView::titleForRow(ui::UIPickerView*, int row, int component) {
    if (m_myDelegate == nullptr) {
        return std::nullopt;
    }
    return m_myDelegate->titleForRow(this, convertPhysicalRowToLogicalRow(row, component),
                                     component);
}

std::shared_ptr<ui::UIView> CircularPickerView::viewForRow(
    ui::UIPickerView*, int row, int component, std::shared_ptr<ui::UIView> reusingView) {
    if (m_myDelegate == nullptr) {
        return nullptr;
    }
    return m_myDelegate->viewForRow(this, convertPhysicalRowToLogicalRow(row, component), component,
                                    std::move(reusingView));
}

double CircularPickerView::rowHeightForComponent(ui::UIPickerView*, int component) {
    return m_myDelegate != nullptr ? m_myDelegate->rowHeightForComponent(this, component) : 0;
}

double CircularPickerView::widthForComponent(ui::UIPickerView*, int component) {
    return m_myDelegate != nullptr ? m_myDelegate->widthForComponent(this, component) : 0;
}

QString CircularPickerView::accessibilityLabelForComponent(ui::UIPickerView*, int component) {
    return m_myDelegate != nullptr ? m_myDelegate->accessibilityLabelForComponent(this, component)
                                   : QString();
}

int CircularPickerView::accessibilityFirstValueForComponent(ui::UIPickerView*, int component) {
    return m_myDelegate != nullptr
               ? m_myDelegate->accessibilityFirstValueForComponent(this, component)
               : 0;
}

void CircularPickerView::didSelectRow(ui::UIPickerView*, int row, int component) {
    const int logical = convertPhysicalRowToLogicalRow(row, component);
    const int central = kBase + logical;
    if (row != central) {
        // Both rows show the same logical row, so the jump can't be seen and needs no animation.
        // With n = 12, a stop at 10013 is logical row 1 and moves to 10001.
        ui::UIPickerView::selectRow(central, component, false);
    }
    if (m_myDelegate != nullptr) {
        m_myDelegate->didSelectRow(this, logical, component);
    }
}

}  // namespace tollmeter
