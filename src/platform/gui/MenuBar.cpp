// Menu bars made from menu-bar resources (SHCreateMenuBar): the registry of
// the resources and the making of a bar's two keys, texts from the string
// table, from one of them.
#include "platform/gui/AygShell.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SoftKeyBar.h"
#include "platform/gui/WinUser.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// Guards only the resource map below, not any menu.
std::mutex g_mutex;

std::map<UINT, const CMenuBarResource*>& Resources()
{
    // Holds pointers into the caller's spans, so the registered resources must outlive every
    // SHCreateMenuBar that can find them. Registering the same id again replaces the earlier
    // pointer.
    static std::map<UINT, const CMenuBarResource*> resources;
    return resources;
}

const CMenuBarResource* FindResource(UINT id)
{
    std::lock_guard lock(g_mutex);
    auto it = Resources().find(id);
    // The lock is released before the returned entry is read; the entry is not copied.
    return it == Resources().end() ? nullptr : it->second;
}

// A key of the bar from its resource entry; a popup key gets its popup.
struct CKeyBuilder {
    std::wstring m_text;
    SOFTKEYINFO m_info {};

    explicit CKeyBuilder(const CMenuBarKey& key)
        : m_text(key.m_textId ? ResourceString(key.m_textId) : std::wstring())
    {
        // m_info.text points into m_text, so the builder must stay alive and unmoved while m_info
        // is in use.
        m_info.text = m_text.c_str();
        m_info.command = key.m_command;
        if (key.m_popup) {
            m_info.popup = CreatePopupMenu();
            for (const CMenuBarItem& item : key.m_items) {
                // A popup entry with command 0 becomes a separator and takes no text.
                if (item.m_command == 0)
                    AppendMenu(m_info.popup, MF_SEPARATOR, 0, nullptr);
                else
                    AppendMenu(m_info.popup, MF_STRING, item.m_command, ResourceString(item.m_textId).c_str());
            }
        }
    }
};

}

void RegisterMenuBarResources(std::span<const CMenuBarResource> resources)
{
    std::lock_guard lock(g_mutex);
    for (const CMenuBarResource& resource : resources)
        Resources()[resource.m_id] = &resource;
}

BOOL SHCreateMenuBar(SHMENUBARINFO* info)
{
    if (!info || !IsWindow(info->hwndParent))
        return FALSE;
    info->hwndMB = nullptr;
    // The empty-bar flag skips the resource lookup and builds a bar with no keys.
    if (info->dwFlags & SHCMBF_EMPTYBAR) {
        info->hwndMB = CreateSoftKeyBar(info->hwndParent, nullptr, nullptr);
        return info->hwndMB ? TRUE : FALSE;
    }
    const CMenuBarResource* resource = FindResource(info->nToolBarId);
    if (!resource)
        return FALSE;
    CKeyBuilder left(resource->m_left);
    CKeyBuilder right(resource->m_right);
    info->hwndMB = CreateSoftKeyBar(info->hwndParent, &left.m_info, &right.m_info);
    if (!info->hwndMB) {
        // If the bar could not be made, the popups built for its keys are destroyed so they do not
        // stay behind in the menu table.
        for (HMENU popup : { left.m_info.popup, right.m_info.popup }) {
            if (popup)
                DestroyMenu(popup);
        }
        return FALSE;
    }
    if (info->dwFlags & SHCMBF_HIDDEN)
        ShowWindow(info->hwndMB, SW_HIDE);
    return TRUE;
}

HWND SHFindMenuBar(HWND owner) { return GetSoftKeyBar(owner); }
