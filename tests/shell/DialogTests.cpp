// CDialog: how commands end a dialog, what the object sees, and notify results.
#include "platform/gui/DialogTemplate.h"
#include "shell/Dialog.h"
#include "support/UiTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Registered by SetUp through RegisterDialogTemplates. 9199 in the last test is deliberately left
// unregistered.
constexpr UINT kTemplateId = 9100;
constexpr int kOtherButton = 1001;

// Three push buttons: OK, Cancel and a third that the base class has no rule for.
const CDialogItem kItems[] = {
    { IDOK, WC_BUTTON, L"OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 7, 7, 50, 14 },
    { IDCANCEL, WC_BUTTON, L"取消", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 67, 7, 50, 14 },
    { kOtherButton, WC_BUTTON, L"其他", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 127, 7, 50, 14 },
};
const CDialogTemplate kTemplates[] = { { kTemplateId, WS_POPUP, 0, 0, 186, 60, L"Probe", kItems } };

// The counters are atomic because the hooks run on the dialog's UI thread while the test thread
// reads them.
class CProbeDialog : public CDialog {
public:
    std::atomic<int> initialised { 0 };
    std::atomic<int> helps { 0 };
    std::atomic<int> others { 0 };

    bool OnInitDialog() override
    {
        ++initialised;
        return true;
    }
    bool OnHelp() override
    {
        ++helps;
        return true;
    }
    // Counts the third button and keeps the dialog open. Every other id goes to CDialog::OnButton,
    // whose rules the first test tabulates.
    bool OnButton(WORD id, HWND control) override
    {
        if (id == kOtherButton) {
            ++others;
            return true;
        }
        return CDialog::OnButton(id, control);
    }
    // Answers every notification with -301, so the second test can see that the handler's result
    // becomes SendMessage's return value.
    bool OnNotify(WPARAM, LPARAM, LRESULT& result) override
    {
        result = -301;
        return true;
    }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterDialogTemplates(kTemplates); }

    // Opens the probe dialog, sends it one command and answers how it ended
    // (nothing while it is still open; it is then cancelled).
    std::optional<INT_PTR> EndsWith(WORD id, WORD notifyCode)
    {
        CUiTestKit kit;
        CProbeDialog dialog;
        kit.StartDialog(MAKEINTRESOURCE(kTemplateId), CDialog::CommonDialogProc, reinterpret_cast<LPARAM>(&dialog));
        EXPECT_EQ(dialog.initialised.load(), 1);
        HWND const hwnd = dialog.Handle();
        EXPECT_TRUE(hwnd);
        // SendMessage runs on the UI thread so the command goes through the dialog procedure
        // synchronously, and WaitIdle lets any ending complete before Finished is read.
        kit.OnUiThread([&] { SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(id, notifyCode), 0); });
        kit.WaitIdle();
        if (kit.Finished())
            return kit.Result();
        // A dialog still open is cancelled, so the kit never ends with a live window. The EXPECT
        // confirms that IDCANCEL alone closes it.
        kit.OnUiThread([&] { SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); });
        kit.WaitIdle();
        EXPECT_TRUE(kit.Finished());
        return std::nullopt;
    }
};

}

TEST_F(DialogTest, CommandsEndTheDialogByTheButtonRules)
{
    struct {
        WORD id;
        WORD notifyCode;
        std::optional<INT_PTR> result;
    } const cases[] = {
        { IDOK, 0, IDOK },
        { IDCANCEL, 0, IDCANCEL },
        { IDCANCEL, 5, IDOK }, // a notification from the Cancel control counts as OK
        { IDOK, 5, IDOK },
        { IDHELP, 0, std::nullopt },
        { kOtherButton, 0, std::nullopt },
        { kOtherButton, 5, std::nullopt },
    };
    // Each case opens its own dialog through EndsWith, so no case sees another's state.
    for (auto const& c : cases)
        EXPECT_EQ(EndsWith(c.id, c.notifyCode), c.result) << c.id << "/" << c.notifyCode;
}

TEST_F(DialogTest, TheObjectAnswersTappedButtonsAndNotifications)
{
    CUiTestKit kit;
    CProbeDialog dialog;
    kit.StartDialog(MAKEINTRESOURCE(kTemplateId), CDialog::CommonDialogProc, reinterpret_cast<LPARAM>(&dialog));
    HWND other = kit.FindById(kOtherButton);
    ASSERT_TRUE(other);
    // A tap on the third button is counted but leaves the dialog open.
    kit.Tap(other);
    EXPECT_EQ(dialog.others.load(), 1);
    EXPECT_FALSE(kit.Finished());
    NMHDR header { other, static_cast<UINT_PTR>(kOtherButton), 0 };
    HWND const hwnd = dialog.Handle();
    EXPECT_EQ(kit.OnUiThread([&] { return SendMessage(hwnd, WM_NOTIFY, kOtherButton, reinterpret_cast<LPARAM>(&header)); }),
              -301);
    kit.Tap(kit.FindById(IDCANCEL));
    ASSERT_TRUE(kit.Finished());
    EXPECT_EQ(kit.Result(), IDCANCEL);
    // After the dialog ends, Handle() is null, not a stale window handle.
    EXPECT_EQ(dialog.Handle(), nullptr) << "the object lets go of the dialog that is gone";
}

TEST(Dialog, AMissingTemplateFailsWithoutAWindow)
{
    CUiTestKit kit;
    CProbeDialog dialog;
    // DoModal on an id with no registered template returns zero or less, and OnInitDialog never
    // runs.
    kit.Start([&] { EXPECT_LE(dialog.DoModal(9199, nullptr), 0); });
    EXPECT_EQ(dialog.initialised.load(), 0);
}
