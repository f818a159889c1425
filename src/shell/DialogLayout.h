// Layout operations with which dialogs fit their controls to the screen in
// OnInitDialog and OnSize. Positions are in the dialog's client area; the
// margin is ScaleX(7).
#pragma once

#include "platform/gui/WinUser.h"

#include <initializer_list>

enum class Dock {
    Fill = 0,   // the whole client area
    Left = 1,   // full height at the left edge, own width
    Right = 2,  // full height at the right edge, own width
    Top = 3,    // full width at the top, own height
    Bottom = 4, // full width at the bottom, own height
};

enum class AlignEdge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

enum class ReachBottom { No, Yes };

int DialogMargin();
// The control's rectangle in its parent's client coordinates.
RECT ControlRect(HWND control);

void DockControl(HWND control, Dock mode);
// Moves each control (keeping its size) so that the given edge equals the
// reference control's.
void AlignControls(AlignEdge edge, HWND reference, std::initializer_list<HWND> controls);
// Each control keeps its top and height and spans the width between the margins.
void StretchAcross(std::initializer_list<HWND> controls);
// The control moves to the left margin and reaches down to the bottom margin.
void StretchDown(HWND control);
// A field spanning the width with a button one margin right of it, at its top.
void FieldWithButton(HWND field, HWND button, ReachBottom down);
// A label with a button right of it (as FieldWithButton), and under them a
// field spanning the width between the margins: the folder row of the
// dialogs that ask where files go.
void LabelButtonAndFieldBelow(HWND label, HWND button, HWND field);
// A label at the left margin and its field right of it, spanning the rest.
void LabelAndField(HWND label, HWND field, ReachBottom down);
