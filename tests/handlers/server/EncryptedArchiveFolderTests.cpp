// Encrypted zip archives as folders: copying out asks the copy callback for
// the password once, a wrong or refused password writes nothing, and every
// change keeps the archive encrypted with its own method. ZipCrypto archives
// come from Info-ZIP zip and are read back with unzip -P; AES-256 archives
// come from bsdtar and are read back with bsdtar; Python's zipfile tells
// which items are encrypted and with which method.
#include "tests/handlers/common/HandlerTestKit.h"
#include "tests/handlers/server/ArchiveFolderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

using namespace ServerTest;

namespace {

constexpr const char* kSecret = "s3cret pass";
HRESULT const kWrongPassword = HRESULT_FROM_WIN32(86);
// The compression method number zip gives AES-encrypted items.
constexpr int kAesMethod = 99;

struct CEncryptedCase {
    std::string label;
    std::vector<std::string> create; // run in src/, writing ../enc.zip
    bool aes;
};

std::vector<CEncryptedCase> const kCases = {
    { "ZipCrypto", { "zip", "-qr", "-P", kSecret, "../enc.zip", "dir", "top.txt" }, false },
    { "AES-256",
      { "bsdtar", "--format", "zip", "--options", "zip:encryption=aes256", "--passphrase", kSecret, "-cf",
        "../enc.zip", "dir", "top.txt" },
      true },
};

struct CZipEntry {
    bool encrypted;
    int method;
};

// What Python's zipfile reads from the central directory, by name.
std::map<std::string, CZipEntry> ZipEntries(std::string const& archive)
{
    auto const result = HandlerTest::RunTool(
        { "python3", "-c",
          "import zipfile,sys\n"
          "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
          "    print(i.filename.rstrip('/'), i.flag_bits & 1, i.compress_type)\n",
          archive });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::map<std::string, CZipEntry> entries;
    std::istringstream lines(result.output);
    std::string name;
    int encrypted = 0;
    int method = 0;
    while (lines >> name >> encrypted >> method)
        entries[name] = { encrypted != 0, method };
    return entries;
}

// One member read back by the peer tool that knows the archive's cipher.
std::string PeerRead(CEncryptedCase const& format, std::string const& archive, std::string const& member,
                     std::string const& password = kSecret)
{
    if (format.aes)
        return Contents(archive, member, password);
    auto const result = HandlerTest::RunTool({ "unzip", "-p", "-P", password, archive, member });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

struct CEncryptedFixture : CArchiveFixture {
    explicit CEncryptedFixture(CEncryptedCase const& format)
    {
        scratch.MakeFile("src/dir/a.txt", "alpha");
        scratch.MakeFile("src/dir/sub/b.txt", "bravo bravo");
        scratch.MakeFile("src/top.txt", "top level");
        scratch.MakeFile("add/new.txt", "brand new");
        auto const made = HandlerTest::RunTool(format.create, scratch.HostOf("src"));
        EXPECT_EQ(made.exitCode, 0) << made.output;
        Open("enc.zip");
    }
    std::vector<UInt32> All()
    {
        std::vector<UInt32> all;
        for (UInt32 i = 0; i < ItemCount(top); ++i)
            all.push_back(i);
        return all;
    }
    HRESULT CopyAllOut(IFolderCopyCallback* callback, std::string const& folder = "out")
    {
        auto const all = All();
        return Query<IFolderActions>(top)->CopyItemsTo(all.data(), static_cast<UInt32>(all.size()),
                                                       FolderPath(folder).Ptr(), callback);
    }
    HRESULT AddNewFile(IProgressSink* sink)
    {
        const wchar_t* const names[] = { L"new.txt" };
        return Query<IFolderActions>(top)->CopyItemsFrom(FolderPath("add").Ptr(), names, 1, sink);
    }
    // Regular files below `folder`.
    int FilesBelow(std::string const& folder)
    {
        if (!std::filesystem::exists(Host(folder)))
            return 0;
        int files = 0;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(Host(folder)))
            files += entry.is_regular_file() ? 1 : 0;
        return files;
    }
};

// A sink that gives no password but can ask the user for one.
class CAskingSink final : public IProgressSink, public IPasswordSource, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IProgressSink, IPasswordSource)
public:
    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    HRESULT GetPassword(BSTR* password) override
    {
        ++questions;
        *password = answer ? SysAllocString(Wide(*answer).Ptr()) : nullptr;
        return answer ? S_OK : E_ABORT;
    }

    std::optional<std::string> answer;
    int questions { 0 };
};

}

TEST(EncryptedArchiveFolder, CopiesOutWithThePasswordAskedOnce)
{
    for (auto const& format : kCases) {
        CEncryptedFixture f(format);
        ASSERT_TRUE(f.top) << format.label;
        UInt32 const top = f.Index(f.top, "top.txt");
        EXPECT_EQ(ItemBool(f.top, top, kpidEncrypted), true) << format.label;
        EXPECT_EQ(ItemText(f.top, top, kpidMethod).value_or(L"").rfind(Wide(format.label).Ptr(), 0), 0u)
            << format.label;

        CComPtr<CPasswordCopyCallback> callback(new CPasswordCopyCallback);
        callback->password = kSecret;
        EXPECT_EQ(f.CopyAllOut(callback), S_OK) << format.label;
        EXPECT_EQ(callback->passwordQuestions, 1) << format.label;
        EXPECT_EQ(ReadHostFile(f.Host("out/top.txt")), "top level") << format.label;
        EXPECT_EQ(ReadHostFile(f.Host("out/dir/sub/b.txt")), "bravo bravo") << format.label;
        EXPECT_TRUE(callback->messages.empty()) << format.label;
    }
}

TEST(EncryptedArchiveFolder, WrongOrRefusedPasswordWritesNothing)
{
    for (auto const& format : kCases) {
        CEncryptedFixture f(format);
        CComPtr<CPasswordCopyCallback> wrong(new CPasswordCopyCallback);
        wrong->password = "not it";
        EXPECT_EQ(f.CopyAllOut(wrong, "wrong"), kWrongPassword) << format.label;
        EXPECT_EQ(f.FilesBelow("wrong"), 0) << format.label;
        ASSERT_FALSE(wrong->messages.empty()) << format.label;
        EXPECT_NE(wrong->messages[0].find("Wrong password?"), std::string::npos) << wrong->messages[0];

        // Moving out with it deletes nothing from the archive.
        auto const archiveBefore = ReadHostFile(f.Host("enc.zip"));
        UInt32 const topItem = f.Index(f.top, "top.txt");
        EXPECT_EQ(Query<IFolderActions>(f.top)->MoveItemsTo(&topItem, 1, f.FolderPath("moved").Ptr(), wrong),
                  kWrongPassword)
            << format.label;
        EXPECT_EQ(f.FilesBelow("moved"), 0) << format.label;
        EXPECT_EQ(ReadHostFile(f.Host("enc.zip")), archiveBefore) << format.label;

        // Cancelling the question stops the copy; no empty file is left behind.
        CComPtr<CPasswordCopyCallback> refused(new CPasswordCopyCallback);
        EXPECT_EQ(f.CopyAllOut(refused, "refused"), E_ABORT) << format.label;
        EXPECT_EQ(f.FilesBelow("refused"), 0) << format.label;

        // A wrong password is not kept for later changes: adding still needs one.
        CComPtr<CUpdateSink> sink(new CUpdateSink);
        auto const before = ReadHostFile(f.Host("enc.zip"));
        EXPECT_EQ(f.AddNewFile(sink), kWrongPassword) << format.label;
        EXPECT_EQ(ReadHostFile(f.Host("enc.zip")), before) << format.label;
        EXPECT_FALSE(sink->messages.empty()) << format.label;
    }
}

TEST(EncryptedArchiveFolder, ChangesKeepTheArchiveEncrypted)
{
    for (auto const& format : kCases) {
        CEncryptedFixture f(format);
        std::string const archive = f.Host("enc.zip");
        // Copying out proves the password; later changes use it.
        CComPtr<CPasswordCopyCallback> callback(new CPasswordCopyCallback);
        callback->password = kSecret;
        UInt32 const topItem = f.Index(f.top, "top.txt");
        ASSERT_EQ(Query<IFolderActions>(f.top)->CopyItemsTo(&topItem, 1, f.FolderPath("out").Ptr(), callback), S_OK);

        CComPtr<CUpdateSink> sink(new CUpdateSink);
        ASSERT_EQ(f.AddNewFile(sink), S_OK) << format.label;
        auto entries = ZipEntries(archive);
        ASSERT_TRUE(entries.count("new.txt")) << format.label;
        EXPECT_TRUE(entries["new.txt"].encrypted) << format.label;
        EXPECT_EQ(entries["new.txt"].method == kAesMethod, format.aes) << format.label;
        EXPECT_EQ(PeerRead(format, archive, "new.txt"), "brand new") << format.label;

        auto actions = Query<IFolderActions>(f.top);
        ASSERT_EQ(actions->RenameItem(f.Index(f.top, "dir"), L"renamed", sink), S_OK) << format.label;
        UInt32 const gone = f.Index(f.top, "top.txt");
        ASSERT_EQ(actions->DeleteItems(&gone, 1, sink), S_OK) << format.label;
        ASSERT_EQ(actions->CreateSubfolder(L"empty", sink), S_OK) << format.label;
        entries = ZipEntries(archive);
        EXPECT_FALSE(entries.count("top.txt")) << format.label;
        EXPECT_TRUE(entries.count("empty")) << format.label;
        for (std::string const file : { "new.txt", "renamed/a.txt", "renamed/sub/b.txt" }) {
            ASSERT_TRUE(entries.count(file)) << file;
            EXPECT_TRUE(entries[file].encrypted) << format.label << " " << file;
        }
        EXPECT_EQ(PeerRead(format, archive, "renamed/sub/b.txt"), "bravo bravo") << format.label;
        EXPECT_TRUE(sink->messages.empty()) << format.label;
    }
}

TEST(EncryptedArchiveFolder, AddingNeedsAPasswordWhenNoneIsKnown)
{
    for (auto const& format : kCases) {
        CEncryptedFixture f(format);
        std::string const archive = f.Host("enc.zip");
        auto const before = ReadHostFile(archive);
        // Nobody can tell the password: the archive stays as it was.
        EXPECT_EQ(f.AddNewFile(nullptr), kWrongPassword) << format.label;
        EXPECT_EQ(ReadHostFile(archive), before) << format.label;

        // A sink that can ask does so; a refusal leaves the archive alone.
        CComPtr<CAskingSink> asking(new CAskingSink);
        EXPECT_EQ(f.AddNewFile(asking), E_ABORT) << format.label;
        EXPECT_EQ(asking->questions, 1) << format.label;
        EXPECT_EQ(ReadHostFile(archive), before) << format.label;
        // Deleting copies the encrypted items as they are: no password is asked.
        UInt32 const gone = f.Index(f.top, "top.txt");
        ASSERT_EQ(Query<IFolderActions>(f.top)->DeleteItems(&gone, 1, asking), S_OK) << format.label;
        EXPECT_EQ(asking->questions, 1) << format.label;
        EXPECT_TRUE(ZipEntries(archive)["dir/a.txt"].encrypted) << format.label;

        // The panel's sink gives one: the new item takes it and the archive's method.
        CComPtr<CUpdateSink> sink(new CUpdateSink);
        sink->password = "other pass";
        ASSERT_EQ(f.AddNewFile(sink), S_OK) << format.label;
        auto entries = ZipEntries(archive);
        EXPECT_TRUE(entries["new.txt"].encrypted) << format.label;
        EXPECT_EQ(entries["new.txt"].method == kAesMethod, format.aes) << format.label;
        EXPECT_EQ(PeerRead(format, archive, "new.txt", "other pass"), "brand new") << format.label;
        EXPECT_EQ(PeerRead(format, archive, "dir/a.txt"), "alpha") << format.label;
    }
}

TEST(EncryptedArchiveFolder, APasswordGivenForAPlainArchive)
{
    // Zip encrypts the new items (ZipCrypto), 7z with AES-256; formats that
    // cannot encrypt refuse the change rather than store the files in the clear.
    for (auto const& format : kFormats) {
        CArchiveFixture f;
        f.Make(format);
        f.scratch.MakeFile("add/new.txt", "brand new");
        f.Open(format.name);
        std::string const archive = f.Host(format.name);
        auto const before = ReadHostFile(archive);
        CComPtr<CUpdateSink> sink(new CUpdateSink);
        sink->password = kSecret;
        const wchar_t* const names[] = { L"new.txt" };
        HRESULT const added = Query<IFolderActions>(f.top)->CopyItemsFrom(f.FolderPath("add").Ptr(), names, 1, sink);
        if (format.kind == "Zip") {
            ASSERT_EQ(added, S_OK);
            auto entries = ZipEntries(archive);
            EXPECT_TRUE(entries["new.txt"].encrypted);
            EXPECT_FALSE(entries["top.txt"].encrypted);
            EXPECT_EQ(PeerRead(kCases[0], archive, "new.txt"), "brand new");
        } else if (format.kind == "7z") {
            ASSERT_EQ(added, S_OK);
            EXPECT_EQ(Listing(archive).count("new.txt"), 1u) << "the names stay open";
            auto const clear = HandlerTest::RunTool({ "bsdtar", "-xOf", archive, "new.txt" });
            EXPECT_EQ(clear.output.find("brand new"), std::string::npos) << "the new item is not stored in the clear";
        } else {
            EXPECT_EQ(added, E_NOTIMPL) << format.name;
            EXPECT_EQ(ReadHostFile(archive), before) << format.name;
            EXPECT_FALSE(sink->messages.empty()) << format.name;
        }
    }
}
