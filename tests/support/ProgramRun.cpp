// The whole program on the UI test kit, in a private folder.
#include "support/ProgramRun.h"

#include "platform/gui/AygShell.h"
#include "platform/system/Registry.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

// Makes four subfolders and points the program's configuration, runtime and desktop variables at
// them, keeping their old values for the destructor.
CProgramRun::CProgramRun(std::string folder)
    : m_folder(std::move(folder))
{
    // A subfolder that already exists is left as it is.
    for (const char* name : { "config", "run", "xdg-config", "xdg-data" })
        mkdir((m_folder + "/" + name).c_str(), 0700);
    std::map<std::string, std::string> const variables = {
        { "KELBRA_CONFIG_DIR", m_folder + "/config" },
        { "KELBRA_RUNTIME_DIR", m_folder + "/run" },
        { "XDG_CONFIG_HOME", m_folder + "/xdg-config" },
        { "XDG_DATA_HOME", m_folder + "/xdg-data" },
    };
    for (auto const& [name, value] : variables) {
        const char* old = std::getenv(name.c_str());
        // nullopt records an unset variable, so the destructor unsets it rather than setting it to
        // empty.
        m_savedEnvironment[name] = old ? std::optional<std::string>(old) : std::nullopt;
        setenv(name.c_str(), value.c_str(), 1);
    }
    // These run after setenv, so nothing cached before the variables changed carries into the run.
    ResetRegistryCacheForTesting();
    ResetSettingsForTesting();
}

CProgramRun::~CProgramRun()
{
    // The kit is destroyed first, while the variables still point into the folder; the caches are
    // reset and the environment restored only afterwards.
    m_kit.reset();
    ResetRegistryCacheForTesting();
    ResetSettingsForTesting();
    for (auto const& [name, value] : m_savedEnvironment) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

// A second Start after Finish on the same object resets the caches again, and emplace builds a new
// kit.
void CProgramRun::Start(std::wstring const& commandLine)
{
    ResetRegistryCacheForTesting();
    ResetSettingsForTesting();
    m_kit.emplace();
    // The program's whole life on the kit's thread. EndProgram runs on both paths, and a start-up
    // that does not reach Running gives -1.
    m_kit->Run([commandLine] {
        if (InitialiseProgram(nullptr, commandLine, SW_SHOW) != StartResult::Running) {
            EndProgram();
            return -1;
        }
        int const code = RunMessageLoop();
        EndProgram();
        return code;
    });
    // A kit already finished here means the body returned, as it does at once when start-up fails.
    ASSERT_FALSE(m_kit->Finished()) << "the program did not start";
}

int CProgramRun::Exit()
{
    Send(Command::Exit);
    return Finish();
}

int CProgramRun::Finish()
{
    // Waits at most 60 seconds in idle steps. A program still running after that fails the
    // expectation, and an empty result reads as -1.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!m_kit->Finished() && std::chrono::steady_clock::now() < deadline)
        m_kit->WaitIdle();
    EXPECT_TRUE(m_kit->Finished()) << "the program did not end";
    int const code = static_cast<int>(m_kit->Result().value_or(-1));
    // After this, Kit() and the actions below need another Start, since the kit is empty.
    m_kit.reset();
    ResetRegistryCacheForTesting();
    return code;
}

void CProgramRun::Send(UINT command)
{
    // The message is posted from the UI thread; WaitIdle follows so callers look at the state
    // after the command.
    m_kit->OnUiThread([command] { PostMessage(MainWindowHandle(), WM_COMMAND, command, 0); });
    m_kit->WaitIdle();
}

int CProgramRun::View()
{
    return m_kit->OnUiThread([] { return MainFrame().CurrentView(); });
}

void CProgramRun::ChooseMenuCommand(UINT command)
{
    HWND const owner = m_kit->Foreground();
    // Soft key 1 is the right one. Its popup handle is read on the UI thread before the key opens
    // it.
    HMENU const popup = m_kit->OnUiThread([owner] { return GetSoftKeyMenu(SHFindMenuBar(owner), 1); });
    ASSERT_NE(popup, nullptr) << "the right soft key opens no popup";
    m_kit->SoftKey(1);
    int const count = GetMenuItemCount(popup);
    // Matches entries by command id. For an item rect of left 0, right 100, top 20 and bottom 40,
    // the tap goes to (50, 30).
    for (int i = 0; i < count; ++i) {
        if (GetMenuItemID(popup, i) != command)
            continue;
        RECT item {};
        ASSERT_TRUE(GetMenuItemRect(nullptr, popup, static_cast<UINT>(i), &item)) << "the popup did not open";
        m_kit->TapScreen(POINT { (item.left + item.right) / 2, (item.top + item.bottom) / 2 });
        return;
    }
    // Escape closes the opened popup when no entry matches.
    m_kit->Key(VK_ESCAPE);
    ADD_FAILURE() << "no popup entry sends command " << command;
}

void CProgramRun::TapText(std::wstring const& text)
{
    HWND const window = m_kit->FindByText(text);
    ASSERT_NE(window, nullptr) << "nothing visible reads the text asked for";
    m_kit->Tap(window);
}

void CProgramRun::TypeInto(int controlId, std::wstring const& text)
{
    // Searches only the foreground window for the id.
    HWND const control = m_kit->FindById(controlId, m_kit->Foreground());
    ASSERT_NE(control, nullptr) << "no control " << controlId;
    m_kit->Tap(control);
    // Emptying the control first makes Type replace the text instead of appending to it.
    m_kit->OnUiThread([control] { SetWindowText(control, L""); });
    m_kit->Type(text);
}
