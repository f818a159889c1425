// The extract dialog and the password dialog on the headless display: the
// 99-character limit of both, the mask that hides the confirmation, the
// remembered overwrite and path modes, the folder history that keeps entries
// unchecked, and the password manager's entry that asks for the master
// password only once in a run.
#include "operations/DialogTestSupport.h"
#include "operations/ExtractDialog.h"
#include "passwords/MasterPassword.h"
#include "passwords/PasswordDialog.h"
#include "passwords/PasswordStore.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Control ids of the dialogs' templates, used with FindById and GetDlgItem.
constexpr int kFolderId = 1029;
constexpr int kPasswordId = 1000;
constexpr int kMaskId = 1001;
constexpr int kConfirmationId = 1003;
constexpr int kConfirmationLabelId = 1004;
constexpr int kOverwriteId = 1058;
constexpr int kPathId = 1059;
constexpr int kAesId = 1040;
constexpr int kHeaderId = 1043;
// The password list dialog's password field.
constexpr int kListPasswordId = 1008;

class ExtractDialogTest : public ::testing::Test {
protected:
    // The folder is set before the dialog starts. Finding the password field confirms the dialog
    // is up before a test goes on.
    void Open(std::wstring const& folder)
    {
        m_dialog.m_folder = folder.c_str();
        StartDialog(m_kit, m_dialog, CExtractDialog::kTemplateId);
        ASSERT_TRUE(m_kit.FindById(kPasswordId));
    }
    // Searches only the current foreground window, so it finds the extract dialog's controls only
    // while that dialog is in front.
    HWND Item(int id) { return m_kit.FindById(id, m_kit.Foreground()); }
    // Drops any master password held during the test, so the next test starts with none held.
    void TearDown() override { ClearMasterPassword(); }

    // Members are built in this order and destroyed in reverse. The private settings and scratch
    // folder exist before the dialog and kit, and outlive them.
    CDialogTestEnvironment m_environment;
    CExtractDialog m_dialog;
    CUiTestKit m_kit;
};

TEST_F(ExtractDialogTest, APasswordOf100CharactersIsRefusedAnd99AreTaken)
{
    m_environment.MakeFolders({ "out" });
    Open(m_environment.Device("out", true));
    EXPECT_EQ(CUiTestKit::Text(m_kit.Foreground()), L"解压缩...");
    EXPECT_EQ(CUiTestKit::Text(Item(kOverwriteId)), L"重命名") << "rename is the overwrite mode never stored";
    EXPECT_EQ(CUiTestKit::Text(Item(kPathId)), L"完整路径");
    EXPECT_EQ(CUiTestKit::Check(Item(kMaskId)), static_cast<UINT>(BST_CHECKED));
    m_kit.Tap(Item(kPasswordId));
    // The field takes all 100 characters, so the limit is enforced on OK, not while typing.
    m_kit.Type(std::wstring(100, L'p'));
    m_kit.TapTitleOk();
    HWND const box = CUiTestKit::ForegroundMessageBox();
    ASSERT_TRUE(box) << "100 characters are refused";
    EXPECT_EQ(CUiTestKit::Text(box), L"Kelbra Mobile");
    EXPECT_EQ(CUiTestKit::MessageBoxText(box), L"密码不能超过 99 个字符");
    m_kit.Key(VK_RETURN);
    ASSERT_FALSE(m_kit.Finished());
    EXPECT_EQ(m_kit.OnUiThread([] { return GetFocus(); }), Item(kPasswordId)) << "the password field has the focus again";

    // End then Backspace removes one character: 100 - 1 = 99, which OK accepts.
    m_kit.Key(VK_END);
    m_kit.Key(VK_BACK);
    ASSERT_TRUE(m_kit.ChooseEntry(Item(kOverwriteId), L"跳过"));
    ASSERT_TRUE(m_kit.ChooseEntry(Item(kPathId), L"没有路径"));
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(m_kit.Result(), IDOK);
    EXPECT_EQ(std::wstring(m_dialog.m_password.Ptr()), std::wstring(99, L'p'));
    EXPECT_EQ(std::wstring(m_dialog.m_folder.Ptr()), m_environment.Device("out", true));
    // The chosen entries are stored both in the dialog and in the settings, where a later Open
    // reads them back.
    EXPECT_EQ(m_dialog.m_overwriteMode, 2);
    EXPECT_EQ(m_dialog.m_pathMode, 2);
    EXPECT_EQ(Settings().Extract.Overwritemode, 2);
    EXPECT_EQ(Settings().Extract.PMode, 2);
}

TEST_F(ExtractDialogTest, TheMaskShowsThePasswordInPlainAndTheModesComeFromTheSettings)
{
    // Settings preset before Open: the lists must show the entries for these values, proving the
    // modes are read from the settings.
    Settings().Extract.Overwritemode = 4;
    Settings().Extract.PMode = 1;
    Open(m_environment.Device("out", true));
    EXPECT_EQ(CUiTestKit::Text(Item(kOverwriteId)), L"重命名已存在文件");
    EXPECT_EQ(CUiTestKit::Text(Item(kPathId)), L"当前路径");
    HWND const password = Item(kPasswordId);
    // EM_GETPASSWORDCHAR gives '*' while the field is masked and 0 once it shows plain text.
    EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), L'*');
    m_kit.Tap(password);
    m_kit.Type(L"visible");
    CUiTestKit::Screenshot("extract-dialog");
    m_kit.Tap(Item(kOverwriteId));
    CUiTestKit::Screenshot("extract-dialog-overwrite-list");
    // Escape closes the open overwrite list before the mask check box is tapped.
    m_kit.Key(VK_ESCAPE);
    m_kit.Tap(Item(kMaskId));
    EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), 0) << "unmasked: plain text";
    EXPECT_EQ(CUiTestKit::Text(password), L"visible");
    CUiTestKit::Screenshot("extract-dialog-unmasked");
    EXPECT_EQ(m_kit.OnUiThread([] { return GetFocus(); }), Item(kMaskId)) << "the focus returns to the check box";
    m_kit.Tap(Item(kMaskId));
    EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), L'*');
    // Soft key 0 cancels, so the preset overwrite mode 4 must survive.
    m_kit.SoftKey(0);
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(m_kit.Result(), IDCANCEL);
    EXPECT_EQ(Settings().Extract.Overwritemode, 4) << "cancel stores nothing";
}

TEST_F(ExtractDialogTest, TheHistoryKeepsEntriesThatAreNoDirectories)
{
    m_environment.MakeFolders({ "out", "kept" });
    CSettings& settings = Settings();
    // str1Path, str2Path and strFolders seed the history. "p2" is never created on disk.
    settings.Folder.str1Path = m_environment.Device("out", true).c_str();
    settings.Folder.str2Path = m_environment.Device("p2", true).c_str();
    settings.Folder.strFolders = (m_environment.Device("kept", true) + L";").c_str();
    Open(m_environment.Device("out", true));
    HWND const folders = Item(kFolderId);
    // The list shows str2Path, then str1Path, then each strFolders entry.
    EXPECT_EQ(CUiTestKit::Items(folders),
              (std::vector<std::wstring> { m_environment.Device("p2", true), m_environment.Device("out", true),
                                           m_environment.Device("kept", true) }));
    EXPECT_EQ(CUiTestKit::Text(folders), m_environment.Device("out", true));
    // After OK with "out" shown, the stored history begins with out, followed by p2 and kept, each
    // entry ending in ';'.
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    // p2 does not exist, and is kept all the same.
    EXPECT_EQ(std::wstring(settings.Folder.strFolders.Ptr()),
              m_environment.Device("out", true) + L";" + m_environment.Device("p2", true) + L";"
                  + m_environment.Device("kept", true) + L";");
}

// Takes entry 1 of the right key's menu (密码管理器).
void PasswordManagerEntry(CUiTestKit& kit)
{
    // "#32768" is the standard Win32 menu window class, so finding it shows the menu is open. Down
    // then Return picks its entry 1.
    kit.SoftKey(1);
    ASSERT_TRUE(kit.FindByClass(L"#32768")) << "the menu is open";
    kit.Key(VK_DOWN);
    kit.Key(VK_RETURN);
}

TEST_F(ExtractDialogTest, ThePasswordManagerAsksForANewMasterPasswordOnceInARun)
{
    // No store exists yet, so the manager must ask for a new master password with a confirmation.
    ASSERT_FALSE(PasswordStoreExists());
    Open(m_environment.Device("out", true));
    HWND const dialog = m_kit.Foreground();
    PasswordManagerEntry(m_kit);
    HWND master = m_kit.Foreground();
    ASSERT_EQ(CUiTestKit::Text(master), L"密码");
    EXPECT_TRUE(IsWindowVisible(m_kit.FindById(kConfirmationId, master))) << "no store yet: a new password, twice";
    m_kit.SoftKey(1); // cancel: nothing happens
    EXPECT_EQ(m_kit.Foreground(), dialog);
    EXPECT_FALSE(IsPasswordManagerOpen());

    PasswordManagerEntry(m_kit);
    master = m_kit.Foreground();
    m_kit.Tap(m_kit.FindById(kPasswordId, master));
    m_kit.Type(L"master");
    m_kit.Tap(m_kit.FindById(kConfirmationId, master));
    m_kit.Type(L"master");
    m_kit.TapTitleOk();
    // A matching password and confirmation open the manager, and its password list follows in
    // front.
    EXPECT_TRUE(IsPasswordManagerOpen());
    HWND list = m_kit.Foreground();
    HWND listPassword = m_kit.FindById(kListPasswordId, list);
    ASSERT_TRUE(listPassword) << "the password list follows";
    m_kit.Tap(listPassword);
    m_kit.Type(L"picked");
    // Soft key 0 leaves the list with the typed password, which lands in the extract dialog's
    // password field.
    m_kit.SoftKey(0);
    EXPECT_EQ(m_kit.Foreground(), dialog);
    EXPECT_EQ(CUiTestKit::Text(Item(kPasswordId)), L"picked");

    // Later in the same run the list comes at once; leaving it without a
    // password changes nothing.
    PasswordManagerEntry(m_kit);
    list = m_kit.Foreground();
    ASSERT_TRUE(m_kit.FindById(kListPasswordId, list)) << "the list, not the master password";
    m_kit.SoftKey(0);
    EXPECT_EQ(m_kit.Foreground(), dialog);
    EXPECT_EQ(CUiTestKit::Text(Item(kPasswordId)), L"picked");
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(std::wstring(m_dialog.m_password.Ptr()), L"picked");
}

// The password dialog's variants: what OK does with a typed password.
struct CPasswordCase {
    const char* what;
    bool singleEntry;
    std::wstring password;
    std::wstring confirmation;
    bool unmask;
    const wchar_t* refusal; // the message box's text, or null when accepted
};

class PasswordDialogTest : public ::testing::TestWithParam<CPasswordCase> {
protected:
    CDialogTestEnvironment m_environment;
    CPasswordDialog m_dialog;
    CUiTestKit m_kit;
};

// "secret" against "secreT" differs only in case and is refused. With the mask off the
// confirmation is hidden and not typed. An empty password with an empty confirmation is accepted.
const CPasswordCase kPasswordCases[] = {
    { "99 characters confirmed", false, std::wstring(99, L'x'), std::wstring(99, L'x'), false, nullptr },
    { "100 characters", false, std::wstring(100, L'x'), std::wstring(100, L'x'), false, L"密码不能超过 99 个字符" },
    { "100 characters, one field", true, std::wstring(100, L'x'), L"", false, L"密码不能超过 99 个字符" },
    { "a confirmation that differs", false, L"secret", L"secreT", false, L"密码错误！" },
    { "unmasked: no confirmation", false, L"secret", L"", true, nullptr },
    { "one field", true, L"秘密 word", L"", false, nullptr },
    { "empty", false, L"", L"", false, nullptr },
};

TEST_P(PasswordDialogTest, OkTakesThePasswordOrSaysWhyNot)
{
    CPasswordCase const& c = GetParam();
    m_dialog.m_singleEntry = c.singleEntry;
    m_dialog.m_offerStoredPassword = true; // the manager is closed: the right key cancels
    StartDialog(m_kit, m_dialog, CPasswordDialog::kTemplateId);
    HWND const dialog = m_kit.Foreground();
    HWND const confirmation = m_kit.FindById(kConfirmationId, dialog);
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"取消");
    // The confirmation field is visible exactly when the dialog is not single-entry.
    EXPECT_EQ(IsWindowVisible(confirmation) != FALSE, !c.singleEntry);
    // None of these variants sets m_offerAes, so the AES and header controls stay hidden.
    EXPECT_FALSE(IsWindowVisible(m_kit.FindById(kAesId, dialog)));
    EXPECT_FALSE(IsWindowVisible(m_kit.FindById(kHeaderId, dialog)));
    if (c.unmask) {
        m_kit.Tap(m_kit.FindById(kMaskId, dialog));
        EXPECT_FALSE(IsWindowVisible(confirmation)) << c.what;
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kConfirmationLabelId))) << c.what;
    }
    m_kit.Tap(m_kit.FindById(kPasswordId, dialog));
    m_kit.Type(c.password);
    // A confirmation is typed only when the case has one. For the unmasked and single-field cases
    // the field is hidden.
    if (!c.confirmation.empty()) {
        m_kit.Tap(confirmation);
        m_kit.Type(c.confirmation);
    }
    if (c.unmask || c.singleEntry)
        CUiTestKit::Screenshot(c.unmask ? "password-dialog-unmasked" : "password-dialog-one-field");
    m_kit.TapTitleOk();
    // A refused OK shows the box. Return closes it while the dialog stays open, and soft key 1
    // then cancels with IDCANCEL.
    if (c.refusal) {
        HWND const box = CUiTestKit::ForegroundMessageBox();
        ASSERT_TRUE(box) << c.what;
        EXPECT_EQ(CUiTestKit::MessageBoxText(box), c.refusal) << c.what;
        m_kit.Key(VK_RETURN);
        EXPECT_FALSE(m_kit.Finished()) << c.what << ": the dialog stays";
        m_kit.SoftKey(1);
        ASSERT_TRUE(m_kit.Finished());
        EXPECT_EQ(m_kit.Result(), IDCANCEL);
        return;
    }
    ASSERT_TRUE(m_kit.Finished()) << c.what;
    EXPECT_EQ(m_kit.Result(), IDOK);
    EXPECT_EQ(std::wstring(m_dialog.m_password.Ptr()), c.password) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Variants, PasswordDialogTest, ::testing::ValuesIn(kPasswordCases));

}

namespace {

// With the password manager open, the right key of the variants that offer
// stored passwords opens the list: the extraction's question ends at once
// with the password chosen, the new archive's dialog takes it into both
// fields and stays.
class StoredPasswordTest : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { ClearMasterPassword(); }

    CDialogTestEnvironment m_environment;
    CPasswordDialog m_dialog;
    CUiTestKit m_kit;
};

TEST_P(StoredPasswordTest, TheRightKeyTakesAPasswordFromTheList)
{
    bool const offerAes = GetParam();
    // Holding the master password counts as an open manager, so soft key 1 reads "密码管理" and opens
    // the list instead of cancelling.
    HoldMasterPassword(L"master");
    m_dialog.m_offerStoredPassword = true;
    m_dialog.m_offerAes = offerAes;
    // The extraction variant is single-entry without AES. The new-archive variant offers AES and
    // shows the confirmation field too.
    m_dialog.m_singleEntry = !offerAes;
    StartDialog(m_kit, m_dialog, CPasswordDialog::kTemplateId);
    HWND const dialog = m_kit.Foreground();
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"密码管理");
    m_kit.SoftKey(1);
    HWND const list = m_kit.Foreground();
    HWND const listPassword = m_kit.FindById(kListPasswordId, list);
    ASSERT_TRUE(listPassword) << "the password list is open";
    m_kit.Tap(listPassword);
    m_kit.Type(L"from the list");
    m_kit.SoftKey(0);
    // In the single-entry variant, leaving the list ends the dialog with IDOK and the chosen
    // password.
    if (!offerAes) {
        ASSERT_TRUE(m_kit.Finished()) << "the extraction's question ends at once";
        EXPECT_EQ(m_kit.Result(), IDOK);
        EXPECT_EQ(std::wstring(m_dialog.m_password.Ptr()), L"from the list");
        return;
    }
    ASSERT_EQ(m_kit.Foreground(), dialog) << "the new archive's dialog stays";
    EXPECT_EQ(CUiTestKit::Text(m_kit.FindById(kPasswordId, dialog)), L"from the list");
    EXPECT_EQ(CUiTestKit::Text(m_kit.FindById(kConfirmationId, dialog)), L"from the list");
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished()) << "the confirmation matches";
    EXPECT_EQ(std::wstring(m_dialog.m_password.Ptr()), L"from the list");
}

// Names the two instances NewArchive and Extraction instead of gtest's default numeric suffixes.
INSTANTIATE_TEST_SUITE_P(Variants, StoredPasswordTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& variant) {
                             return variant.param ? "NewArchive" : "Extraction";
                         });

}
