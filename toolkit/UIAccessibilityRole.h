#pragma once

namespace tollmeter::ui {

// What a view is to a screen reader. None: the view is only a container;
// the accessible tree goes straight on to what is inside it.
enum class UIAccessibilityRole {
    None,
    Window,
    Group,
    StaticText,
    Button,
    NavigationBar,
    List,
    ListItem,
    Alert,
    Dialog,
    Picker,
    PickerWheel,
    EditableText,
    ScrollArea,
    Image,
    Chart,
    ProgressIndicator,
    // A grid of figures read by rows and columns: its cells and the headers
    // of its columns are its shown views of these two roles; where a view
    // lies (its left and top edges) makes its column and row.
    Table,
    Cell,
    ColumnHeader,
};

}  // namespace tollmeter::ui
