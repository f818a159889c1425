// Resource registration and look-up, and LoadString.
#include "platform/gui/ResourceTable.h"

#include "platform/gui/WinUser.h"

#include <algorithm>
#include <cwchar>

CResourceTable& CResourceTable::Instance()
{
    // The function-local static is built on the first call, and C++ makes that first construction
    // happen once even with concurrent callers.
    static CResourceTable table;
    return table;
}

void CResourceTable::AddStrings(std::span<const CStringResource> strings)
{
    // Every member locks the one mutex, so registration and look-up may come from different
    // threads.
    std::lock_guard lock(m_mutex);
    for (const CStringResource& entry : strings)
        m_strings[entry.m_id] = entry.m_text ? entry.m_text : L"";
}

void CResourceTable::AddAccelerators(UINT id, std::span<const ACCEL> entries)
{
    std::lock_guard lock(m_mutex);
    // The entries are copied, so the caller's array need not outlive the call.
    m_accelerators[id] = std::vector<ACCEL>(entries.begin(), entries.end());
}

void CResourceTable::AddImages(std::span<const CImageResource> images)
{
    std::lock_guard lock(m_mutex);
    for (const CImageResource& entry : images)
        m_images[entry.m_id] = std::span<const std::uint8_t>(entry.m_png, entry.m_size);
}

std::optional<std::wstring> CResourceTable::String(UINT id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_strings.find(id);
    if (it == m_strings.end())
        return std::nullopt;
    // A copy is returned, so the caller holds nothing that points into the map once the lock is
    // released.
    return it->second;
}

std::optional<std::vector<ACCEL>> CResourceTable::Accelerators(UINT id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_accelerators.find(id);
    if (it == m_accelerators.end())
        return std::nullopt;
    return it->second;
}

std::span<const std::uint8_t> CResourceTable::Image(UINT id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_images.find(id);
    return it == m_images.end() ? std::span<const std::uint8_t>() : it->second;
}

void RegisterStringTable(std::span<const CStringResource> strings) { CResourceTable::Instance().AddStrings(strings); }

void RegisterAcceleratorTable(UINT id, std::span<const ACCEL> entries)
{
    CResourceTable::Instance().AddAccelerators(id, entries);
}

void RegisterImageResources(std::span<const CImageResource> images) { CResourceTable::Instance().AddImages(images); }

// A missing id and a registered empty text both give an empty string.
std::wstring ResourceString(UINT id) { return CResourceTable::Instance().String(id).value_or(L""); }

std::span<const std::uint8_t> ImageResource(UINT id) { return CResourceTable::Instance().Image(id); }

// At most bufferLength - 1 characters are copied before the terminator: "Hello" with bufferLength
// 3 yields "He" and returns 2; a missing id leaves an empty string and returns 0. The instance
// handle is ignored.
int LoadString(HINSTANCE, UINT id, LPWSTR buffer, int bufferLength)
{
    if (!buffer || bufferLength <= 0)
        return 0;
    auto text = CResourceTable::Instance().String(id);
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    std::size_t count = std::min(text->size(), static_cast<std::size_t>(bufferLength - 1));
    std::wmemcpy(buffer, text->data(), count);
    buffer[count] = 0;
    return static_cast<int>(count);
}
