#pragma once

#include <compare>

namespace tollmeter::ui {

// A row of a table: its section and its row within the section.
struct NSIndexPath {
    int section = 0;
    int row = 0;

    static NSIndexPath indexPathForRow(int row, int section) { return {section, row}; }

    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};

}  // namespace tollmeter::ui
