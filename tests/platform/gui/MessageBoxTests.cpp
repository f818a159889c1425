// Message boxes: the answer for each button set, default button and key;
// taps on the buttons; the owner disabled while the box is up; and a box
// opened from a worker thread while the user-interface thread sits in a modal
// loop of its own.
#include "GuiTestSupport.h"

#include "platform/gui/ModalLoop.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The message box window once it is the foreground window (or null).
HWND WaitForMessageBox()
{
    for (int i = 0; i < 5000; ++i) {
        HWND foreground = GetForegroundWindow();
        wchar_t name[64] = {};
        if (foreground && GetClassName(foreground, name, 64) && std::wstring(name) == L"KelbraMessageBox")
            return foreground;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

// Answers the next message box with keys, from another thread.
class CBoxAnswerer {
public:
    explicit CBoxAnswerer(std::vector<UINT> keys)
        : m_thread([this, keys] {
            m_box = WaitForMessageBox();
            for (UINT key : keys)
                InjectKey(key);
        })
    {
    }
    ~CBoxAnswerer() { m_thread.join(); }
    HWND Box() const { return m_box; }

private:
    std::atomic<HWND> m_box { nullptr };
    std::thread m_thread;
};

}

class MessageBoxTest : public CGuiTest { };

TEST_F(MessageBoxTest, KeysGiveTheAnswerOfEachButtonSet)
{
    HWND owner = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 26, 480, 640 }, nullptr, 0, L"Kelbra");
    Pump();
    struct Case {
        UINT type;
        std::vector<UINT> keys;
        int expected;
    };
    const Case cases[] = {
        { MB_OK | MB_ICONINFORMATION, { VK_RETURN }, IDOK },
        { MB_OK, { VK_ESCAPE }, IDOK },                                  // a lone OK answers Escape too
        { MB_OKCANCEL | MB_ICONQUESTION, { VK_ESCAPE }, IDCANCEL },
        { MB_OKCANCEL, { VK_RIGHT, VK_RETURN }, IDCANCEL },
        { MB_YESNO | MB_ICONQUESTION, { VK_RETURN }, IDYES },
        { MB_YESNO | MB_DEFBUTTON2, { VK_RETURN }, IDNO },
        { MB_YESNO, { VK_ESCAPE, VK_LEFT, VK_SPACE }, IDNO },            // Escape needs a Cancel button
        { MB_YESNOCANCEL | MB_ICONWARNING, { VK_RIGHT, VK_RIGHT, VK_RETURN }, IDCANCEL },
        { MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONERROR, { VK_RIGHT, VK_RETURN }, IDYES }, // focus wraps round
    };
    for (const Case& c : cases) {
        CBoxAnswerer answerer(c.keys);
        int answer = MessageBox(owner, L"项目太多", L"Kelbra", c.type);
        EXPECT_EQ(answer, c.expected) << std::hex << c.type;
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetForegroundWindow(), owner);
    }
}

TEST_F(MessageBoxTest, TappingAButtonAnswersAndTheOwnerIsDisabledMeanwhile)
{
    HWND owner = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 26, 480, 640 }, nullptr, 0, L"Kelbra");
    Pump();
    std::atomic<bool> ownerWasDisabled { false };
    std::thread tapper([&] {
        HWND box = WaitForMessageBox();
        ownerWasDisabled = !IsWindowEnabled(owner);
        HWND no = GetDlgItem(box, IDNO);
        RECT rect;
        GetWindowRect(no, &rect);
        // A tap on the owner is ignored while the box is up.
        InjectTap(5, 40);
        InjectTap((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
    int answer = MessageBox(owner, L"Overwrite the existing file?", L"Kelbra", MB_YESNO | MB_ICONQUESTION);
    tapper.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(ownerWasDisabled.load());
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONDOWN, owner), 0);
    EXPECT_EQ(m_recorder.Messages(owner, { WM_ENABLE }), (std::vector<UINT> { WM_ENABLE, WM_ENABLE }));
}

TEST_F(MessageBoxTest, BoxFromAWorkerThreadWhileTheInterfaceThreadIsInAModalLoop)
{
    // The interface thread runs a modal loop (as under the progress dialog)
    // until the worker posts the finished message 1025 with the answer.
    HWND main = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 26, 480, 640 }, nullptr, 0, L"Kelbra");
    Pump();
    std::atomic<int> answer { 0 };
    std::atomic<bool> finished { false };
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == 1025) {
            answer = static_cast<int>(wParam);
            finished = true;
            return 0;
        }
        return std::nullopt;
    });
    std::thread worker([main] {
        int result = MessageBox(main, L"文件已经存在。是否覆盖？", L"Kelbra", MB_YESNOCANCEL | MB_ICONQUESTION);
        PostMessage(main, 1025, static_cast<WPARAM>(result), 0);
    });
    std::thread user([] {
        HWND box = WaitForMessageBox();
        if (!box)
            return;
        InjectKey(VK_RIGHT);
        InjectKey(VK_RETURN);
    });
    ModalEnd end = RunModalLoop([&] { return finished.load(); });
    worker.join();
    user.join();
    EXPECT_EQ(end, ModalEnd::Done);
    EXPECT_EQ(answer.load(), IDNO);
    // The owner on this thread was disabled and enabled through messages sent
    // from the worker, handled by this thread's modal loop.
    EXPECT_EQ(m_recorder.Messages(main, { WM_ENABLE }), (std::vector<UINT> { WM_ENABLE, WM_ENABLE }));
    EXPECT_TRUE(IsWindowEnabled(main));
    // The foreground comes back to the main window and its thread activates it.
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == main; }, 100) || GetForegroundWindow() == main);
}
