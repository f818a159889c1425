// CDemoApp: the window-system demo. One main window filling the application
// area with English and Chinese text, icons from an embedded image strip
// (plain and in the selected look), a strip of rounded tabs drawn with
// regions, and a status line with a timer; a soft-key bar whose left key opens
// a message box and whose right key opens a popup menu (with a submenu, radio
// and check marks, a grayed item, and the control gallery); Ctrl+A for the
// about box.
#pragma once

#include "platform/gui/WindowObject.h"
#include "platform/gui/demo/ControlGallery.h"

class CDemoApp final : public CWindowObject {
public:
    static constexpr UINT kCommandAsk = 1001;
    static constexpr UINT kCommandShowIcons = 1010;
    static constexpr UINT kCommandGallery = 1020;
    static constexpr UINT kCommandAbout = 40002;
    static constexpr UINT kCommandExit = 32780;
    static constexpr UINT kCommandFirstStyle = 32828;
    static constexpr UINT kAcceleratorTable = 2;

    CDemoApp() = default;
    ~CDemoApp() override;
    // The main window's object is the demo itself, which outlives it.
    static std::shared_ptr<CDemoApp> Create(HWND hwnd, const CREATESTRUCT& create);

    // Registers the demo's resources and class and creates its windows.
    bool Create();
    HWND SoftKeys() const { return m_softKeys; }
    HMENU Popup() const { return m_popup; }
    // The message loop, accelerators first; returns the quit code.
    int Run();

    // What the demo did, for tests and the status line.
    int LastAnswer() const { return m_lastAnswer; }
    UINT LastCommand() const { return m_lastCommand; }
    int Ticks() const { return m_ticks; }
    // The control gallery the menu opens (its state after it ended).
    const CControlGallery& Gallery() const { return m_gallery; }
    // Where the Chinese and the English text lie, in screen coordinates.
    RECT ChineseTextRect() const;
    RECT EnglishTextRect() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    void PaintContent(HDC hdc);
    void PaintTabs(HDC hdc, int panelTop, int top);
    void OnCommand(UINT id);
    void OnInitMenuPopup(HMENU menu);
    int Scale(int n) const;
    RECT ToScreen(RECT client) const;

    HWND m_softKeys = nullptr;
    HMENU m_popup = nullptr;
    HMENU m_viewMenu = nullptr;
    HACCEL m_accelerators = nullptr;
    HIMAGELIST m_icons = nullptr;
    HFONT m_heading = nullptr;
    HFONT m_normal = nullptr;
    HFONT m_chinese = nullptr;
    int m_dpi = 96;
    int m_style = 3;
    bool m_showIcons = true;
    int m_currentTab = 1;
    int m_ticks = 0;
    int m_lastAnswer = 0;
    UINT m_lastCommand = 0;
    RECT m_chineseRect {};
    RECT m_englishRect {};
    CControlGallery m_gallery;
};
