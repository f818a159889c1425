// Accelerator tables and TranslateAccelerator.
#include "platform/gui/AcceleratorTable.h"

#include "platform/gui/ResourceTable.h"
#include "platform/gui/WinUser.h"

#include <algorithm>

CHandleTable<CAcceleratorTable>& AcceleratorTables()
{
    // A function-local static, so the one table is created on first use by any of the accelerator
    // functions.
    static CHandleTable<CAcceleratorTable> table;
    return table;
}

std::optional<WORD> CAcceleratorTable::Match(const MSG& msg, bool shift, bool control, bool alt) const
{
    bool keyMessage = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    bool charMessage = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    if (!keyMessage && !charMessage)
        return std::nullopt;
    for (const ACCEL& entry : m_entries) {
        bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
        // Virtual-key entries match only key-down messages and character entries only character
        // messages. `key` is compared with wParam, which holds the virtual-key code or the
        // character.
        if (virtualKey != keyMessage || entry.key != static_cast<WORD>(msg.wParam))
            continue;
        // Shift and Control are ignored for character entries. Their Alt flag must agree with
        // whether the message is WM_SYSCHAR.
        bool wantAlt = (entry.fVirt & FALT) != 0;
        if (virtualKey) {
            // Virtual-key entries match the modifiers exactly.
            if (((entry.fVirt & FSHIFT) != 0) != shift || ((entry.fVirt & FCONTROL) != 0) != control || wantAlt != alt)
                continue;
        } else if (wantAlt != (msg.message == WM_SYSCHAR)) {
            continue;
        }
        // Entries are scanned in table order, so the first match wins when several entries fit.
        return entry.cmd;
    }
    return std::nullopt;
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    // The table keeps its own copy, so the caller's array may be freed after the call.
    std::vector<ACCEL> copy(entries, entries + count);
    return reinterpret_cast<HACCEL>(AcceleratorTables().Add(std::make_shared<CAcceleratorTable>(std::move(copy))));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    return AcceleratorTables().Remove(reinterpret_cast<std::uintptr_t>(table)) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL handle, ACCEL* entries, int count)
{
    auto table = AcceleratorTables().Find(reinterpret_cast<std::uintptr_t>(handle));
    if (!table)
        return 0;
    const auto& source = table->Entries();
    // A null buffer queries the entry count. Otherwise at most `count` entries are copied, and a
    // negative count copies none and returns 0.
    if (!entries)
        return static_cast<int>(source.size());
    int copied = std::min(count, static_cast<int>(source.size()));
    std::copy_n(source.begin(), std::max(0, copied), entries);
    return std::max(0, copied);
}

HACCEL LoadAccelerators(HINSTANCE, LPCWSTR name)
{
    // Only integer resource ids are looked up; a name given as a string yields no table.
    if (!IS_INTRESOURCE(name))
        return nullptr;
    auto entries = CResourceTable::Instance().Accelerators(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name)));
    if (!entries || entries->empty())
        return nullptr;
    return CreateAcceleratorTable(entries->data(), static_cast<int>(entries->size()));
}

int TranslateAccelerator(HWND hwnd, HACCEL handle, MSG* msg)
{
    if (!hwnd || !msg)
        return 0;
    auto table = AcceleratorTables().Find(reinterpret_cast<std::uintptr_t>(handle));
    if (!table)
        return 0;
    // GetKeyState is negative when the key is down (high bit set), which gives the current
    // modifier state.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    auto command = table->Match(*msg, shift, control, alt);
    if (!command)
        return 0;
    // A high word of 1 marks the command as coming from an accelerator. The command is sent
    // synchronously to `hwnd`, not to the message's own window.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(*command, 1), 0);
    return 1;
}
