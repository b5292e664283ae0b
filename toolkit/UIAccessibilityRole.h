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
};

}  // namespace tollmeter::ui
