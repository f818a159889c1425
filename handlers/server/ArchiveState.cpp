// Opening, watching and changing the archive behind the archive folders.
#include "handlers/server/ArchiveState.h"

#include "engine/ArchiveOpen.h"
#include "engine/FormatList.h"
#include "handlers/server/ServerCallbacks.h"
#include "folders/FolderResults.h"
#include "platform/base/Win32Errors.h"

namespace {

// Size and last write time are the whole identity, so a rewrite that kept both the same would not
// be seen as a change.
bool SameFile(CFileFindInfo const& a, CFileFindInfo const& b)
{
    return a.m_size == b.m_size && a.m_lastWriteTime.dwLowDateTime == b.m_lastWriteTime.dwLowDateTime
        && a.m_lastWriteTime.dwHighDateTime == b.m_lastWriteTime.dwHighDateTime;
}

}

// The tree is built aside and swapped in only on success, so a failed Build leaves m_tree as it
// was; folders still holding the old shared tree keep it alive.
HRESULT CArchiveState::BuildTree()
{
    auto tree = std::make_shared<CArchiveTree>();
    RINOK(tree->Build(m_link.InnermostReader(), m_link.InnermostDefaultItemName()));
    m_tree = std::move(tree);
    return S_OK;
}

HRESULT CArchiveState::Open(CWideString const& path, IOpenProgress* callback)
{
    // A folder at the path is reported as file not found, the same as a missing path.
    if (!FindFile(path, m_fileInfo) || m_fileInfo.IsFolder())
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    COpenUIAdapter ui(callback);
    HRESULT const result = OpenArchiveFile(path, m_link, &ui);
    if (result != S_OK)
        return result;
    // The path is recorded only after the open succeeded; m_fileInfo, taken above, is what
    // FileChanged later compares against.
    m_path = path;
    RememberOpenPassword(ui);
    return BuildTree();
}

HRESULT CArchiveState::OpenStream(ISeekReadStream* stream, CWideString const& name, IOpenProgress* callback)
{
    COpenUIAdapter ui(callback);
    CComPtr<CEngineOpenCallback> openCallback(new CEngineOpenCallback(&ui));
    CFileFindInfo info;
    info.m_name = name;
    openCallback->SetArchiveFile(CWideString(), info);
    CObjectList<CFormatInfo> formats;
    LoadFormatList(formats);
    COpenedFormat opened;
    HRESULT const result = OpenWithFormatChoice(stream, name, formats, openCallback, opened);
    if (result != S_OK)
        return result;
    RememberOpenPassword(ui);
    // The old link is released only once the stream has opened, so a failed open keeps the
    // previous archive; m_path is not touched here.
    m_link.Release();
    m_link.m_outerReader = opened.m_reader;
    m_link.m_outerLibrary = opened.m_library;
    m_link.m_outerFormat = opened.m_format;
    m_link.m_outerDefaultItemName = opened.m_defaultItemName;
    return BuildTree();
}

bool CArchiveState::FileChanged() const
{
    if (!CanChange())
        return false;
    CFileFindInfo now;
    // A file that can no longer be found counts as changed.
    if (!FindFile(m_path, now))
        return true;
    return !SameFile(now, m_fileInfo);
}

HRESULT CArchiveState::Reopen()
{
    // Refreshing m_fileInfo here makes later FileChanged calls compare against the reopened file.
    m_link.Release();
    if (!FindFile(m_path, m_fileInfo))
        return LastErrorResultOr(E_FAIL);
    // The password that opened it before opens it again (encrypted headers).
    COpenUIAdapter ui(nullptr, m_protection.m_password);
    HRESULT const result = OpenArchiveFile(m_path, m_link, &ui);
    if (result != S_OK) {
        // An archive that can no longer be read shows as empty, not as the old one.
        m_tree = std::make_shared<CArchiveTree>();
        // S_FALSE (no format opens the file) becomes E_FAIL so the caller sees a failure.
        return result == S_FALSE ? E_FAIL : result;
    }
    return BuildTree();
}

void CArchiveState::RememberOpenPassword(COpenUIAdapter& ui)
{
    CWideString password;
    // Only a prompt that actually happened and gave a non-empty password replaces the remembered
    // one.
    if (ui.WasPasswordAsked() && ui.GetPasswordIfAny(password) == S_OK && !password.IsEmpty())
        m_protection.m_password = password;
}

void CArchiveState::RememberPassword(CWideString const& password)
{
    if (!password.IsEmpty())
        m_protection.m_password = password;
}

HRESULT CArchiveState::RefreshIfChanged()
{
    return FileChanged() ? Reopen() : S_OK;
}

HRESULT CArchiveState::Apply(CArchiveChange const& change, IProgressSink* progress)
{
    if (!CanRewrite())
        return E_NOTIMPL;
    // The rewrite must start from the file as it is now, so a file changed on disk is reopened
    // first.
    RINOK(RefreshIfChanged());
    HRESULT const result = RewriteArchive(m_link, m_path, change, m_protection, progress);
    // A released link means the rewrite went through and the archive must be opened again; a
    // rewrite error still wins over the reopen's result.
    if (!m_link.IsOpen()) {
        HRESULT const reopened = Reopen();
        return result != S_OK ? result : reopened;
    }
    return result;
}
