// CFolderExtractCallback: the reader's callback while items are copied out
// of an archive folder. Each selected archive index has a target path
// relative to the destination; the callback cleans it (nothing is written
// outside the destination, no link is followed or made), asks the copy
// callback before each file is written, and reports problems through it.
// It remembers which items arrived whole (a move deletes only those) and the
// password that opened the encrypted ones.
#pragma once

#include "core/RefCountedObject.h"
#include "core/WideStringList.h"
#include "engine/OutFileStream.h"
#include "folders/FolderInterfaces.h"
#include "platform/base/ComPtr.h"

#include <map>
#include <optional>
#include <set>

struct CExtractTarget {
    CWideString m_relativePath; // below the destination, parts joined with '\'
    CWideString m_archivePath;  // the item's path inside the archive, for messages
    bool m_isFolder { false };
};

class CFolderExtractCallback final : public IExtractCallback, public IPasswordSource, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IExtractCallback, IPasswordSource)
public:
    // `destination` is an existing folder ending in '\'.
    CFolderExtractCallback(IArchiveReader* reader, CWideString const& destination,
                           std::map<UInt32, CExtractTarget> targets, IFolderCopyCallback* callback);

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT GetStream(UInt32 index, IWriteStream** stream, Int32 askMode) override;
    HRESULT PrepareOperation(Int32 askMode) override;
    HRESULT SetOperationResult(Int32 result) override;
    HRESULT GetPassword(BSTR* password) override;

    // After Extract returned: a file still open is removed (a cancel or a
    // failure left it unfinished).
    void DiscardUnfinished();
    // Archive indices written whole (files) or created (folders).
    std::set<UInt32> const& Done() const { return m_done; }
    UInt32 FailedCount() const { return m_failed; }
    // Every failed item was encrypted: most likely a wrong password.
    bool OnlyEncryptedFailed() const { return m_failed > 0 && m_failed == m_encryptedFailed; }
    // The password asked for, once an encrypted item was decoded with it.
    std::optional<CWideString> ProvenPassword() const;

private:
    HRESULT OpenOutput(UInt32 index, CExtractTarget const& target, IWriteStream** stream);
    HRESULT Report(CWideString const& message);
    void FinishItem();

    CComPtr<IArchiveReader> m_reader;
    CWideString m_destination;
    std::map<UInt32, CExtractTarget> m_targets;
    CComPtr<IFolderCopyCallback> m_callback;

    // The item being written.
    CComPtr<COutFileStream> m_output;
    CWideString m_outputPath;
    CWideString m_itemPath;
    FILETIME m_writeTime {};
    bool m_writeTimeKnown { false };
    DWORD m_attributes { 0 };
    bool m_attributesKnown { false };
    std::optional<UInt32> m_current; // the index the reader works on
    bool m_currentEncrypted { false };
    bool m_currentWritable { false }; // its folder was made or its file opened

    std::set<UInt32> m_done;
    UInt32 m_failed { 0 };
    UInt32 m_encryptedFailed { 0 };
    UInt32 m_encryptedDone { 0 };
    std::optional<CWideString> m_password;
};
