// The program's compiled-in resources: the string table, accelerator tables
// and images (PNG files embedded at build time, see EmbedResources.cmake).
// The user-interface modules register their tables at start-up; LoadString,
// LoadAccelerators, LoadBitmap, LoadIcon and ImageList_LoadBitmap find them by
// id. Registering an id again replaces the earlier entry.
#pragma once

#include "platform/gui/WinDefs.h"

#include <cstdint>
#include <span>
#include <string>

struct CStringResource {
    UINT m_id;
    const wchar_t* m_text;
};

struct CImageResource {
    UINT m_id;
    const std::uint8_t* m_png;
    std::size_t m_size;
};

void RegisterStringTable(std::span<const CStringResource> strings);
void RegisterAcceleratorTable(UINT id, std::span<const ACCEL> entries);
void RegisterImageResources(std::span<const CImageResource> images);

// The text of a string-table entry; an id without an entry gives an empty text.
std::wstring ResourceString(UINT id);
// The PNG bytes of an image resource (empty when there is none).
std::span<const std::uint8_t> ImageResource(UINT id);
