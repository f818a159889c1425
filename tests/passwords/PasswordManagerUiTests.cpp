// The password manager in the running program: its view, the password list
// and master password dialogs and the four commands, driven as a user drives
// them (taps, typed text, soft keys, the title's OK).
#include "passwords/MasterPassword.h"
#include "passwords/PasswordStore.h"
#include "platform/gui/AygShell.h"
#include "platform/system/SystemTestSupport.h"
#include "resources/StringTable.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Scaling.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Controls of the password dialog (107), the list (138) and the master password dialog (139).
constexpr int kPasswordField = 1000;
// The numbers 1008 to 1010 name different controls in the list dialog and in the master password
// dialog, so each constant is only meaningful while its own dialog is the one being driven.
constexpr int kPasswordConfirmation = 1003;
constexpr int kMask = 1001;
constexpr int kList = 1006;
constexpr int kIdentifier = 1007;
constexpr int kListPassword = 1008;
constexpr int kPasswordLabel = 1009;
constexpr int kIdentifierLabel = 1010;
constexpr int kExisting = 1008;
constexpr int kNew = 1009;
constexpr int kNewConfirmation = 1010;

// Menu commands of the list dialog, sent through ChooseMenuCommand: kApply adds the typed entry
// (see AddEntry), kDisable saves the list and closes the manager.
constexpr UINT kApply = 32781;
constexpr UINT kDisable = 32787;

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

// Copied into a std::wstring so EXPECT_EQ can compare resource strings with window texts and
// literals.
std::wstring Text(UINT id) { return LoadResString(id).Ptr(); }

class PasswordManagerUiTest : public ::testing::Test {
protected:
    // A store written before the program starts.
    void WriteStore(std::wstring const& master, Entries const& entries)
    {
        // Built and saved before Start, so the program finds an existing store and asks for one
        // password field instead of two.
        CPasswordList list;
        for (auto const& [identifier, password] : entries)
            list.Set(identifier.c_str(), password.c_str());
        HoldMasterPassword(master.c_str());
        // A fatal assertion here ends only this helper, not the calling test; the test then
        // continues against whatever file was or wasn't written.
        ASSERT_TRUE(SavePasswordStore(list, PasswordStorePath()));
        // Cleared again so the started program does not begin with a master password already held.
        ClearMasterPassword();
    }
    // The store's entries read with `master`, or nullopt when it does not open.
    std::optional<Entries> ReadStore(std::wstring const& master)
    {
        return m_run.Kit().OnUiThread([master]() -> std::optional<Entries> {
            // The program's held password is saved and put back after the load, on both the
            // success and failure paths, so reading the store never opens or closes the manager
            // behind the test's back.
            CWideString const held = HeldMasterPassword();
            HoldMasterPassword(master.c_str());
            CPasswordList list;
            bool const loaded = LoadPasswordStore(list, PasswordStorePath(), StoreRead::Full);
            HoldMasterPassword(held);
            if (!loaded)
                return std::nullopt;
            Entries entries;
            for (int i = 0; i < list.Count(); ++i)
                entries.emplace_back(list[i].identifier.Ptr(), list[i].password.Ptr());
            return entries;
        });
    }
    ino_t StoreInode() const
    {
        struct stat info {};
        // Returns 0 when the file is missing; the tests treat 0 as "no store" and a changed inode
        // as "the store was written again".
        return stat(m_folder.HostOf("config/passman.dat").c_str(), &info) == 0 ? info.st_ino : 0;
    }
    bool ManagerOpen() { return m_run.Kit().OnUiThread([] { return IsPasswordManagerOpen(); }); }
    // The first row of the password view: title and subtitle.
    std::pair<std::wstring, std::wstring> StateRow()
    {
        return m_run.Kit().OnUiThread([] {
            CCommandGroup& state = MainFrame().PasswordView().Group(0);
            return std::make_pair(std::wstring(state.title.Ptr()), std::wstring(state.subtitle.Ptr()));
        });
    }
    void TapStateRow()
    {
        HWND view = m_run.Kit().OnUiThread([] { return MainFrame().ViewWindow(kViewPasswords); });
        // The tap lands halfway down the first 40-unit row at the screen's scale: if ScaleY(40) is
        // 80, the tap is at y 40.
        int const height = m_run.Kit().OnUiThread([] { return ScaleY(40); });
        m_run.Kit().Tap(view, POINT { 200, height / 2 });
    }
    std::vector<std::wstring> ListItems() { return CUiTestKit::Items(m_run.Kit().FindById(kList)); }
    void AddEntry(std::wstring const& identifier, std::wstring const& password)
    {
        // Both fields are filled before the command, so a refusal reports on this pair and not on
        // leftovers from the previous entry.
        m_run.TypeInto(kIdentifier, identifier);
        m_run.TypeInto(kListPassword, password);
        m_run.ChooseMenuCommand(kApply);
    }
    std::wstring ForegroundTitle() { return CUiTestKit::Text(m_run.Kit().Foreground()); }

    CTestFolder m_folder;
    // Declared after m_folder because members are built in declaration order and the run needs the
    // folder's host path.
    CProgramRun m_run { m_folder.Host() };
};

TEST_F(PasswordManagerUiTest, SwitchingOnFromTheViewMakesAStoreAndTheStateRowFollows)
{
    m_run.Start();
    // Switches the main frame to the password view, whose first row shows the locked state.
    m_run.Send(Command::FirstView + kViewPasswords);
    EXPECT_EQ(StateRow(), std::make_pair(Text(50012), Text(50013)));
    CUiTestKit::Screenshot("password-view-locked");

    // No store yet: a new master password, typed twice.
    TapStateRow();
    // Fatal, because every following step types into fields of this dialog.
    ASSERT_EQ(ForegroundTitle(), Text(50001));
    EXPECT_NE(m_run.Kit().FindById(kPasswordConfirmation), nullptr) << "a new password is confirmed";
    m_run.TypeInto(kPasswordField, L"abc");
    m_run.TypeInto(kPasswordConfirmation, L"abc");
    CUiTestKit::Screenshot("password-dialog-new-master");
    m_run.Kit().TapTitleOk();

    ASSERT_EQ(ForegroundTitle(), Text(50002)) << "the password list follows";
    EXPECT_TRUE(ListItems().empty());
    AddEntry(L"my bank", L"1234");
    AddEntry(L"MY BANK", L"5678"); // the same identifier in other letters: replaced
    AddEntry(L"mail", L"hunter2");
    // Shown sorted, and the replaced entry keeps its first spelling "my bank" while taking the
    // later password, as the field checks below confirm.
    EXPECT_EQ(ListItems(), (std::vector<std::wstring> { L"mail", L"my bank" }));
    // An identifier of 256 characters is refused.
    AddEntry(std::wstring(256, L'i'), L"x");
    // The refusal comes as a message box with the program's title; tapping its button returns to
    // the list dialog unchanged.
    EXPECT_EQ(ForegroundTitle(), L"Kelbra Mobile");
    m_run.TapText(L"确定");
    EXPECT_EQ(ListItems().size(), 2u);
    // Tapping an identifier shows its entry (the second item, below the first).
    HWND const list = m_run.Kit().FindById(kList);
    int const itemHeight = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // Half an item below the first item's bottom: with an item height of 20 the tap is at y 30,
    // the middle of the second row.
    m_run.Kit().Tap(list, POINT { 40, itemHeight + itemHeight / 2 });
    EXPECT_EQ(CUiTestKit::Text(m_run.Kit().FindById(kIdentifier)), L"my bank");
    EXPECT_EQ(CUiTestKit::Text(m_run.Kit().FindById(kListPassword)), L"5678");
    CUiTestKit::Screenshot("password-list-dialog");
    // The list reaches down to the soft keys, not under them.
    RECT listRect {};
    RECT keysRect {};
    GetWindowRect(list, &listRect);
    GetWindowRect(GetSoftKeyBar(m_run.Kit().Foreground()), &keysRect);
    EXPECT_LT(listRect.bottom, keysRect.top);
    // The gap between list and soft keys must stay under twice ScaleY(7), so the list neither
    // overlaps the keys nor leaves a large blank band.
    EXPECT_GT(listRect.bottom, keysRect.top - 2 * m_run.Kit().OnUiThread([] { return ScaleY(7); }));
    // The two labels share the left margin.
    RECT identifierLabel {};
    RECT passwordLabel {};
    GetWindowRect(m_run.Kit().FindById(kIdentifierLabel), &identifierLabel);
    GetWindowRect(m_run.Kit().FindById(kPasswordLabel), &passwordLabel);
    EXPECT_EQ(passwordLabel.left, identifierLabel.left);
    m_run.Kit().TapTitleOk();

    // Confirming the list with the title's OK saved it under "abc", in the sorted order the list
    // showed.
    EXPECT_EQ(ReadStore(L"abc"), (Entries { { L"mail", L"hunter2" }, { L"my bank", L"5678" } }));
    EXPECT_TRUE(ManagerOpen());
    EXPECT_EQ(StateRow(), std::make_pair(Text(50011), Text(50014)));
    CUiTestKit::Screenshot("password-view-unlocked");

    // Tapping the state row while the manager is open closes it, with no dialog in between.
    TapStateRow();
    EXPECT_FALSE(ManagerOpen());
    EXPECT_EQ(StateRow(), std::make_pair(Text(50012), Text(50013)));
    m_run.Exit();
}

TEST_F(PasswordManagerUiTest, AWrongMasterPasswordClosesTheManagerAndAnUnchangedListIsNotRewritten)
{
    WriteStore(L"right", { { L"router", L"admin1" } });
    m_run.Start();
    // With a store present the toggle asks for the master password only, without a confirmation
    // field.
    m_run.Send(Command::TogglePasswordManager);
    EXPECT_EQ(m_run.Kit().FindById(kPasswordConfirmation), nullptr) << "a store exists: one field";
    m_run.TypeInto(kPasswordField, L"wrong");
    m_run.Kit().TapTitleOk();
    // The streamed message text appears only in the failure output, to show which refusal was
    // expected.
    EXPECT_EQ(ForegroundTitle(), L"Kelbra") << Text(50010);
    m_run.TapText(L"确定");
    EXPECT_FALSE(ManagerOpen());

    m_run.Send(Command::OpenPasswordList);
    m_run.TypeInto(kPasswordField, L"right");
    m_run.Kit().TapTitleOk();
    ASSERT_EQ(ListItems(), std::vector<std::wstring> { L"router" });
    EXPECT_EQ(CUiTestKit::Text(m_run.Kit().FindById(kIdentifier)), L"router") << "the first entry is shown";
    // Taken after the list is shown and before OK, so any write caused by OK changes the inode.
    ino_t const before = StoreInode();
    m_run.Kit().SoftKey(0); // OK
    EXPECT_EQ(StoreInode(), before) << "nothing changed, nothing written";

    // Open: the list comes at once. 禁用 saves and closes the manager.
    m_run.Send(Command::OpenPasswordList);
    ASSERT_EQ(ForegroundTitle(), Text(50002));
    m_run.ChooseMenuCommand(kDisable);
    EXPECT_NE(StoreInode(), before);
    EXPECT_FALSE(ManagerOpen());
    EXPECT_EQ(ReadStore(L"right"), (Entries { { L"router", L"admin1" } }));
    m_run.Exit();
}

TEST_F(PasswordManagerUiTest, ChangingTheMasterPasswordReencryptsTheStore)
{
    WriteStore(L"old", { { L"a", L"1" } });
    m_run.Start();
    m_run.Send(Command::ChangeMasterPassword);
    ASSERT_EQ(ForegroundTitle(), Text(50003));
    EXPECT_EQ(CUiTestKit::Text(m_run.Kit().FindById(kExisting)), L"") << "the manager is closed";
    m_run.TypeInto(kExisting, L"old");
    m_run.TypeInto(kNew, L"new1");
    // Mismatched on purpose to get the confirmation refusal before the successful change.
    m_run.TypeInto(kNewConfirmation, L"new2");
    CUiTestKit::Screenshot("master-password-dialog");
    m_run.Kit().TapTitleOk();
    EXPECT_EQ(ForegroundTitle(), L"Kelbra") << Text(50008);
    m_run.TapText(L"确定");
    // Unmasked, no confirmation is asked.
    m_run.Kit().Tap(m_run.Kit().FindById(kMask));
    EXPECT_EQ(m_run.Kit().FindById(kNewConfirmation), nullptr);
    m_run.Kit().TapTitleOk();
    // The old master password no longer opens the store once it was written again under the new
    // one.
    EXPECT_EQ(ReadStore(L"old"), std::nullopt);
    EXPECT_EQ(ReadStore(L"new1"), (Entries { { L"a", L"1" } }));
    EXPECT_FALSE(ManagerOpen()) << "closed before, closed after";

    // An empty new password ends the dialog as cancelled.
    m_run.Send(Command::ChangeMasterPassword);
    m_run.TypeInto(kExisting, L"new1");
    ino_t const before = StoreInode();
    m_run.Kit().TapTitleOk();
    // The new password field is gone, so the dialog closed instead of showing a refusal.
    EXPECT_EQ(m_run.Kit().FindById(kNew), nullptr);
    EXPECT_EQ(StoreInode(), before);
    m_run.Exit();
}

// Each refused entry of the master password dialog: the box that says why, and
// the field that gets the focus back (0: the box's owner is the dialog, which
// keeps its focus where it was).
struct CMasterRefusal {
    std::wstring existing;
    std::wstring fresh;
    std::wstring confirmation;
    std::wstring title;
    // Resource id of the expected box text, loaded with Text.
    UINT message;
    int focus;
};

TEST_F(PasswordManagerUiTest, PasswordsAreRefusedFromOneHundredCharactersAndEmptyExistingOnes)
{
    std::wstring const longest(99, L'p');
    std::wstring const tooLong(100, L'p');
    // One fault per row; the other fields hold short valid text, so each box names only that
    // fault.
    CMasterRefusal const refusals[] = {
        { tooLong, L"n", L"n", L"Kelbra Mobile", 50062, kExisting },
        { L"", L"n", L"n", L"Kelbra", 50020, 0 },
        { L"e", tooLong, tooLong, L"Kelbra Mobile", 50062, kNew },
        { L"e", L"n", tooLong, L"Kelbra Mobile", 50062, kNewConfirmation },
        { L"e", L"n", L"m", L"Kelbra", 50008, 0 },
    };
    m_run.Start();
    for (auto const& refusal : refusals) {
        // Labels failures with the message id and the three lengths, e.g. "50062 for 1/1/100" for
        // a long confirmation.
        SCOPED_TRACE(std::to_string(refusal.message) + " for " + std::to_string(refusal.existing.size()) + "/"
                     + std::to_string(refusal.fresh.size()) + "/" + std::to_string(refusal.confirmation.size()));
        m_run.Send(Command::ChangeMasterPassword);
        m_run.TypeInto(kExisting, refusal.existing);
        m_run.TypeInto(kNew, refusal.fresh);
        m_run.TypeInto(kNewConfirmation, refusal.confirmation);
        m_run.Kit().TapTitleOk();
        HWND const box = CUiTestKit::ForegroundMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(CUiTestKit::Text(box), refusal.title);
        EXPECT_EQ(CUiTestKit::MessageBoxText(box), Text(refusal.message));
        m_run.TapText(L"确定");
        ASSERT_EQ(ForegroundTitle(), Text(50003)) << "the dialog stays";
        if (refusal.focus != 0) {
            EXPECT_EQ(m_run.Kit().Focus(), m_run.Kit().FindById(refusal.focus));
        }
        // Cancels the dialog so the next row starts from a fresh one with empty fields.
        m_run.Kit().SoftKey(1); // 取消
    }
    // No store existed in this test and every attempt was refused, so no file may appear.
    EXPECT_EQ(StoreInode(), 0u) << "nothing refused made a store";

    // 99 characters pass everywhere: the new store opens with them.
    m_run.Send(Command::ChangeMasterPassword);
    // No store exists yet, so the existing field is not checked against one and 99 characters
    // pass.
    m_run.TypeInto(kExisting, longest);
    m_run.TypeInto(kNew, longest);
    m_run.TypeInto(kNewConfirmation, longest);
    m_run.Kit().TapTitleOk();
    // An empty list shows the store was created and opens with the 99-character password.
    EXPECT_EQ(ReadStore(longest), Entries {});

    // The list dialog refuses a password of 100 characters and takes one of 99.
    m_run.Send(Command::OpenPasswordList);
    m_run.TypeInto(kPasswordField, longest);
    m_run.Kit().TapTitleOk();
    ASSERT_EQ(ForegroundTitle(), Text(50002));
    AddEntry(L"long", tooLong);
    HWND const box = CUiTestKit::ForegroundMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(CUiTestKit::MessageBoxText(box), Text(50062));
    m_run.TapText(L"确定");
    // After the refusal the focus goes back to the password field of the list dialog, and nothing
    // was added.
    EXPECT_EQ(m_run.Kit().Focus(), m_run.Kit().FindById(kListPassword));
    EXPECT_TRUE(ListItems().empty());
    AddEntry(L"long", longest);
    EXPECT_EQ(ListItems(), std::vector<std::wstring> { L"long" });
    m_run.Kit().TapTitleOk();
    // Saved on OK with the 99-character password kept whole.
    EXPECT_EQ(ReadStore(longest), (Entries { { L"long", longest } }));
    m_run.Exit();
}

TEST_F(PasswordManagerUiTest, DeletingTheStoreAsksAndClosesTheManagerEitherWay)
{
    WriteStore(L"master", { { L"a", L"1" } });
    m_run.Start();
    m_run.Send(Command::TogglePasswordManager);
    m_run.TypeInto(kPasswordField, L"master");
    m_run.Kit().TapTitleOk();
    ASSERT_TRUE(ManagerOpen());
    m_run.Send(Command::DeletePasswordStore);
    // Declining still closes the manager, but the store file stays.
    m_run.TapText(L"否");
    EXPECT_FALSE(ManagerOpen());
    EXPECT_NE(StoreInode(), 0u);
    m_run.Send(Command::DeletePasswordStore);
    // Accepting removes the file, so the inode lookup now finds nothing.
    m_run.TapText(L"是");
    EXPECT_EQ(StoreInode(), 0u);
    m_run.Exit();
}

}
