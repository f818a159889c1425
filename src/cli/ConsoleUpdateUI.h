// CConsoleUpdateUI: kelbra-cli's IUpdateUI for the commands a, u and d.
// Files that cannot be read are warnings (the file is left out, the exit code
// is 1); the password for new items is the one given with -p, or asked twice
// on the terminal when -p was given without a value.
#pragma once

#include "cli/ConsoleContext.h"
#include "engine/UpdateUI.h"

class CConsoleUpdateUI final : public IUpdateUI {
public:
    // `askPassword`: -p was given with an empty value.
    CConsoleUpdateUI(CConsoleContext& context, bool askPassword) : m_context(context), m_askPassword(askPassword) {}

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT CheckBreak() override { return m_context.CheckBreak(); }
    HRESULT FinishProgress() override { return S_OK; }
    HRESULT BeginFile(const wchar_t* name, bool isDeletionMarker) override;
    HRESULT OpenFileFailed(const wchar_t* path, DWORD systemError) override;
    HRESULT ItemDone(Int32 result) override;
    HRESULT GetPassword2(Int32* defined, BSTR* password) override;
    HRESULT CloseProgress() override { return S_OK; }
    HRESULT ArchiveOpened(const wchar_t* archivePath, HRESULT openResult) override;
    HRESULT ScanStart() override { return m_context.CheckBreak(); }
    HRESULT ScanPathFailed(const wchar_t* path, DWORD systemError) override;
    HRESULT ScanEnd() override { return m_context.CheckBreak(); }
    HRESULT ArchiveStart(const wchar_t* archivePath, bool updating) override;
    HRESULT ArchiveEnd() override;

    UInt64 FileCount() const { return m_files; }

private:
    CConsoleContext& m_context;
    bool m_askPassword;
    UInt64 m_files { 0 };
};
