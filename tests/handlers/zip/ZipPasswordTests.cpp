// Passwords: asked once per extraction, and a wrong one is reported per item
// as a data or CRC error, never as good data.
#include "ZipTestSupport.h"

#include "engine/contract/ItemProperty.h"

#include <gtest/gtest.h>

using namespace ZipTest;

namespace {

struct CPasswordCase {
    const char* name;
    const wchar_t* encryption;
    const wchar_t* method;
};

std::vector<CPasswordCase> const kPasswordCases = {
    { "ZipCryptoDeflate", L"ZIPCRYPTO", L"Gemb" },
    { "ZipCryptoStore", L"ZIPCRYPTO", L"Copy" },
    { "Aes256Deflate", L"AES256", L"Gemb" },
    { "Aes128Deflate64", L"AES128", L"Gemb64" },
};

// Enough items that a wrong ZipCrypto password passes the one-byte check now
// and then, which the CRC must then catch.
constexpr int kItems = 24;

class WrongPassword : public testing::TestWithParam<CPasswordCase> { };

TEST_P(WrongPassword, FailsEveryEncryptedItemAndAsksOnce)
{
    CTestFolder temp;
    CComPtr<CMemoryUpdateCallback> writer(new CMemoryUpdateCallback);
    for (int i = 0; i < kItems; ++i)
        writer->items.push_back(CUpdateItem::File(L"f" + std::to_wstring(i), MakeText(2000 + 100 * i, static_cast<unsigned>(i))));
    writer->password = L"right";
    auto const archive = temp / "locked.zip";
    ASSERT_EQ(WriteZip(archive, *writer, { { L"em", PropText(GetParam().encryption) }, { L"m", PropText(GetParam().method) } }), S_OK);
    EXPECT_EQ(writer->passwordRequests, 1);

    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(archive), reader), S_OK);
    for (bool test : { false, true }) {
        CComPtr<CMemoryExtractCallback> callback(new CMemoryExtractCallback);
        callback->password = L"wrong";
        ASSERT_EQ(ExtractAll(reader, test, *callback), S_OK);
        EXPECT_EQ(callback->passwordRequests, 1);
        int failures = 0;
        for (auto const& [index, item] : callback->items) {
            EXPECT_TRUE(item.result == static_cast<Int32>(ItemResult::DataError) || item.result == static_cast<Int32>(ItemResult::CrcError))
                << index;
            failures += item.result != static_cast<Int32>(ItemResult::Ok);
            EXPECT_TRUE(item.data.empty() || !test);
            EXPECT_EQ(GetBool(reader, index, kpidEncrypted), true);
        }
        EXPECT_EQ(failures, kItems);
    }
    CComPtr<CMemoryExtractCallback> right(new CMemoryExtractCallback);
    right->password = L"right";
    ASSERT_EQ(ExtractAll(reader, false, *right), S_OK);
    for (auto const& [index, item] : right->items)
        EXPECT_EQ(item.result, static_cast<Int32>(ItemResult::Ok)) << index;
}

INSTANTIATE_TEST_SUITE_P(Ciphers, WrongPassword, testing::ValuesIn(kPasswordCases),
                         [](testing::TestParamInfo<CPasswordCase> const& test) { return std::string(test.param.name); });

}

TEST(Password, CancelledPromptEndsTheExtraction)
{
    CTestFolder temp;
    CComPtr<CMemoryUpdateCallback> writer(new CMemoryUpdateCallback);
    writer->items = { CUpdateItem::File(L"plain.txt", ToBytes("plain")), CUpdateItem::File(L"b.txt", ToBytes("b")) };
    writer->password = L"pw";
    auto const archive = temp / "cancel.zip";
    ASSERT_EQ(WriteZip(archive, *writer), S_OK);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(archive), reader), S_OK);
    CComPtr<CMemoryExtractCallback> callback(new CMemoryExtractCallback); // no password: the prompt is cancelled
    EXPECT_EQ(ExtractAll(reader, false, *callback), E_ABORT);
}

TEST(Password, InfoZipNonAsciiPasswordInUtf8IsFound)
{
    // Info-ZIP takes the password's bytes as the terminal gives them (UTF-8
    // here) while the names are not flagged UTF-8: the code page is tried first,
    // then UTF-8.
    if (!HaveTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    CTestFolder temp;
    WriteFileBytes(temp / "a.txt", MakeText(3000));
    auto const archive = temp / "utf8pw.zip";
    ASSERT_EQ(RunTool({ "zip", "-q", "-P", "密码pw", archive.string(), "a.txt" }, temp.Path()).exitCode, 0);
    CCorpus corpus;
    corpus.files["a.txt"] = MakeText(3000);
    ExpectHoldsCorpus(archive, corpus, std::wstring(L"密码pw"));
}

TEST(Password, EveryInfoZipArchiveWithANonAsciiPasswordExtracts)
{
    // Each archive gets a fresh random encryption header, so the code page's
    // key passes the one check byte for about one archive in 256 although
    // UTF-8 is right: over 2000 archives that happens every run, and the data
    // must decide.
    if (!HaveTool("zip") || !HaveTool("sh"))
        GTEST_SKIP() << "zip is not installed";
    CTestFolder temp;
    Bytes const contents = MakeText(700, 3);
    WriteFileBytes(temp / "a.txt", contents);
    constexpr int kArchives = 2000;
    std::string const loop = "i=0; while [ $i -lt " + std::to_string(kArchives)
        + " ]; do zip -q -P '密码pw' a$i.zip a.txt || exit 1; i=$((i+1)); done";
    auto const made = RunTool({ "sh", "-c", loop }, temp.Path());
    ASSERT_EQ(made.exitCode, 0) << made.output;
    CCorpus corpus;
    corpus.files["a.txt"] = contents;
    for (int i = 0; i < kArchives && !HasFailure(); ++i) {
        SCOPED_TRACE("archive " + std::to_string(i));
        ExpectHoldsCorpus(temp / ("a" + std::to_string(i) + ".zip"), corpus, std::wstring(L"密码pw"));
    }
}

// Listing a plain archive must not pay for loading libcrypto: the handler
// loads it when an item is encrypted or decrypted, never at its own load.
TEST(Password, HandlerLibraryLoadsLibcryptoOnlyWhenEncryptionIsUsed)
{
    std::vector<std::string> const needed = HandlerTest::CHandlerLibrary::NeededLibraries("Zip");
    ASSERT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
    for (std::string const& library : needed)
        EXPECT_NE(library.rfind("libcrypto", 0), 0u) << library;
}
