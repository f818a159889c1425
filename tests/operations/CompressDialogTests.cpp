// The compress dialog on the headless display: the name it starts from, the
// lists each type and level fill (the hidden dictionary and word-size lists
// included) and what OK leaves for the driver, the password state line and
// the refusal of a Zip password outside ASCII, the update mode and the folder
// list with its history.
#include "operations/CompressDialog.h"
#include "operations/DialogTestSupport.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Control ids in the compress dialog's template; each helper finds its control by one of these
// numbers inside the foreground dialog.
constexpr int kFolderId = 1034;
constexpr int kNameId = 1035;
constexpr int kTypeId = 1041;
constexpr int kModeId = 1039;
constexpr int kLevelId = 1055;
constexpr int kPasswordStateId = 1005;
// The password dialog's fields.
constexpr int kPasswordId = 1000;
constexpr int kConfirmationId = 1003;
constexpr int kAesId = 1040;
constexpr int kHeaderId = 1043;

// Members are built in declaration order, so m_environment exists before the dialog and the kit
// and is destroyed after them.
class CompressDialogTest : public ::testing::Test {
protected:
    void Open(std::wstring const& baseName = L"report.doc", std::wstring const& archivePath = {})
    {
        // The dialog opens from these two choices: the default base name report.doc gives the name
        // report.zip, and an empty archive path leaves the folder choice to the dialog.
        m_dialog.m_choices.archiveBaseName = baseName.c_str();
        m_dialog.m_choices.archivePath = archivePath.c_str();
        StartDialog(m_kit, m_dialog, CCompressDialog::kTemplateId);
        // The type list must exist before any test taps or reads the dialog's controls.
        ASSERT_TRUE(m_kit.FindById(kTypeId));
    }
    HWND Item(int id) { return m_kit.FindById(id, m_kit.Foreground()); }
    // Opens the right key's menu and takes entry 1 (密码) or 2 (文件夹).
    void MenuEntry(int entry)
    {
        m_kit.SoftKey(1);
        // #32768 is the Windows menu window class, so this proves the soft key opened a popup
        // menu.
        ASSERT_TRUE(m_kit.FindByClass(L"#32768")) << "the menu is open";
        // Entry 0 is the menu's top item and each Down moves one entry, so entry 1 (密码) takes one
        // press and entry 2 (文件夹) takes two.
        for (int i = 0; i < entry; ++i)
            m_kit.Key(VK_DOWN);
        m_kit.Key(VK_RETURN);
    }
    // Gives a password through the password dialog (twice, masked).
    void GivePassword(std::wstring const& password, bool aes, bool header)
    {
        MenuEntry(1);
        HWND const box = m_kit.Foreground();
        ASSERT_EQ(CUiTestKit::Text(box), L"密码");
        m_kit.Tap(m_kit.FindById(kPasswordId, box));
        m_kit.Type(password);
        m_kit.Tap(m_kit.FindById(kConfirmationId, box));
        m_kit.Type(password);
        // A tap flips the AES box and the dialog may open with it already checked, because the AES
        // choice is remembered in the settings, so it is tapped only when its state differs from
        // the wanted one.
        if ((CUiTestKit::Check(m_kit.FindById(kAesId, box)) == BST_CHECKED) != aes)
            m_kit.Tap(m_kit.FindById(kAesId, box));
        // The header box is tapped once when wanted, so this relies on it starting unchecked.
        if (header)
            m_kit.Tap(m_kit.FindById(kHeaderId, box));
        if (header && aes)
            CUiTestKit::Screenshot("password-dialog-new-7z-archive");
        m_kit.TapTitleOk();
        // If the dialog were still in front, the next taps would land in the password box instead
        // of the compress dialog.
        ASSERT_NE(m_kit.Foreground(), box) << "the password dialog closed";
    }

    CDialogTestEnvironment m_environment;
    CCompressDialog m_dialog;
    CUiTestKit m_kit;
};

TEST(CompressDialogName, StartsFromTheBaseNameWithoutItsExtension)
{
    struct Case {
        const wchar_t* baseName;
        const wchar_t* name;
    };
    const Case cases[] = {
        { L"report.doc", L"report.zip" },  { L".profile", L".profile.zip" },
        { L"a.b.c", L"a.b.zip" },          { L"plain", L"plain.zip" },
        { L"dir.d\\notes", L"notes.zip" }, { L"dir\\.hidden", L".hidden.zip" },
        { L"dir/x.tar", L"x.zip" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(std::wstring(InitialArchiveName(c.baseName).Ptr()), c.name) << c.baseName;
}

TEST(CompressDialogName, ZipPasswordsHoldOnlyCharactersFrom0x20To0x7F)
{
    // Both bounds are inside the range: space is 0x20 and \x7F is the top. The empty password also
    // passes.
    EXPECT_TRUE(IsZipPassword(L" ~Az09\x7F"));
    EXPECT_TRUE(IsZipPassword(L""));
    EXPECT_FALSE(IsZipPassword(L"p\u00E4ss"));
    // A tab (0x09) falls below the range, and ä (0xE4) falls above it.
    EXPECT_FALSE(IsZipPassword(L"tab\there"));
    EXPECT_FALSE(IsZipPassword(L"密码"));
}

TEST_F(CompressDialogTest, StartsWithTheNameTheListsAndTheTexts)
{
    Open(L".profile");
    HWND const dialog = m_kit.Foreground();
    EXPECT_EQ(CUiTestKit::Text(dialog), L"添加到压缩文件");
    EXPECT_EQ(CUiTestKit::Text(Item(kNameId)), L".profile.zip");
    EXPECT_EQ(CUiTestKit::Text(Item(kTypeId)), L"Zip");
    EXPECT_EQ(CUiTestKit::Items(Item(kModeId)),
              (std::vector<std::wstring> { L"添加并替换", L"添加并更新", L"刷新", L"同步" }));
    EXPECT_EQ(CUiTestKit::Text(Item(kModeId)), L"添加并替换");
    EXPECT_EQ(CUiTestKit::Items(Item(kLevelId)),
              (std::vector<std::wstring> { L"复制", L"最快", L"快速", L"常规", L"较小", L"最小" }));
    EXPECT_EQ(CUiTestKit::Text(Item(kLevelId)), L"常规");
    EXPECT_EQ(CUiTestKit::Text(Item(kPasswordStateId)), L"没有设置密码");
    EXPECT_EQ(CUiTestKit::SoftKeyText(0), L"取消");
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"菜单");
    // Ids 1067 and 1051 are the solid choice and the dictionary list, which the type tests still
    // read through the choices OK leaves.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 1067))) << "the solid choice is hidden";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 1051))) << "the dictionary list is hidden";
    CUiTestKit::Screenshot("compress-dialog");
    m_kit.Tap(Item(kTypeId));
    // Nine types, the same ones the end-to-end journeys cover.
    ASSERT_EQ(CUiTestKit::Items(Item(kTypeId)).size(), 9u);
    CUiTestKit::Screenshot("compress-dialog-type-list");
    // Escape closes the open list without changing the selection.
    m_kit.Key(VK_ESCAPE);
    EXPECT_EQ(CUiTestKit::Text(Item(kTypeId)), L"Zip") << "Escape keeps the type";
    // Soft key 0 is 取消, so the dialog must end with IDCANCEL.
    m_kit.SoftKey(0);
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(m_kit.Result(), IDCANCEL);
}

// What OK leaves for each type at a level: the method and the defaults of the
// hidden dictionary and word-size lists (-1: not set).
struct CTypeCase {
    const wchar_t* type;
    // An empty string keeps the level that was selected at first; for Zip that level is 常规, which
    // gives 5.
    const wchar_t* level; // empty: the level selected at first
    std::vector<std::wstring> levels;
    const wchar_t* typeName;
    const wchar_t* method;
    int levelValue;
    Int64 dictionary;
    int wordSize;
    const wchar_t* name;
};

class CompressDialogTypeTest : public CompressDialogTest, public ::testing::WithParamInterface<CTypeCase> {};

const std::vector<std::wstring> kEveryLevel { L"复制", L"最快", L"快速", L"常规", L"较小", L"最小" };
constexpr Int64 kKB = 1024;
constexpr Int64 kMB = 1024 * 1024;

// The levels map 复制 0, 最快 1, 快速 3, 常规 5, 较小 7, 最小 9. The defaults then follow the level. For Zip,
// the word size is 32 at levels 1 and 5 and 128 at level 9. For LZMA, the dictionary is 64 KB at
// 1, 4 MB at 5 and 64 MB at 9. For BZip2, it is 100 KB at 1, 500 KB at 3 and 900 KB at 9. Zip 64
// still reports the type Zip, with method GEMB64.
const CTypeCase kTypeCases[] = {
    { L"Zip", L"最快", kEveryLevel, L"Zip", L"GEMB", 1, -1, 32, L"report.zip" },
    { L"Zip", L"", kEveryLevel, L"Zip", L"GEMB", 5, -1, 32, L"report.zip" },
    { L"Zip", L"最小", kEveryLevel, L"Zip", L"GEMB", 9, -1, 128, L"report.zip" },
    { L"Zip 64", L"较小", kEveryLevel, L"Zip", L"GEMB64", 7, -1, 64, L"report.zip" },
    { L"Zip - BZip2", L"快速", kEveryLevel, L"Zip", L"BZip2", 3, 500 * kKB, -1, L"report.zip" },
    { L"Zip - BZip2", L"最快", kEveryLevel, L"Zip", L"BZip2", 1, 100 * kKB, -1, L"report.zip" },
    { L"7z - LZMA", L"", kEveryLevel, L"7z", L"LZMA", 5, 4 * kMB, 32, L"report.7z" },
    { L"7z - LZMA", L"最快", kEveryLevel, L"7z", L"LZMA", 1, 64 * kKB, 32, L"report.7z" },
    { L"7z - LZMA", L"最小", kEveryLevel, L"7z", L"LZMA", 9, 64 * kMB, 64, L"report.7z" },
    { L"7z - PPMd", L"较小", kEveryLevel, L"7z", L"PPMd", 7, 64 * kMB, 16, L"report.7z" },
    { L"7z - PPMd", L"复制", kEveryLevel, L"7z", L"PPMd", 0, 4 * kMB, 4, L"report.7z" },
    { L"7z - BZip2", L"最小", kEveryLevel, L"7z", L"BZip2", 9, 900 * kKB, -1, L"report.7z" },
    { L"Tar", L"", { L"复制" }, L"Tar", L"", 0, -1, -1, L"report.tar" },
    { L"BZip2", L"", { L"最快", L"快速", L"常规", L"较小", L"最小" }, L"BZip2", L"", 5, -1, -1, L"report.bz2" },
    { L"GZip", L"最小", { L"常规", L"较小", L"最小" }, L"GZip", L"", 9, -1, -1, L"report.gz" },
};

TEST_P(CompressDialogTypeTest, OkLeavesTheMethodAndTheDefaultsOfTheLevel)
{
    CTypeCase const& c = GetParam();
    Open();
    ASSERT_TRUE(m_kit.ChooseEntry(Item(kTypeId), c.type));
    EXPECT_EQ(CUiTestKit::Items(Item(kLevelId)), c.levels);
    // A first character of zero marks the empty level: no level is chosen and the initial one
    // stays.
    if (*c.level) {
        ASSERT_TRUE(m_kit.ChooseEntry(Item(kLevelId), c.level));
    }
    EXPECT_EQ(CUiTestKit::Text(Item(kNameId)), c.name) << "the name's ending follows the type";
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    CCompressChoices const& choices = m_dialog.m_choices;
    EXPECT_EQ(std::wstring(choices.typeName.Ptr()), c.typeName);
    EXPECT_EQ(std::wstring(choices.methodName.Ptr()), c.method);
    EXPECT_EQ(choices.level, c.levelValue);
    EXPECT_EQ(choices.dictionarySize, c.dictionary);
    EXPECT_EQ(choices.wordSize, c.wordSize);
    // These flags carry no value of their own in the case; they are derived from the method and
    // the type name. A solid choice is offered exactly for 7z.
    EXPECT_EQ(choices.methodIsPpmd, std::wstring(c.method) == L"PPMd");
    EXPECT_EQ(choices.is7z, std::wstring(c.typeName) == L"7z");
    EXPECT_EQ(choices.solidOffered, choices.is7z);
    EXPECT_EQ(Settings().Compress.Level, c.levelValue) << "the level is remembered";
    EXPECT_TRUE(choices.encryptionMethod.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Types, CompressDialogTypeTest, ::testing::ValuesIn(kTypeCases));

// A password given through the password dialog: the state line and what OK
// leaves (7z encrypts with AES-256 whatever the box says).
struct CPasswordCase {
    const wchar_t* type;
    const wchar_t* password;
    bool aes;
    bool header;
    const wchar_t* state;
    const wchar_t* encryption;
};

class CompressDialogPasswordTest : public CompressDialogTest, public ::testing::WithParamInterface<CPasswordCase> {};

// The state line follows the password dialog's boxes, but the encryption does not for 7z. The PPMd
// row leaves AES unchecked and shows Zip, yet OK still leaves AES256. Header appears in the state
// line only when its box was checked.
const CPasswordCase kPasswordCases[] = {
    { L"Zip", L"secret", false, false, L"密码设置, Zip", L"ZIPCRYPTO" },
    { L"Zip 64", L"secret", true, false, L"密码设置, AES-256", L"AES256" },
    { L"7z - LZMA", L"秘密", true, false, L"密码设置, AES-256", L"AES256" },
    { L"7z - BZip2", L"秘密", true, true, L"密码设置, AES-256, Header", L"AES256" },
    { L"7z - PPMd", L"秘密", false, true, L"密码设置, Zip", L"AES256" },
};

TEST_P(CompressDialogPasswordTest, TheStateLineAndTheEncryptionFollowThePasswordDialog)
{
    CPasswordCase const& c = GetParam();
    Open();
    ASSERT_TRUE(m_kit.ChooseEntry(Item(kTypeId), c.type));
    GivePassword(c.password, c.aes, c.header);
    EXPECT_EQ(CUiTestKit::Text(Item(kPasswordStateId)), c.state);
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    CCompressChoices const& choices = m_dialog.m_choices;
    EXPECT_TRUE(choices.passwordEnabled);
    EXPECT_EQ(std::wstring(choices.password.Ptr()), c.password);
    EXPECT_EQ(std::wstring(choices.encryptionMethod.Ptr()), c.encryption);
    EXPECT_EQ(choices.encryptHeaders, c.header);
    EXPECT_EQ(Settings().Compress.bAES, c.aes ? 1 : 0) << "the password dialog remembers the AES choice";
}

INSTANTIATE_TEST_SUITE_P(Variants, CompressDialogPasswordTest, ::testing::ValuesIn(kPasswordCases));

// The second password dialog is cancelled after a first password was given. The state line then
// returns to 没有设置密码 instead of keeping the earlier password.
TEST_F(CompressDialogTest, CancellingThePasswordDialogLeavesNoPasswordAndTheTypesAfterGZipTakeNone)
{
    Open();
    GivePassword(L"secret", true, false);
    EXPECT_EQ(CUiTestKit::Text(Item(kPasswordStateId)), L"密码设置, AES-256");
    MenuEntry(1);
    HWND const box = m_kit.Foreground();
    ASSERT_EQ(CUiTestKit::Text(box), L"密码");
    m_kit.SoftKey(1); // 取消
    ASSERT_NE(m_kit.Foreground(), box);
    EXPECT_EQ(CUiTestKit::Text(Item(kPasswordStateId)), L"没有设置密码");

    GivePassword(L"secret", false, false);
    // After a password is given, switching to Tar makes the menu's 密码 entry open nothing. OK then
    // leaves no password and no encryption.
    ASSERT_TRUE(m_kit.ChooseEntry(Item(kTypeId), L"Tar"));
    MenuEntry(1);
    EXPECT_EQ(CUiTestKit::Text(m_kit.Foreground()), L"添加到压缩文件") << "Tar takes no password: no dialog";
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_FALSE(m_dialog.m_choices.passwordEnabled);
    EXPECT_TRUE(m_dialog.m_choices.password.IsEmpty());
    EXPECT_TRUE(m_dialog.m_choices.encryptionMethod.IsEmpty());
}

TEST_F(CompressDialogTest, TheFolderListAndItsHistory)
{
    // "gone" is never created and "file" is a plain file, so the history mixes missing paths,
    // files and folders.
    m_environment.MakeFolders({ "one", "two", "kept" });
    std::ofstream(m_environment.Host("file")) << "x";
    CSettings& settings = Settings();
    settings.Folder.str1Path = m_environment.Device("one", true).c_str();
    settings.Folder.str2Path = m_environment.Device("gone", true).c_str();
    std::wstring history = m_environment.Device("file", true) + L";" + m_environment.Device("kept", true) + L";";
    // 35 extra folders, h10 to h44, push the history past the 30 entries that are read.
    for (int i = 0; i < 35; ++i) {
        std::string const name = "h" + std::to_string(10 + i);
        m_environment.MakeFolders({ name });
        history += m_environment.Device(name, true) + L";";
    }
    settings.Folder.strFolders = history.c_str();
    // An archive path inside "one" makes that folder the selected entry.
    Open(L"report.doc", m_environment.Device("one", true) + L"report.zip");
    HWND const folders = Item(kFolderId);
    auto const items = CUiTestKit::Items(folders);
    ASSERT_GE(items.size(), 3u);
    // str2Path comes first even though its folder does not exist; str1Path comes next.
    EXPECT_EQ(items[0], m_environment.Device("gone", true)) << "the other pane's folder first, as it stands";
    EXPECT_EQ(items[1], m_environment.Device("one", true));
    EXPECT_EQ(items[2], m_environment.Device("kept", true)) << "a file in the history is not listed";
    EXPECT_EQ(CUiTestKit::Text(folders), m_environment.Device("one", true)) << "the archive's folder is selected";

    ASSERT_TRUE(m_kit.ChooseEntry(Item(kModeId), L"同步"));
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(std::wstring(m_dialog.m_choices.archivePath.Ptr()), m_environment.Device("one", true) + L"report.zip");
    // 同步 is the fourth update mode, so it is stored as 3.
    EXPECT_EQ(m_dialog.m_choices.updateMode, 3);
    // The chosen folder, then those of the list's first 30 entries (gone,
    // one, kept, h10 .. h36) that differ from it and are plain directories.
    std::wstring expected = m_environment.Device("one", true) + L";" + m_environment.Device("kept", true) + L";";
    // gone, one and kept take 3 of the 30 entries read, leaving 27, h10 to h36, while h37 to h44
    // are dropped. gone is not a directory and one is already first, so the result is one, kept,
    // then the 27 others.
    for (int i = 0; i < 27; ++i)
        expected += m_environment.Device("h" + std::to_string(10 + i), true) + L";";
    EXPECT_EQ(std::wstring(settings.Folder.strFolders.Ptr()), expected);
}

TEST_F(CompressDialogTest, AZipPasswordOutsideAsciiIsRefusedAndThe7zTypesTakeIt)
{
    Open();
    GivePassword(L"pässword", false, false);
    // The password dialog accepts ä; the refusal only comes when OK is tapped in the compress
    // dialog.
    EXPECT_EQ(CUiTestKit::Text(Item(kPasswordStateId)), L"密码设置, Zip");
    m_kit.TapTitleOk();
    HWND const box = CUiTestKit::ForegroundMessageBox();
    ASSERT_TRUE(box) << "the password is refused";
    EXPECT_EQ(CUiTestKit::Text(box), L"Password");
    EXPECT_EQ(CUiTestKit::MessageBoxText(box), L"Zip 格式仅支持 ASCII 字符的密码");
    // Return dismisses the message box, and the compress dialog keeps its password and its
    // choices.
    m_kit.Key(VK_RETURN);
    EXPECT_FALSE(m_kit.Finished()) << "the dialog stays open";

    // With the same password kept, choosing a 7z type lets OK finish; the password reaches the
    // choices unchanged.
    ASSERT_TRUE(m_kit.ChooseEntry(Item(kTypeId), L"7z - LZMA"));
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished()) << "7z takes any password";
    CCompressChoices const& choices = m_dialog.m_choices;
    EXPECT_TRUE(choices.passwordEnabled);
    EXPECT_EQ(std::wstring(choices.password.Ptr()), L"pässword");
    EXPECT_EQ(std::wstring(choices.encryptionMethod.Ptr()), L"AES256") << "7z always encrypts with AES-256";
}

}
