// The registry of dialog templates.
#include "platform/gui/DialogTemplate.h"

#include <map>
#include <mutex>

namespace {

// Guards the template map in every function here.
std::mutex g_mutex;

std::map<UINT, const CDialogTemplate*>& Templates()
{
    static std::map<UINT, const CDialogTemplate*> templates;
    return templates;
}

}

void RegisterDialogTemplates(std::span<const CDialogTemplate> templates)
{
    std::lock_guard lock(g_mutex);
    for (const CDialogTemplate& entry : templates)
        Templates()[entry.m_id] = &entry;
}

const CDialogTemplate* FindDialogTemplate(LPCWSTR name)
{
    // Only integer ids are looked up; a string name yields null.
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    std::lock_guard lock(g_mutex);
    auto it = Templates().find(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name)));
    return it == Templates().end() ? nullptr : it->second;
}

std::vector<std::wstring> DialogTemplateTexts()
{
    std::lock_guard lock(g_mutex);
    std::vector<std::wstring> texts;
    // Texts come out in ascending id order.
    for (const auto& [id, entry] : Templates()) {
        if (entry->m_title && *entry->m_title)
            texts.emplace_back(entry->m_title);
        for (const CDialogItem& item : entry->m_items) {
            // Control texts that are null, integer resource ids or empty are left out.
            if (item.m_text && !IS_INTRESOURCE(item.m_text) && *item.m_text)
                texts.emplace_back(item.m_text);
        }
    }
    return texts;
}
