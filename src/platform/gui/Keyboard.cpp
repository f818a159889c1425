// Keyboard state and the translation of key messages into characters.
//
// TranslateMessage maps keys to characters with the US layout. Text typed
// through an input method (Chinese, for example) does not come from keys: the
// display delivers it as WM_CHAR directly and marks the key messages that
// produced it, so no character is made twice.
#include "platform/gui/SystemMessages.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

namespace {

bool Down(const KeyStateArray& state, UINT key) { return (state[key & 0xFF] & 0x80) != 0; }

wchar_t CharacterForKey(UINT key, const KeyStateArray& state)
{
    bool shift = Down(state, VK_SHIFT);
    bool control = Down(state, VK_CONTROL);
    bool caps = (state[VK_CAPITAL] & 0x01) != 0;
    switch (key) {
    case VK_BACK:
        return L'\b';
    case VK_TAB:
        return L'\t';
    case VK_RETURN:
        return L'\r';
    case VK_ESCAPE:
        return 0x1B;
    case VK_SPACE:
        return L' ';
    default:
        break;
    }
    if (key >= 'A' && key <= 'Z') {
        if (control)
            return static_cast<wchar_t>(key - 'A' + 1);
        bool upper = shift != caps;
        return static_cast<wchar_t>(upper ? key : key - 'A' + 'a');
    }
    if (control)
        return 0;
    if (key >= '0' && key <= '9')
        return shift ? L")!@#$%^&*("[key - '0'] : static_cast<wchar_t>(key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return static_cast<wchar_t>(L'0' + (key - VK_NUMPAD0));
    struct Oem {
        UINT key;
        wchar_t plain;
        wchar_t shifted;
    };
    static constexpr Oem kOem[] = {
        { VK_OEM_1, L';', L':' },      { VK_OEM_PLUS, L'=', L'+' },  { VK_OEM_COMMA, L',', L'<' },
        { VK_OEM_MINUS, L'-', L'_' },  { VK_OEM_PERIOD, L'.', L'>' }, { VK_OEM_2, L'/', L'?' },
        { VK_OEM_3, L'`', L'~' },      { VK_OEM_4, L'[', L'{' },     { VK_OEM_5, L'\\', L'|' },
        { VK_OEM_6, L']', L'}' },      { VK_OEM_7, L'\'', L'"' },    { VK_MULTIPLY, L'*', L'*' },
        { VK_ADD, L'+', L'+' },        { VK_SUBTRACT, L'-', L'-' },  { VK_DECIMAL, L'.', L'.' },
        { VK_DIVIDE, L'/', L'/' },
    };
    for (const Oem& entry : kOem) {
        if (entry.key == key)
            return shift ? entry.shifted : entry.plain;
    }
    return 0;
}

SHORT StateBits(BYTE state)
{
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    if (msg->lParam & kKeyTextDelivered)
        return TRUE;
    KeyStateArray state;
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        state = manager.CurrentQueue(lock)->m_keyState;
    }
    wchar_t character = CharacterForKey(static_cast<UINT>(msg->wParam), state);
    if (!character)
        return TRUE;
    // Posted messages come before input, so the character arrives between
    // this key-down and the key-up that follows it.
    PostMessage(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(character),
                msg->lParam);
    return TRUE;
}

SHORT GetKeyState(int virtualKey)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    return StateBits(manager.CurrentQueue(lock)->m_keyState[static_cast<std::size_t>(virtualKey) & 0xFF]);
}

SHORT GetAsyncKeyState(int virtualKey)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    return StateBits(manager.m_asyncKeys[static_cast<std::size_t>(virtualKey) & 0xFF]);
}
