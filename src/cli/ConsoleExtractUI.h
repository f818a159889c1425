// CConsoleExtractUI: kelbra-cli's IExtractUI (and IPasswordSource) for the
// commands t, e and x. The overwrite question is asked on the terminal; with
// no terminal the run stops with a message that names the switches that
// decide without asking (-ao, -y). Item errors are reported per item and
// counted for the exit code.
#pragma once

#include "cli/ConsoleContext.h"
#include "core/RefCountedObject.h"
#include "engine/ExtractUI.h"

// The counted base comes first so that the object starts where its counter does.
class CConsoleExtractUI final : public CRefCountedObject, public IExtractUI, public IPasswordSource {
    KELBRA_UNKNOWN_IMPL(IExtractUI, IPasswordSource)
public:
    CConsoleExtractUI(CConsoleContext& context, bool testMode) : m_context(context), m_testMode(testMode) {}

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT ConfirmOverwrite(const wchar_t* existingPath, FILETIME const* existingTime, const UInt64* existingSize,
                             const wchar_t* newPath, FILETIME const* newTime, const UInt64* newSize,
                             OverwriteAnswer* answer) override;
    HRESULT BeginItem(const wchar_t* itemPath, AskMode askMode, const UInt64* position) override;
    HRESULT ReportError(const wchar_t* message) override;
    HRESULT ItemDone(ItemResult result, bool encrypted) override;
    HRESULT OpeningArchive(const wchar_t* archivePath) override;
    HRESULT ArchiveOpened(const wchar_t* archivePath, HRESULT openResult, bool passwordWasAsked) override;
    HRESULT NothingSelected() override;
    HRESULT ArchiveDone(HRESULT result) override;
    HRESULT UsePassword(const wchar_t* password) override;
    HRESULT GetPassword(BSTR* password) override;

    UInt64 ItemCount() const { return m_items; }
    UInt64 ByteCount() const { return m_bytes; }
    int ArchiveCount() const { return m_archives; }

private:
    CConsoleContext& m_context;
    bool m_testMode;
    CWideString m_currentItem;
    CWideString m_currentArchive;
    UInt64 m_items { 0 };
    UInt64 m_bytes { 0 };
    int m_archives { 0 };
};
