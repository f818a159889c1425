// The window classes of the standard controls ("Static", "Button", "Edit",
// "ScrollBar", "ComboBox", "ListBox", the progress bar, the list and tree
// views) and of dialogs. They
// are classes of the system: registered once when the display first opens,
// and kept when it closes.
#pragma once

void RegisterStandardControlClasses();
