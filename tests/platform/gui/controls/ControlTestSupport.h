// The fixture of the list and tree view tests, on the UI test kit: the kit's
// user-interface thread runs an owner window that records every notification
// its controls send and lets a test answer them; the test thread makes
// controls there, acts as the user through the kit and reads back with the
// controls' own messages. The screen is 480 × 640 at 96 dpi, so that pixel
// sizes in the tests are the 96-dpi ones.
#pragma once

#include "platform/gui/CommCtrl.h"
#include "platform/gui/Screen.h"
#include "platform/gui/WinGdi.h"
#include "support/UiTestKit.h"

#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <vector>

class CControlTest : public ::testing::Test {
protected:
    // What a notification said, as far as the tests look at it.
    struct Notice {
        UINT code = 0;
        int item = -1;
        UINT newState = 0;
        UINT oldState = 0;
        UINT changed = 0;
        UINT action = 0;
        HTREEITEM treeItem = nullptr;
        UINT key = 0;
    };

    CControlTest();
    void SetUp() override;
    void TearDown() override;

    HWND Owner() const { return m_owner; }
    // A child control of the owner, made on the user-interface thread.
    HWND MakeControl(LPCWSTR className, DWORD style, RECT rect, int id);
    // Runs a function on the user-interface thread and returns its result.
    template<typename Function>
    auto OnUi(Function function) -> decltype(function())
    {
        return m_kit.OnUiThread(function);
    }

    // The owner's answer to a notification (after recording it), on the
    // user-interface thread.
    virtual LRESULT OnNotify(NMHDR&) { return 0; }
    // A test's own answer, tried before OnNotify.
    void SetNotifyOverride(std::function<std::optional<LRESULT>(NMHDR&)> answer);

    std::vector<Notice> Notices(UINT code) const;
    int CountOf(UINT code) const { return static_cast<int>(Notices(code).size()); }
    void ClearNotices();
    // The commands (WM_COMMAND ids) the owner received.
    std::vector<UINT> Commands() const;

    // --- As the user, through the kit (each waits until the screen is idle) ---
    void Tap(HWND control, POINT client) { m_kit.Tap(control, client); }
    void Hold(HWND control, POINT client) { m_kit.LongPress(control, client); }
    // Gives a control the keyboard focus and presses keys, each with the
    // modifiers held.
    void PressKeys(HWND control, std::initializer_list<UINT> keys, std::initializer_list<UINT> modifiers = {});
    void Type(const std::wstring& text) { m_kit.Type(text); }
    void Idle() { m_kit.WaitIdle(); }
    void AdvanceClock(unsigned milliseconds) { m_kit.AdvanceClock(milliseconds); }

    // An image list of two squares of that size: blue RGB(0x20, 0x60, 0xC0)
    // and orange RGB(0xC0, 0x80, 0x20). The fixture destroys it at the end.
    HIMAGELIST MakeImages(int size);
    // The owner's answer to the end of a label edit: it records the new name
    // (or the cancel, for a null text) and accepts it as m_acceptName says.
    LRESULT EndLabelEdit(LPCWSTR text);
    LRESULT m_acceptName = TRUE;
    std::vector<std::wstring> m_endedNames;
    int m_cancelledEdits = 0;

    static POINT Centre(const RECT& rect) { return POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 }; }
    static POINT ToScreen(HWND hwnd, POINT client);
    // How many pixels of a client rectangle of a window pass the test.
    static int CountPixels(HWND hwnd, const RECT& client, const std::function<bool(COLORREF)>& test);

    CUiTestKit m_kit;

private:
    static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_owner = nullptr;
    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
    std::vector<UINT> m_commands;
    std::function<std::optional<LRESULT>(NMHDR&)> m_override;
    std::vector<HIMAGELIST> m_images;
};
