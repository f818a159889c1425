// CResourceTable: the registry behind Resources.h.
#pragma once

#include "platform/gui/Resources.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The private constructor leaves Instance as the only way to reach the single table.
class CResourceTable {
public:
    static CResourceTable& Instance();

    void AddStrings(std::span<const CStringResource> strings);
    void AddAccelerators(UINT id, std::span<const ACCEL> entries);
    void AddImages(std::span<const CImageResource> images);

    std::optional<std::wstring> String(UINT id) const;
    std::optional<std::vector<ACCEL>> Accelerators(UINT id) const;
    std::span<const std::uint8_t> Image(UINT id) const;

private:
    CResourceTable() = default;

    // Mutable so that the const look-ups can lock it too.
    mutable std::mutex m_mutex;
    std::map<UINT, std::wstring> m_strings;
    std::map<UINT, std::vector<ACCEL>> m_accelerators;
    // The spans refer to the registered bytes rather than holding copies.
    std::map<UINT, std::span<const std::uint8_t>> m_images;
};
