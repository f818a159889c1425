// Archive folder test helpers.
#include "tests/handlers/server/ArchiveFolderTestSupport.h"

#include "tests/handlers/common/HandlerTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace ServerTest {

// Each command runs inside src/ and writes ../name, so the archive lands beside src in the scratch
// folder. The tests take index 0 as the zip and index 1 as the 7z.
std::vector<CFormatCase> const kFormats = {
    { "tree.zip", "Zip", { "zip", "-qr", "../tree.zip", "." } },
    { "tree.7z", "7z", { "bsdtar", "--format", "7zip", "-cf", "../tree.7z", "." } },
    { "tree.tar.gz", "Tar", { "tar", "-czf", "../tree.tar.gz", "." } },
    { "tree.tar.xz", "Tar", { "tar", "-cJf", "../tree.tar.xz", "." } },
    { "tree.tar.zst", "Tar", { "tar", "--zstd", "-cf", "../tree.tar.zst", "." } },
};

namespace {

// The passphrase goes after the program name, giving e.g. bsdtar --passphrase p -tf archive; an
// empty passphrase leaves the command as it was.
std::vector<std::string> WithPassphrase(std::vector<std::string> command, std::string const& passphrase)
{
    if (!passphrase.empty())
        command.insert(command.begin() + 1, { "--passphrase", passphrase });
    return command;
}

}

std::set<std::string> Listing(std::string const& archive, std::string const& passphrase)
{
    auto const result = HandlerTest::RunTool(WithPassphrase({ "bsdtar", "-tf", archive }, passphrase));
    // A non-void function cannot use ASSERT, so a failing tool is recorded and its output is still
    // parsed.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::set<std::string> names;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        // "./dir/sub/" becomes "dir/sub"; a bare "./" or "." line leaves nothing and is skipped.
        if (line.rfind("./", 0) == 0)
            line.erase(0, 2);
        while (!line.empty() && line.back() == '/')
            line.pop_back();
        if (!line.empty() && line != ".")
            names.insert(line);
    }
    return names;
}

std::string Contents(std::string const& archive, std::string const& member, std::string const& passphrase)
{
    auto const result = HandlerTest::RunTool(WithPassphrase({ "bsdtar", "-xOf", archive, member }, passphrase));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

CArchiveFixture::~CArchiveFixture()
{
    // The folder is released before the library is freed. Otherwise the member would be destroyed
    // after FreeLibrary, calling into code that is no longer loaded.
    top.Release();
    if (module)
        FreeLibrary(module);
}

void CArchiveFixture::Make(CFormatCase const& format)
{
    scratch.MakeFile("src/dir/a.txt", "alpha");
    scratch.MakeFile("src/dir/sub/b.txt", "bravo bravo");
    scratch.MakeFile("src/top.txt", "top level");
    // Running the tool inside src/ keeps the archived paths relative to that tree.
    auto const result = HandlerTest::RunTool(format.create, scratch.HostOf("src"));
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

void CArchiveFixture::MakeNestedZip()
{
    Make(kFormats[0]);
    scratch.MakeFile("outer/readme.txt", "outer file");
    // inner.zip is a byte copy of tree.zip; outer.zip is then zipped from the outer/ folder, so it
    // holds both files.
    ASSERT_EQ(HandlerTest::RunTool({ "cp", Host("tree.zip"), Host("outer/inner.zip") }).exitCode, 0);
    ASSERT_EQ(HandlerTest::RunTool({ "zip", "-qr", "../outer.zip", "." }, Host("outer")).exitCode, 0);
}

void CArchiveFixture::Open(std::string const& name)
{
    // Stores the loaded module in `module`, which the destructor frees.
    ASSERT_EQ(OpenArchiveAsFolder(scratch.Device(name), &module, top.Out(), nullptr), S_OK) << name;
}

CComPtr<IVirtualFolder> CArchiveFixture::Child(IVirtualFolder* folder, std::string const& name)
{
    CComPtr<IVirtualFolder> child;
    EXPECT_EQ(folder->OpenChildByName(Wide(name).Ptr(), child.Out()), S_OK) << name;
    return child;
}

std::vector<std::string> CArchiveFixture::Names(IVirtualFolder* folder)
{
    auto names = ItemNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}

UInt32 CArchiveFixture::Index(IVirtualFolder* folder, std::string const& name)
{
    // A missing name fails the check but still returns, with -1 cast to 4294967295.
    int const index = FindItem(folder, name);
    EXPECT_GE(index, 0) << name;
    return static_cast<UInt32>(index);
}

CWideString CArchiveFixture::FolderPath(std::string const& name) const
{
    CWideString path = scratch.Device(name);
    path += L'\\';
    return path;
}

HRESULT CPasswordCopyCallback::GetPassword(BSTR* out)
{
    // Every question is counted, including those answered with E_ABORT when no password is set.
    ++passwordQuestions;
    *out = nullptr;
    if (!password)
        return E_ABORT;
    CWideString const text = Wide(*password);
    *out = SysAllocStringLen(text.Ptr(), static_cast<UINT>(text.Length()));
    return S_OK;
}

HRESULT CUpdateSink::AddUpdateMessage(const wchar_t* message)
{
    messages.push_back(Utf8(CWideString(message)));
    return S_OK;
}

HRESULT CUpdateSink::GetPassword2(Int32* defined, BSTR* out)
{
    *defined = password ? 1 : 0;
    *out = nullptr;
    if (password) {
        CWideString const text = Wide(*password);
        *out = SysAllocStringLen(text.Ptr(), static_cast<UINT>(text.Length()));
    }
    return S_OK;
}

}
