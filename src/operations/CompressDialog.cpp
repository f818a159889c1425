// The compress dialog: its lists, the password, and the choices on OK.
#include "operations/CompressDialog.h"

#include "operations/CompressTypes.h"
#include "passwords/PasswordDialog.h"
#include "passwords/SecretMemory.h"
#include "platform/gui/AygShell.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/MainFrame.h"
#include "shell/ResourceText.h"
#include "shell/Settings.h"
#include "shell/Theme.h"

namespace {

constexpr int kFolderLabelId = 1030;
constexpr int kFolderId = 1034;
constexpr int kNameLabelId = 1031;
constexpr int kNameId = 1035;
constexpr int kTypeLabelId = 1042;
constexpr int kTypeId = 1041;
constexpr int kModeLabelId = 1038;
constexpr int kModeId = 1039;
constexpr int kLevelLabelId = 1056;
constexpr int kLevelId = 1055;
constexpr int kDictionaryLabelId = 1053;
constexpr int kDictionaryId = 1051;
constexpr int kWordSizeLabelId = 1054;
constexpr int kWordSizeId = 1052;
constexpr int kSolidId = 1067;
constexpr int kPasswordStateId = 1005;

constexpr UINT kTitleId = 20044;
constexpr UINT kCancelTextId = 107;
constexpr UINT kMenuTextId = 106;
constexpr UINT kMenuKeyCommand = 40003;
constexpr WORD kLeftKeyCommand = 32772;
constexpr UINT kZipPasswordRefusedId = 50058;
// "添加并替换" to "同步": update modes 0 to 3.
constexpr UINT kFirstModeTextId = 20045;
constexpr int kModeCount = 4;

// The password state label starts with 50045, the same text ShowPasswordState shows when no
// password is set.
const CControlText kLabelTexts[] = {
    { kFolderLabelId, 50033 },     { kNameLabelId, 20002 },     { kPasswordStateId, 50045 },
    { kModeLabelId, 20043 },       { kDictionaryLabelId, 50041 }, { kWordSizeLabelId, 50042 },
    { kLevelLabelId, 50049 },      { kTypeLabelId, 50051 },
};

// These controls get the theme's bold font; FALSE skips the redraw, since this runs while the
// dialog is being set up.
const int kBoldControls[] = { kFolderLabelId,  kNameLabelId, kWordSizeLabelId, kDictionaryLabelId, kModeLabelId,
                              kTypeLabelId,    kLevelLabelId, kPasswordStateId, kSolidId };

// No range check is made: callers pass TypeIndex(), which turns "no selection" into 0, or the
// index m_typeIndex saved from it.
CCompressTypeEntry const& TypeEntry(int index) { return CompressTypeTable()[static_cast<std::size_t>(index)]; }

}

// Both separator kinds are searched, and the later one wins. "C:\Docs\report.txt" gives
// "report.txt", which is cut at its dot (index 6) to "report", giving "report.zip". ".profile" has
// its dot at 0 and becomes ".profile.zip".
CWideString InitialArchiveName(CWideString const& baseName)
{
    int const separator = std::max(baseName.ReverseFind(L'\\'), baseName.ReverseFind(L'/'));
    CWideString name = baseName.Mid(separator + 1);
    int const dot = name.ReverseFind(L'.');
    if (dot > 0)
        name = name.Left(dot);
    return name + L".zip";
}

// An empty password passes, since no character is checked. "pässword" fails, because 'ä' is 0xE4.
bool IsZipPassword(CWideString const& password)
{
    for (int i = 0; i < password.Length(); ++i) {
        if (password[i] < 0x20 || password[i] > 0x7F)
            return false;
    }
    return true;
}

bool CCompressDialog::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, kTitleId);
    SetControlTextsFromResource(m_hWnd, kLabelTexts);
    for (int id : kBoldControls)
        SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().BoldFont()), FALSE);
    SetDlgItemText(m_hWnd, kNameId, InitialArchiveName(m_choices.archiveBaseName).Ptr());
    ShowWindow(Item(kSolidId), SW_HIDE);

    m_folders.Attach(Item(kFolderId));
    CWideString const& path = m_choices.archivePath;
    // This is the folder part with its trailing backslash. A path with no backslash gives -1 + 1 =
    // 0, so the folder is empty.
    m_folders.FillForDestination(path.Left(path.ReverseFind(L'\\') + 1));

    for (int i = 0; i < kOfferedCompressTypes; ++i)
        SendDlgItemMessage(m_hWnd, kTypeId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(TypeEntry(i).textId).Ptr()));
    SendDlgItemMessage(m_hWnd, kTypeId, CB_SETCURSEL, 0, 0);
    // m_typeIndex keeps the type in effect, so a later selection change knows which extension
    // FollowTypeInName must replace.
    m_typeIndex = 0;
    for (int i = 0; i < kModeCount; ++i)
        SendDlgItemMessage(m_hWnd, kModeId, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(LoadResString(kFirstModeTextId + static_cast<UINT>(i)).Ptr()));
    SendDlgItemMessage(m_hWnd, kModeId, CB_SETCURSEL, 0, 0);
    // This must run after the type list is filled and selected: it reads the type combo's text to
    // pick the levels and then refills the hidden size lists.
    RefreshLevels();

    // A password the command gave already protects the archive.
    m_choices.password = m_choices.initialPassword;
    m_choices.passwordEnabled = !m_choices.password.IsEmpty();
    // AES is preset only when a password came in and the stored compress setting asks for it; OnOK
    // forces it for 7z in any case.
    m_aes = m_choices.passwordEnabled && Settings().Compress.bAES != 0;
    ShowPasswordState();

    m_softKeyBar = InitDialogSoftKeys(m_hWnd, kMenuBarMain, kMenuTextId);
    if (!m_softKeyBar)
        return false;
    SetSoftKeyText(m_softKeyBar, 0, LoadResString(kCancelTextId).Ptr());
    SetFocus(Item(kFolderId));
    // The dialog returns false here after giving focus to the folder list itself, following the
    // WM_INITDIALOG convention.
    return false;
}

int CCompressDialog::TypeIndex() const
{
    LRESULT const selected = SendDlgItemMessage(m_hWnd, kTypeId, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? 0 : static_cast<int>(selected);
}

CompressMethod CCompressDialog::SelectedMethod() const { return FindCompressMethod(TypeEntry(TypeIndex()).methodName); }

// The list is rebuilt from empty. Each entry's value is stored as item data at the index
// CB_ADDSTRING returns, and SelectedValue reads it back. A negative Selected() leaves nothing
// selected.
void CCompressDialog::FillList(int id, CCompressOptionList const& list) const
{
    HWND const combo = Item(id);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (auto const& entry : list.Entries()) {
        auto const index = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text.Ptr()));
        SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(entry.value));
    }
    if (list.Selected() >= 0)
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(list.Selected()), 0);
}

// The result is also -1 when nothing is selected. With needsChoice, a one-entry dictionary list
// gives -1, so BuildMethodProperties leaves that property out.
Int64 CCompressDialog::SelectedValue(int id, bool needsChoice) const
{
    HWND const combo = Item(id);
    LRESULT const count = SendMessage(combo, CB_GETCOUNT, 0, 0);
    LRESULT const selected = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (count <= 0 || (needsChoice && count < 2) || selected == CB_ERR)
        return -1;
    return static_cast<Int64>(SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
}

// The levels come from the format record matched by the type combo's shown text, not by its index;
// the size lists then follow the new level.
void CCompressDialog::RefreshLevels()
{
    CWideString const typeText = WindowTextOf(Item(kTypeId));
    FillList(kLevelId, CCompressOptionList::Levels(FindFormatRecord(typeText).levelMask));
    RefreshSizes();
}

void CCompressDialog::RefreshSizes()
{
    // When no level is selected, -1 is passed unchanged to the size list builders.
    int const level = static_cast<int>(SelectedValue(kLevelId, false));
    CompressMethod const method = SelectedMethod();
    FillList(kDictionaryId, CCompressOptionList::DictionarySizes(method, level));
    FillList(kWordSizeId, CCompressOptionList::WordSizes(method, level));
}

// previousType must be the index from before the change. A name no longer than the old ending,
// such as ".zip" alone, is kept as it is.
void CCompressDialog::FollowTypeInName(int previousType)
{
    // "report.zip" becomes "report.7z" when 7z is chosen; a name the user
    // gave another ending is left alone.
    CWideString const oldEnding = CWideString(L".") + TypeEntry(previousType).extension;
    CWideString name = WindowTextOf(Item(kNameId));
    if (name.Length() <= oldEnding.Length() || name.Right(oldEnding.Length()).CompareNoCase(oldEnding) != 0)
        return;
    name = name.Left(name.Length() - oldEnding.Length()) + L"." + TypeEntry(TypeIndex()).extension;
    SetDlgItemText(m_hWnd, kNameId, name.Ptr());
}

// The texts map as follows: 50045 means no password, 50046 a password without AES, 50047 AES, and
// 50048 AES with encrypted headers.
void CCompressDialog::ShowPasswordState()
{
    UINT text = 50045;
    if (m_choices.passwordEnabled)
        text = !m_aes ? 50046 : (m_encryptHeaders ? 50048 : 50047);
    SetDlgItemText(m_hWnd, kPasswordStateId, LoadResString(text).Ptr());
}

// Types that take no password never open the dialog. m_encryptHeaders starts true, so without this
// dialog a given password encrypts headers as well.
void CCompressDialog::AskPassword()
{
    int const type = TypeIndex();
    if (!TypeTakesPassword(type))
        return;
    CPasswordDialog dialog;
    dialog.m_offerAes = true;
    dialog.m_offerHeader = IsSevenZipType(type);
    dialog.m_offerStoredPassword = true;
    dialog.DoModal(CPasswordDialog::kTemplateId, m_hWnd);
    // Whatever the dialog ended with: cancelling it leaves no password.
    WipeString(m_choices.password);
    m_choices.password = dialog.m_password;
    m_aes = dialog.m_aes;
    m_encryptHeaders = dialog.m_header;
    m_choices.passwordEnabled = !m_choices.password.IsEmpty();
    ShowPasswordState();
}

bool CCompressDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    switch (id) {
    case kSolidId:
        if (notifyCode != BN_CLICKED)
            return false;
        // The flag flips on each click instead of reading the box; it starts false to match an
        // unchecked box, and the box is hidden at init.
        m_solid = !m_solid;
        return true;
    case kTypeId: {
        if (notifyCode != CBN_SELCHANGE)
            return false;
        // The old index is read before m_typeIndex is updated, so FollowTypeInName can strip the
        // old extension after the level lists are refreshed.
        int const previous = m_typeIndex;
        m_typeIndex = TypeIndex();
        RefreshLevels();
        FollowTypeInName(previous);
        return true;
    }
    case kLevelId:
        // The hidden lists follow the level as they follow the type.
        if (notifyCode != CBN_SELCHANGE)
            return false;
        RefreshSizes();
        return true;
    // This returns true for every notification, so none of them reach the base handler.
    case kBrowseCommand:
        if (notifyCode == BN_CLICKED)
            m_folders.BrowseFrom(m_hWnd);
        return true;
    // The left soft key cancels the dialog without saving anything, unlike OnOK, which saves the
    // folder history.
    case kLeftKeyCommand: EndDialog(m_hWnd, IDCANCEL); return true;
    case kPasswordCommand: AskPassword(); return true;
    default: return CDialog::OnCommand(notifyCode, id, control);
    }
}

bool CCompressDialog::OnSize(WPARAM, LPARAM)
{
    // Before the dialog has its handle there is nothing to lay out.
    if (!m_hWnd)
        return true;
    LabelButtonAndFieldBelow(Item(kFolderLabelId), Item(kBrowseCommand), Item(kFolderId));
    LabelAndField(Item(kNameLabelId), Item(kNameId), ReachBottom::No);
    LabelAndField(Item(kTypeLabelId), Item(kTypeId), ReachBottom::No);
    LabelAndField(Item(kModeLabelId), Item(kModeId), ReachBottom::No);
    LabelAndField(Item(kLevelLabelId), Item(kLevelId), ReachBottom::No);
    FieldWithButton(Item(kPasswordStateId), Item(kWordSizeId), ReachBottom::No);
    return true;
}

bool CCompressDialog::OnInitMenuPopup(HMENU menu, WORD, WORD)
{
    return FillSoftKeyPopup(m_softKeyBar, menu, kMenuKeyCommand,
                            { { kPasswordCommand, 50001 }, { kBrowseCommand, 50033 } });
}

bool CCompressDialog::OnOK()
{
    CCompressChoices& choices = m_choices;
    // The folder history is saved before the Zip password check, so it is kept even when that
    // check keeps the dialog open.
    CWideString const folder = WithTrailingSeparator(m_folders.Text());
    m_folders.SaveHistory(folder, CFolderHistoryList::HistoryCheck::Directories);
    choices.archivePath = folder + WindowTextOf(Item(kNameId));
    // The mode list runs 0 add to 3 synchronise, the order ActionSetOfUpdateMode expects.
    choices.updateMode = static_cast<int>(SendDlgItemMessage(m_hWnd, kModeId, CB_GETCURSEL, 0, 0));
    int const type = TypeIndex();
    CCompressTypeEntry const& entry = TypeEntry(type);
    choices.typeName = entry.typeName;
    choices.is7z = entry.is7z;
    choices.solidOffered = entry.is7z;
    // For 7z a password always means AES, which matches the "AES256" encryption method chosen
    // below.
    if (entry.is7z && choices.passwordEnabled)
        m_aes = true;

    // Returning true with the dialog still open lets the user change the password or the type. The
    // type name is compared without regard to case.
    if (choices.typeName.CompareNoCase(L"Zip") == 0 && choices.passwordEnabled && !IsZipPassword(choices.password)) {
        CWideString const text = LoadResString(kZipPasswordRefusedId);
        MessageBox(m_hWnd, text.Ptr(), L"Password", MB_OK | MB_ICONERROR);
        if (MainFrameExists())
            MainFrame().LogString(1, kZipPasswordRefusedId);
        return true;
    }

    // Types from kFirstTypeWithoutMethod onward get no method, and any password is dropped, so the
    // encryption method below ends up empty.
    if (type < kFirstTypeWithoutMethod) {
        choices.methodName = entry.methodName;
    } else {
        choices.methodName.Empty();
        WipeString(choices.password);
        choices.passwordEnabled = false;
    }
    if (!choices.passwordEnabled)
        choices.encryptionMethod.Empty();
    else
        choices.encryptionMethod = m_aes || entry.is7z ? L"AES256" : L"ZIPCRYPTO";
    choices.encryptHeaders = m_encryptHeaders;
    choices.solid = m_solid;
    // The word and dictionary sizes use needsChoice, so single-entry lists give -1 and are left
    // out of the properties; the level does not use it.
    choices.wordSize = static_cast<Int32>(SelectedValue(kWordSizeId, true));
    choices.methodIsPpmd = FindCompressMethod(choices.methodName) == CompressMethod::Ppmd;
    choices.level = static_cast<Int32>(SelectedValue(kLevelId, false));
    // The level is stored in the settings even when it is -1.
    Settings().Compress.Level = choices.level;
    choices.dictionarySize = SelectedValue(kDictionaryId, true);
    EndDialog(m_hWnd, IDOK);
    return true;
}
