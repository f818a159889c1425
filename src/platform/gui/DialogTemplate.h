// Dialog templates: a dialog's size, style, title and controls in dialog
// units, as C++ tables compiled into the program and registered by id (the
// program's dialog resources). DialogBoxParam and CreateDialogParam find a
// template by its id; the ...Indirect functions take one directly.
//
// Dialog units: x units are a quarter of the dialog font's average character
// width, y units an eighth of its height (MapDialogRect).
#pragma once

#include "platform/gui/WinDefs.h"

#include <span>
#include <string>
#include <vector>

// One control. The dialog adds WS_CHILD; WS_VISIBLE and WS_TABSTOP are as
// given, so a hidden control leaves WS_VISIBLE out.
struct CDialogItem {
    int m_id;
    LPCWSTR m_className;
    LPCWSTR m_text; // null: empty
    DWORD m_style;
    short m_x;
    short m_y;
    short m_width;
    short m_height;
    DWORD m_exStyle = 0;
};

struct CDialogTemplate {
    UINT m_id;
    DWORD m_style;
    short m_x;
    short m_y;
    short m_width;
    short m_height;
    LPCWSTR m_title;
    std::span<const CDialogItem> m_items;
    DWORD m_exStyle = 0;
    // With DS_SETFONT: the dialog font's face and size in points (else the
    // system's dialog font).
    LPCWSTR m_fontFace = nullptr;
    WORD m_fontPoints = 0;
};

// Registers templates by their ids; a later registration of an id replaces
// the earlier one. The tables must live as long as the program.
void RegisterDialogTemplates(std::span<const CDialogTemplate> templates);
// The template with that id (MAKEINTRESOURCE number), or null.
const CDialogTemplate* FindDialogTemplate(LPCWSTR name);
// Every title and control text of the registered templates (for checks that
// every text the user may read can be drawn).
std::vector<std::wstring> DialogTemplateTexts();
