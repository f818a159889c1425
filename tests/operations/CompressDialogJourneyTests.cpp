// The compress dialog in the running program, end to end: an add command with
// "-ad" opens it, the test picks a type, a level, an entry of the hidden
// dictionary and word-size lists and a password as the case says, the driver
// writes the archive, and the peer tools read it back: Info-ZIP unzip and
// bsdtar for Zip, bsdtar and python3-py7zr for 7z, GNU tar, bzip2 and gzip.
// One program per type, every level of that type and the lists' first,
// default and last entries in it, on small inputs.
#include "handlers/common/HandlerTestKit.h"
#include "operations/CompressDriver.h"
#include "platform/system/DevicePath.h"
#include "tests/operations/OperationsProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace HandlerTest;

constexpr int kTypeId = 1041;
constexpr int kLevelId = 1055;
constexpr int kDictionaryId = 1051;
constexpr int kWordSizeId = 1052;
constexpr int kNameId = 1035;
constexpr int kPasswordId = 1000;
constexpr int kConfirmationId = 1003;
constexpr int kAesId = 1040;
constexpr int kHeaderId = 1043;

// Which entry of a hidden list a case takes.
enum class Pick { Default, First, Last };

struct CJourney {
    std::wstring level;
    Pick dictionary = Pick::Default;
    Pick wordSize = Pick::Default;
    std::wstring password = {};
    bool aes = false;
    bool header = false;
};

// How the peers read one type's archives.
enum class Peers { Zip, Zip64, SevenZip, Tar, BZip2, GZip };

struct CTypeJourneys {
    const wchar_t* type;
    const char* extension;
    Peers peers;
    std::vector<std::wstring> levels;
    bool hasDictionary; // the dictionary list holds more than one entry
    bool hasWordSize;
    std::vector<CJourney> passwordCases;
};

void PrintTo(CTypeJourneys const& type, std::ostream* out) { *out << EncodeUtf8Replacing(type.type); }

const std::vector<std::wstring> kEveryLevel { L"复制", L"最快", L"快速", L"常规", L"较小", L"最小" };

std::vector<CTypeJourneys> const& TypeJourneys()
{
    static std::vector<CTypeJourneys> const types {
        { L"Zip", "zip", Peers::Zip, kEveryLevel, false, true,
          { { L"常规", Pick::Default, Pick::Default, L"zip-crypto", false, false },
            { L"常规", Pick::Default, Pick::Default, L"zip-aes", true, false } } },
        { L"Zip 64", "zip", Peers::Zip64, kEveryLevel, false, true,
          { { L"最小", Pick::Default, Pick::Default, L"zip64-crypto", false, false } } },
        // No peer here reads BZip2 under AES (bsdtar decrypts only stored
        // and deflated items): this type's password case is Zip's own,
        // which unzip reads.
        { L"Zip - BZip2", "zip", Peers::Zip, kEveryLevel, true, false,
          { { L"常规", Pick::Default, Pick::Default, L"bzip2-crypto", false, false } } },
        { L"7z - LZMA", "7z", Peers::SevenZip, kEveryLevel, true, true,
          { { L"常规", Pick::Default, Pick::Default, L"lzma 密码", true, true },
            { L"最快", Pick::Default, Pick::Default, L"lzma", false, false } } },
        { L"7z - PPMd", "7z", Peers::SevenZip, kEveryLevel, true, true, {} },
        { L"7z - BZip2", "7z", Peers::SevenZip, kEveryLevel, true, false,
          { { L"常规", Pick::Default, Pick::Default, L"bzip2 密码", true, false } } },
        { L"Tar", "tar", Peers::Tar, { L"复制" }, false, false, {} },
        { L"BZip2", "bz2", Peers::BZip2, { L"最快", L"快速", L"常规", L"较小", L"最小" }, false, false, {} },
        { L"GZip", "gz", Peers::GZip, { L"常规", L"较小", L"最小" }, false, false, {} },
    };
    return types;
}

// Every level with the lists' defaults, then at level 常规 the first and the
// last entry of each list that offers a choice, then the password cases.
std::vector<CJourney> JourneysOf(CTypeJourneys const& type)
{
    std::vector<CJourney> journeys;
    for (auto const& level : type.levels)
        journeys.push_back({ level });
    for (Pick pick : { Pick::First, Pick::Last }) {
        if (type.hasDictionary)
            journeys.push_back({ L"常规", pick, Pick::Default });
        if (type.hasWordSize)
            journeys.push_back({ L"常规", Pick::Default, pick });
    }
    journeys.insert(journeys.end(), type.passwordCases.begin(), type.passwordCases.end());
    return journeys;
}

std::string Describe(CTypeJourneys const& type, CJourney const& journey)
{
    auto const pick = [](Pick p) { return p == Pick::Default ? "default" : p == Pick::First ? "first" : "last"; };
    return EncodeUtf8Replacing(type.type) + ", " + EncodeUtf8Replacing(journey.level) + ", dictionary " + pick(journey.dictionary)
           + ", word size " + pick(journey.wordSize) + (journey.password.empty() ? "" : ", password ")
           + EncodeUtf8Replacing(journey.password) + (journey.aes ? " AES" : "") + (journey.header ? " with header" : "");
}

class CompressDialogJourney : public ::testing::TestWithParam<CTypeJourneys> {
protected:
    void SetUp() override
    {
        for (const char* tool : { "unzip", "bsdtar", "tar", "bzip2", "gzip" }) {
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is needed";
        }
        if (RunTool({ "/usr/bin/python3", "-c", "import py7zr" }).exitCode != 0)
            GTEST_SKIP() << "python3-py7zr is needed";
        m_text = MakeText(20000, 7);
        m_noise = MakeNoise(3000, 8);
        Write("in/text.txt", m_text);
        Write("in/sub/noise.bin", m_noise);
        fs::create_directories(Host("out"));
        m_program.Start();
    }
    std::string Host(std::string const& name) const { return m_program.Folder().HostOf(name); }
    void Write(std::string const& name, Bytes const& data)
    {
        fs::create_directories(fs::path(Host(name)).parent_path());
        WriteFileBytes(Host(name), data);
    }
    CUiTestKit& Kit() { return m_program.Kit(); }
    HWND Item(int id) { return Kit().FindById(id, Kit().Foreground()); }
    // Selects the first, default or last entry of a hidden list: they take no
    // taps, so the selection is set as the dialog itself sets it.
    void PickHidden(int id, Pick pick)
    {
        if (pick == Pick::Default)
            return;
        HWND const list = GetDlgItem(Kit().Foreground(), id);
        ASSERT_TRUE(list);
        Kit().OnUiThread([list, pick] {
            LRESULT const count = SendMessage(list, CB_GETCOUNT, 0, 0);
            SendMessage(list, CB_SETCURSEL, pick == Pick::First ? 0 : static_cast<WPARAM>(count - 1), 0);
            return 0;
        });
    }
    void GivePassword(CJourney const& journey)
    {
        Kit().SoftKey(1);
        ASSERT_TRUE(Kit().FindByClass(L"#32768")) << "the menu is open";
        Kit().Key(VK_DOWN);
        Kit().Key(VK_RETURN);
        HWND const box = Kit().Foreground();
        ASSERT_EQ(CUiTestKit::Text(box), L"密码");
        Kit().Tap(Kit().FindById(kPasswordId, box));
        Kit().Type(journey.password);
        Kit().Tap(Kit().FindById(kConfirmationId, box));
        Kit().Type(journey.password);
        if ((CUiTestKit::Check(Kit().FindById(kAesId, box)) == BST_CHECKED) != journey.aes)
            Kit().Tap(Kit().FindById(kAesId, box));
        if (journey.header)
            Kit().Tap(Kit().FindById(kHeaderId, box));
        Kit().TapTitleOk();
        ASSERT_NE(Kit().Foreground(), box);
    }
    // Runs the command through the dialog; answers the archive's host path.
    std::string Compress(CTypeJourneys const& type, CJourney const& journey, int number)
    {
        std::string const name = "case" + std::to_string(number);
        std::wstring command = L"a -ad -tzip \"" + m_program.Device("out/" + name + ".zip") + L"\" \""
                               + m_program.Device("in/text.txt") + L"\" ";
        if (type.peers != Peers::BZip2 && type.peers != Peers::GZip)
            command += L"\"" + m_program.Device("in/sub") + L"\" ";
        m_program.Post([this, command] { m_result = CompressWithCommand(CWideString(command.c_str())); });
        EXPECT_EQ(CUiTestKit::Text(Kit().Foreground()), L"添加到压缩文件");
        EXPECT_TRUE(Kit().ChooseEntry(Item(kTypeId), type.type));
        EXPECT_EQ(CUiTestKit::Items(Item(kLevelId)), type.levels);
        EXPECT_TRUE(Kit().ChooseEntry(Item(kLevelId), journey.level));
        PickHidden(kDictionaryId, journey.dictionary);
        PickHidden(kWordSizeId, journey.wordSize);
        if (!journey.password.empty())
            GivePassword(journey);
        EXPECT_EQ(CUiTestKit::Text(Item(kNameId)),
                  std::wstring(name.begin(), name.end()) + L"."
                      + std::wstring(type.extension, type.extension + std::strlen(type.extension)));
        Kit().TapTitleOk();
        m_program.WaitForOperation();
        if (CUiTestKit::ForegroundMessageBox()) {
            std::string log;
            for (auto const& line : m_program.LogLines())
                log += EncodeUtf8Replacing(line) + "\n";
            ADD_FAILURE() << "the driver says: " << EncodeUtf8Replacing(m_program.BoxText()) << "\n" << log;
            m_program.AnswerBox(IDOK);
            m_program.WaitForOperation();
        }
        EXPECT_TRUE(m_program.PostedActionDone());
        EXPECT_TRUE(m_result) << "the driver reports success";
        return Host("out/" + name + "." + type.extension);
    }
    void ExpectInputs(fs::path const& folder, bool withSub, std::string const& what)
    {
        EXPECT_EQ(ReadFileBytes(folder / "text.txt"), m_text) << what;
        if (withSub) {
            EXPECT_EQ(ReadFileBytes(folder / "sub" / "noise.bin"), m_noise) << what;
        }
    }
    // The peers read the archive; what they extract equals the inputs.
    void ExpectPeersRead(CTypeJourneys const& type, CJourney const& journey, std::string const& archive,
                         std::string const& what)
    {
        ASSERT_TRUE(fs::exists(archive)) << what;
        std::string const password = EncodeUtf8Replacing(journey.password);
        std::string const out = archive + ".out";
        auto const extractWith = [&](std::vector<std::string> command, std::string const& tool) {
            fs::remove_all(out);
            fs::create_directories(out);
            CToolResult const result = RunTool(command, out);
            EXPECT_EQ(result.exitCode, 0) << what << ", " << tool << ": " << result.output;
            ExpectInputs(out, true, what + ", " + tool);
        };
        switch (type.peers) {
        case Peers::Zip:
        case Peers::Zip64:
            if (!journey.aes) {
                // Info-ZIP reads Zip encryption; it knows no AES.
                std::vector<std::string> unzip { "unzip", "-q" };
                if (!password.empty())
                    unzip.insert(unzip.end(), { "-P", password });
                unzip.push_back(archive);
                extractWith(unzip, "unzip");
            }
            // bsdtar reads no Deflate64, and decrypts only deflated items.
            if (type.peers == Peers::Zip && (password.empty() || std::wstring(type.type) == L"Zip")) {
                std::vector<std::string> bsdtar { "bsdtar" };
                if (!password.empty())
                    bsdtar.insert(bsdtar.end(), { "--passphrase", password });
                bsdtar.insert(bsdtar.end(), { "-xf", archive });
                extractWith(bsdtar, "bsdtar");
            }
            break;
        case Peers::SevenZip:
            // bsdtar reads no encrypted 7z, py7zr no PPMd.
            if (password.empty())
                extractWith({ "bsdtar", "-xf", archive }, "bsdtar");
            if (std::wstring(type.type) != L"7z - PPMd")
                extractWith({ "/usr/bin/python3", "-c",
                          "import sys, py7zr\n"
                          "with py7zr.SevenZipFile(sys.argv[1], 'r', password=sys.argv[2] or None) as z:\n"
                          "    z.extractall('.')\n",
                          archive, password },
                        "py7zr");
            break;
        case Peers::Tar:
            extractWith({ "tar", "-xf", archive }, "GNU tar");
            extractWith({ "bsdtar", "-xf", archive }, "bsdtar");
            break;
        case Peers::BZip2:
        case Peers::GZip: {
            fs::remove_all(out);
            fs::create_directories(out);
            const char* tool = type.peers == Peers::BZip2 ? "bzip2" : "gzip";
            CToolResult const result = RunTool({ tool, "-dc", archive }, out, nullptr, fs::path(out) / "text.txt");
            EXPECT_EQ(result.exitCode, 0) << what << ", " << tool << ": " << result.output;
            ExpectInputs(out, false, what + ", " + tool);
            break;
        }
        }
    }

    COperationsProgram m_program;
    Bytes m_text;
    Bytes m_noise;
    std::atomic<bool> m_result { false };
};

TEST_P(CompressDialogJourney, EveryChoiceGivesAnArchiveThePeersRead)
{
    CTypeJourneys const& type = GetParam();
    int number = 0;
    for (auto const& journey : JourneysOf(type)) {
        std::string const what = Describe(type, journey);
        std::string const archive = Compress(type, journey, ++number);
        if (::testing::Test::HasFatalFailure())
            return;
        ExpectPeersRead(type, journey, archive, what);
    }
}

// py7zr reads no PPMd, bsdtar no encrypted 7z: a PPMd archive with a
// password has no peer, so the 7z - PPMd type has no password case here.
INSTANTIATE_TEST_SUITE_P(Types, CompressDialogJourney, ::testing::ValuesIn(TypeJourneys()),
                         [](::testing::TestParamInfo<CTypeJourneys> const& typeInfo) {
                             std::string name;
                             for (wchar_t c : std::wstring(typeInfo.param.type)) {
                                 if (std::iswalnum(static_cast<wint_t>(c)))
                                     name += static_cast<char>(c);
                             }
                             return name;
                         });

}
