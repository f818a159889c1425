// The dialog layout operations.
#include "shell/DialogLayout.h"

#include "platform/gui/AygShell.h"
#include "shell/Scaling.h"

#include <algorithm>

namespace {

int Width(RECT const& rect) { return rect.right - rect.left; }
int Height(RECT const& rect) { return rect.bottom - rect.top; }

// The parent's client area less what its soft-key bar covers: a full-screen
// dialog reaches down under its bar, where a control would be hidden.
RECT ParentClient(HWND control)
{
    // The bar's screen rectangle is mapped into the parent's client coordinates, and where it
    // overlaps the client area the bottom is cut to the bar's top. Example: a client area 294 high
    // with the bar starting at 268 gives a bottom of 268; std::max keeps the bottom from rising
    // above the top.
    HWND const parent = GetParent(control);
    RECT client {};
    GetClientRect(parent, &client);
    if (HWND const bar = GetSoftKeyBar(parent)) {
        RECT keys {};
        GetWindowRect(bar, &keys);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&keys), 2);
        if (keys.top < client.bottom && keys.bottom > client.top)
            client.bottom = std::max(client.top, keys.top);
    }
    return client;
}

void Place(HWND control, int x, int y, int width, int height) { MoveWindow(control, x, y, width, height, TRUE); }

}

// The one margin is scaled horizontally but also serves as the vertical gap.
int DialogMargin() { return ScaleX(7); }

RECT ControlRect(HWND control)
{
    RECT rect {};
    GetWindowRect(control, &rect);
    // Mapping from the screen (null) converts the two corners of the RECT as two POINTs.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void DockControl(HWND control, Dock mode)
{
    // Docked positions start at 0,0 because a client rectangle's top left is always 0,0; only the
    // bottom is shortened by the soft-key bar.
    RECT const client = ParentClient(control);
    RECT const own = ControlRect(control);
    int const width = Width(client);
    int const height = Height(client);
    switch (mode) {
    case Dock::Fill: Place(control, 0, 0, width, height); break;
    case Dock::Left: Place(control, 0, 0, Width(own), height); break;
    case Dock::Right: Place(control, width - Width(own), 0, Width(own), height); break;
    case Dock::Top: Place(control, 0, 0, width, Height(own)); break;
    case Dock::Bottom: Place(control, 0, height - Height(own), width, Height(own)); break;
    }
}

void AlignControls(AlignEdge edge, HWND reference, std::initializer_list<HWND> controls)
{
    RECT const target = ControlRect(reference);
    for (HWND control : controls) {
        RECT const own = ControlRect(control);
        int x = own.left;
        int y = own.top;
        switch (edge) {
        case AlignEdge::Left: x = target.left; break;
        // Right and Bottom keep the control's size and move it so that its far edge meets the
        // reference's far edge.
        case AlignEdge::Right: x = target.right - Width(own); break;
        case AlignEdge::Top: y = target.top; break;
        case AlignEdge::Bottom: y = target.bottom - Height(own); break;
        }
        Place(control, x, y, Width(own), Height(own));
    }
}

void StretchAcross(std::initializer_list<HWND> controls)
{
    int const margin = DialogMargin();
    for (HWND control : controls) {
        RECT const own = ControlRect(control);
        // Example: a client area 240 wide with a margin of 7 gives x 7 and width 226, so 7 remain
        // at the right.
        Place(control, margin, own.top, Width(ParentClient(control)) - 2 * margin, Height(own));
    }
}

void StretchDown(HWND control)
{
    int const margin = DialogMargin();
    RECT const own = ControlRect(control);
    // The width stays; the height runs from the control's top down to one margin above the visible
    // bottom.
    Place(control, margin, own.top, Width(own), ParentClient(control).bottom - margin - own.top);
}

void FieldWithButton(HWND field, HWND button, ReachBottom down)
{
    int const margin = DialogMargin();
    RECT const client = ParentClient(field);
    RECT const own = ControlRect(field);
    RECT const buttonRect = ControlRect(button);
    // Three margins: left, between field and button, and right. Example: client 240, margin 7,
    // button 50 gives a field 169 wide and a button at x 183 ending at 233.
    int const width = Width(client) - 3 * margin - Width(buttonRect);
    int const height = down == ReachBottom::Yes ? client.bottom - margin - own.top : Height(own);
    Place(field, margin, own.top, width, height);
    Place(button, margin + width + margin, own.top, Width(buttonRect), Height(buttonRect));
}

void LabelButtonAndFieldBelow(HWND label, HWND button, HWND field)
{
    // The label takes the field's place in FieldWithButton and therefore keeps its own height.
    FieldWithButton(label, button, ReachBottom::No);
    StretchAcross({ field });
}

void LabelAndField(HWND label, HWND field, ReachBottom down)
{
    int const margin = DialogMargin();
    RECT const client = ParentClient(field);
    RECT const own = ControlRect(field);
    RECT const labelRect = ControlRect(label);
    int const height = down == ReachBottom::Yes ? client.bottom - margin - own.top : Height(own);
    // The field starts one margin right of the label and ends one margin before the right edge: x
    // is 2m plus the label's width, and the width is W minus 3m minus the label's width.
    Place(field, 2 * margin + Width(labelRect), own.top, Width(client) - 3 * margin - Width(labelRect), height);
    Place(label, margin, own.top, Width(labelRect), Height(labelRect));
}
