// Helpers for the archive folder tests: archives made by other tools, listed
// and read back by bsdtar, an archive opened as a folder the way the panel
// opens it, and a copy callback that also answers the password question.
#pragma once

#include "folders/ArchiveFolderOpen.h"
#include "tests/folders/FolderTestSupport.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ServerTest {

using namespace FolderTest;

struct CFormatCase {
    std::string name;                // file name of the archive
    std::string kind;                // the folder's kind text
    std::vector<std::string> create; // tool command run in the source folder
};

// A zip, a 7z, a tar.gz, a tar.xz and a tar.zst of the fixture tree, made by
// zip, bsdtar and tar.
extern std::vector<CFormatCase> const kFormats;

// The names an archive lists, as bsdtar prints them, without "./" and a final '/'.
std::set<std::string> Listing(std::string const& archive, std::string const& passphrase = {});
// One member's contents as bsdtar extracts it.
std::string Contents(std::string const& archive, std::string const& member, std::string const& passphrase = {});

struct CArchiveFixture {
    EngineTest::CScratchFolder scratch;
    HMODULE module { nullptr };
    CComPtr<IVirtualFolder> top;

    ~CArchiveFixture();

    // Builds src/ (dir/a.txt, dir/sub/b.txt, top.txt) and the archive from it.
    void Make(CFormatCase const& format);
    // outer.zip holding readme.txt and inner.zip, the zip of Make.
    void MakeNestedZip();
    void Open(std::string const& name);
    CComPtr<IVirtualFolder> Child(IVirtualFolder* folder, std::string const& name);
    std::vector<std::string> Names(IVirtualFolder* folder);
    UInt32 Index(IVirtualFolder* folder, std::string const& name);
    std::string Host(std::string const& name) const { return scratch.HostOf(name); }
    // Device path of a folder below the scratch folder, with a final '\'.
    CWideString FolderPath(std::string const& name) const;
};

// A copy callback that answers IPasswordSource with `password` (E_ABORT when
// none is set) and counts the questions.
class CPasswordCopyCallback final : public CRecordingCopyCallback, public IPasswordSource {
    KELBRA_UNKNOWN_IMPL(IFolderCopyCallback, IProgressSink, IPasswordSource)
public:
    HRESULT GetPassword(BSTR* password) override;

    std::optional<std::string> password;
    int passwordQuestions { 0 };
};

// The progress sink the panel hands to a change: IFolderUpdateProgress for
// messages and IPasswordSource2 with the password it was given (if any).
class CUpdateSink final : public IFolderUpdateProgress, public IPasswordSource2, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IFolderUpdateProgress, IProgressSink, IPasswordSource2)
public:
    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    HRESULT BeginUpdateItem(const wchar_t*) override { return S_OK; }
    HRESULT SetItemCounts(UInt64, UInt64) override { return S_OK; }
    HRESULT UpdateItemDone(const wchar_t*, Int32) override { return S_OK; }
    HRESULT AddUpdateMessage(const wchar_t* message) override;
    HRESULT GetPassword2(Int32* defined, BSTR* password) override;

    std::optional<std::string> password;
    std::vector<std::string> messages;
};

}
