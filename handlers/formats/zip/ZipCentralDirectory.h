// CZipCentralDirectory: the central directory of an archive being written,
// kept as the finished header bytes of each entry rather than as entries.
// The bytes stay in memory up to a budget; beyond it they move to a temporary
// file (created already unlinked), so that writing an archive of any number of
// items takes the same memory. At the end they are copied to the output.
#pragma once

#include "handlers/formats/zip/ZipEntryRecords.h"
#include "handlers/formats/zip/ZipOutput.h"

#include <cstdio>
#include <vector>

class CZipCentralDirectory {
public:
    static constexpr std::size_t kDefaultMemoryBudget = std::size_t(4) << 20;

    explicit CZipCentralDirectory(std::size_t memoryBudget = kDefaultMemoryBudget);
    ~CZipCentralDirectory();
    CZipCentralDirectory(CZipCentralDirectory const&) = delete;
    CZipCentralDirectory& operator=(CZipCentralDirectory const&) = delete;

    // Adds the entry's central header; fails when the temporary file does.
    HRESULT Add(CZipWriteEntry const& entry);
    UInt64 Count() const { return m_count; }
    // Whether the headers no longer fit the budget and went to a file.
    bool Spilled() const { return m_spill != nullptr; }
    // Writes every header, in the order added.
    HRESULT WriteTo(CZipOutput& output);

private:
    HRESULT Spill();

    std::size_t m_budget;
    std::vector<UInt8> m_memory;
    std::FILE* m_spill { nullptr };
    UInt64 m_count { 0 };
};
