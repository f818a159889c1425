// IExtractUI: the user-interface side of extraction and testing (progress,
// the overwrite question, item and archive results, messages). The extract
// driver, the folder copy and kelbra-cli implement it; the engine also asks
// the same object for IPasswordSource when a handler needs a password.
#pragma once

#include "core/StringBase.h"
#include "engine/contract/HandlerInterfaces.h"

// The user's answer to "overwrite this file?".
enum class OverwriteAnswer : Int32 {
    Yes = 0,
    YesToAll = 1,
    No = 2,
    NoToAll = 3,
    AutoRename = 4,
    Cancel = 5,
};

struct IExtractUI : IUnknown {
    KELBRA_INTERFACE(IExtractUI, MakeHandlerPasswordId(0x01, 0x07))
    virtual HRESULT SetTotal(UInt64 total) = 0;
    virtual HRESULT SetCompleted(const UInt64* completed) = 0;
    // Times and sizes may be null when not known (the existing file's time is
    // always given).
    virtual HRESULT ConfirmOverwrite(const wchar_t* existingPath, FILETIME const* existingTime,
                                     const UInt64* existingSize, const wchar_t* newPath, FILETIME const* newTime,
                                     const UInt64* newSize, OverwriteAnswer* answer) = 0;
    // `position` is null when the item is not written at a byte position.
    virtual HRESULT BeginItem(const wchar_t* itemPath, AskMode askMode, const UInt64* position) = 0;
    virtual HRESULT ReportError(const wchar_t* message) = 0;
    virtual HRESULT ItemDone(ItemResult result, bool encrypted) = 0;
    virtual HRESULT OpeningArchive(const wchar_t* archivePath) = 0;
    virtual HRESULT ArchiveOpened(const wchar_t* archivePath, HRESULT openResult, bool passwordWasAsked) = 0;
    virtual HRESULT NothingSelected() = 0;
    // The reader's extract result; the answer becomes the archive's result.
    virtual HRESULT ArchiveDone(HRESULT result) = 0;
    virtual HRESULT UsePassword(const wchar_t* password) = 0;
};
