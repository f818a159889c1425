// Folder levels created and opened one below the other.
#include "engine/ExtractFolderChain.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/FileApi.h"

#include <algorithm>

namespace {
// Levels held open at most: enough for any real tree; a hostile archive's
// thousands of levels must not use up the descriptors of the process.
constexpr std::size_t kMaxOpenLevels = 64;
}

CExtractFolderChain::~CExtractFolderChain()
{
    Close();
}

void CExtractFolderChain::Close()
{
    if (m_deep != INVALID_HANDLE_VALUE)
        CloseHandle(m_deep);
    m_deep = INVALID_HANDLE_VALUE;
    for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it)
        CloseHandle(it->handle);
    m_levels.clear();
    if (m_rootHandle != INVALID_HANDLE_VALUE)
        CloseHandle(m_rootHandle);
    m_rootHandle = INVALID_HANDLE_VALUE;
    m_root.Empty();
}

HANDLE CExtractFolderChain::Current() const
{
    if (m_deep != INVALID_HANDLE_VALUE)
        return m_deep;
    return m_levels.empty() ? m_rootHandle : m_levels.back().handle;
}

namespace {

FolderChainResult ChainFailure()
{
    return GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? FolderChainResult::LinkOnPath : FolderChainResult::Failed;
}

}

FolderChainResult CExtractFolderChain::Enter(CWideString const& root, CWideStringList const& parts, int count)
{
    if (m_deep != INVALID_HANDLE_VALUE)
        CloseHandle(m_deep);
    m_deep = INVALID_HANDLE_VALUE;
    if (m_rootHandle == INVALID_HANDLE_VALUE || m_root != root) {
        Close();
        m_rootHandle = CreateFile(root.Ptr(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (m_rootHandle == INVALID_HANDLE_VALUE)
            return FolderChainResult::Failed;
        m_root = root;
    }
    // Keep the levels this path shares with the one before.
    std::size_t kept = 0;
    while (kept < m_levels.size() && kept < static_cast<std::size_t>(count)
           && m_levels[kept].name == parts[static_cast<int>(kept)])
        ++kept;
    while (m_levels.size() > kept) {
        CloseHandle(m_levels.back().handle);
        m_levels.pop_back();
    }
    int const held = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), kMaxOpenLevels));
    for (int i = static_cast<int>(kept); i < held; ++i) {
        HANDLE const folder = OpenFolderBelow(Current(), parts[i].Ptr(), TRUE);
        if (folder == INVALID_HANDLE_VALUE)
            return ChainFailure();
        m_levels.push_back({ parts[i], folder });
    }
    // Deeper levels are walked without holding them; the last one is kept.
    for (int i = held; i < count; ++i) {
        HANDLE const folder = OpenFolderBelow(Current(), parts[i].Ptr(), TRUE);
        if (folder == INVALID_HANDLE_VALUE)
            return ChainFailure();
        if (m_deep != INVALID_HANDLE_VALUE)
            CloseHandle(m_deep);
        m_deep = folder;
    }
    return FolderChainResult::Created;
}
