// The list and tree view test fixture.
#include "ControlTestSupport.h"

#include "platform/gui/AygShell.h"

namespace {

// The owner's window class, registered on the user-interface thread in SetUp.
constexpr wchar_t kOwnerClass[] = L"ControlTestOwner";

CUiTestKit::Options NinetySixDpi()
{
    // Only the dpi is changed; every other option keeps its default.
    CUiTestKit::Options options;
    options.m_dpi = 96;
    return options;
}

}

CControlTest::CControlTest()
    : m_kit(NinetySixDpi())
{
}

void CControlTest::SetUp()
{
    // Registration and creation run inside Start's function, so the owner belongs to the kit's
    // user-interface thread. Passing this as the creation parameter lets OwnerProc find the
    // fixture. WS_CLIPCHILDREN keeps the owner's background fill off its controls.
    m_kit.Start([this] {
        WNDCLASS windowClass {};
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.lpszClassName = kOwnerClass;
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
        RegisterClass(&windowClass);
        m_owner = CreateWindowEx(0, kOwnerClass, L"Owner", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 26, 480, 588,
                                 nullptr, nullptr, nullptr, this);
    });
    Idle();
    ASSERT_NE(m_owner, nullptr);
}

void CControlTest::TearDown()
{
    // The windows go before the image lists: one that owns a list destroys it.
    OnUi([this] { DestroyWindow(m_owner); });
    for (HIMAGELIST images : m_images)
        ImageList_Destroy(images);
}

// The id travels in the menu slot, which for a WS_CHILD window is its control id. The rectangle's
// right and bottom become width and height. EXPECT rather than ASSERT lets a failed creation
// return null to the test.
HWND CControlTest::MakeControl(LPCWSTR className, DWORD style, RECT rect, int id)
{
    HWND control = OnUi([&] {
        return CreateWindowEx(0, className, L"", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, m_owner,
                              reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    });
    EXPECT_NE(control, nullptr);
    Idle();
    return control;
}

LRESULT CALLBACK CControlTest::OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The creation parameter is first seen at WM_NCCREATE. Messages that come before it find user
    // data 0 and get default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* test = reinterpret_cast<CControlTest*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (test && (message == WM_NOTIFY || message == WM_COMMAND))
        return test->Handle(message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CControlTest::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(LOWORD(wParam));
        return 0;
    }
    // Only WM_NOTIFY and WM_COMMAND reach here, so any message other than WM_COMMAND carries an
    // NMHDR.
    auto& header = *reinterpret_cast<NMHDR*>(lParam);
    wchar_t className[32] = {};
    GetClassName(header.hwndFrom, className, 32);
    bool fromList = std::wstring(className) == WC_LISTVIEW;
    Notice notice;
    notice.code = header.code;
    switch (header.code) {
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
    case LVN_INSERTITEM:
    case LVN_DELETEITEM:
    case LVN_BEGINDRAG:
    case LVN_COLUMNCLICK: {
        auto& list = reinterpret_cast<NMLISTVIEW&>(header);
        // For LVN_COLUMNCLICK the clicked column is in iSubItem, so item holds the column there.
        // Codes with no item keep the default -1.
        notice.item = header.code == LVN_COLUMNCLICK ? list.iSubItem : list.iItem;
        notice.newState = list.uNewState;
        notice.oldState = list.uOldState;
        notice.changed = list.uChanged;
        break;
    }
    case LVN_ITEMACTIVATE:
    case NM_CLICK:
        // The tree's NM_CLICK carries only the header.
        if (fromList)
            notice.item = reinterpret_cast<NMITEMACTIVATE&>(header).iItem;
        break;
    case NM_KEYDOWN:
        notice.key = reinterpret_cast<NMKEY&>(header).nVKey;
        break;
    case GN_CONTEXTMENU:
        notice.item = static_cast<int>(reinterpret_cast<NMRGINFO&>(header).dwItemSpec);
        break;
    case TVN_SELCHANGING:
    case TVN_SELCHANGED:
    case TVN_ITEMEXPANDING:
    case TVN_ITEMEXPANDED:
    case TVN_DELETEITEM: {
        auto& tree = reinterpret_cast<NMTREEVIEW&>(header);
        notice.action = tree.action;
        // A deleted tree item is reported in itemOld; the other tree codes carry theirs in
        // itemNew.
        notice.treeItem = header.code == TVN_DELETEITEM ? tree.itemOld.hItem : tree.itemNew.hItem;
        break;
    }
    default:
        break;
    }
    // The override is copied under the lock and called outside it, so an override may itself call
    // Notices or SetNotifyOverride without blocking on the mutex. When it answers nullopt,
    // OnNotify decides instead.
    std::function<std::optional<LRESULT>(NMHDR&)> answer;
    {
        std::lock_guard lock(m_mutex);
        m_notices.push_back(notice);
        answer = m_override;
    }
    if (answer) {
        if (auto result = answer(header))
            return *result;
    }
    return OnNotify(header);
}

void CControlTest::SetNotifyOverride(std::function<std::optional<LRESULT>(NMHDR&)> answer)
{
    std::lock_guard lock(m_mutex);
    m_override = std::move(answer);
}

std::vector<CControlTest::Notice> CControlTest::Notices(UINT code) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Notice> found;
    for (const Notice& notice : m_notices) {
        if (notice.code == code)
            found.push_back(notice);
    }
    return found;
}

void CControlTest::ClearNotices()
{
    std::lock_guard lock(m_mutex);
    m_notices.clear();
}

std::vector<UINT> CControlTest::Commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void CControlTest::PressKeys(HWND control, std::initializer_list<UINT> keys, std::initializer_list<UINT> modifiers)
{
    OnUi([control] { SetFocus(control); });
    for (UINT key : keys)
        m_kit.Chord(modifiers, key);
}

LRESULT CControlTest::EndLabelEdit(LPCWSTR text)
{
    // A null text is counted as a cancel and answered FALSE whatever m_acceptName holds.
    if (!text) {
        ++m_cancelledEdits;
        return FALSE;
    }
    m_endedNames.push_back(text);
    return m_acceptName;
}

HIMAGELIST CControlTest::MakeImages(int size)
{
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32, 2, 0);
    m_images.push_back(images);
    // One bitmap, twice as wide as it is high, in row-major order: x below size fills the first
    // square and the rest fills the second. ImageList_Add splits it into two images of the list's
    // width.
    std::vector<DWORD> pixels(static_cast<std::size_t>(2 * size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < 2 * size; ++x)
            pixels[static_cast<std::size_t>(y * 2 * size + x)] = x < size ? 0xFF2060C0 : 0xFFC08020;
    }
    HBITMAP bitmap = CreateBitmap(2 * size, size, 1, 32, pixels.data());
    ImageList_Add(images, bitmap, nullptr);
    DeleteObject(bitmap);
    return images;
}

POINT CControlTest::ToScreen(HWND hwnd, POINT client)
{
    ClientToScreen(hwnd, &client);
    return client;
}

int CControlTest::CountPixels(HWND hwnd, const RECT& client, const std::function<bool(COLORREF)>& test)
{
    // The screen is copied once. The loop walks the client rectangle moved to the window's client
    // origin on screen and skips any pixel that falls off the screen.
    CSurface screen = CopyScreen();
    POINT origin = ToScreen(hwnd, POINT { 0, 0 });
    int found = 0;
    for (LONG y = client.top; y < client.bottom; ++y) {
        for (LONG x = client.left; x < client.right; ++x) {
            LONG sx = origin.x + x;
            LONG sy = origin.y + y;
            if (sx >= 0 && sy >= 0 && sx < screen.Width() && sy < screen.Height())
                found += test(ColorFromPixel(screen.At(sx, sy))) ? 1 : 0;
        }
    }
    return found;
}
