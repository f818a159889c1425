// Message boxes and log lines of the password manager.
#include "passwords/PasswordLog.h"

#include "resources/StringTable.h"
#include "shell/LogService.h"
#include "platform/system/SystemErrors.h"
#include "shell/Program.h"
#include "shell/WideFormat.h"

namespace {

// "%s, 无法更新。"
constexpr UINT kCannotUpdate = 20037;

}

void LogPasswordMessage(int level, UINT stringId)
{
    // Without the main window no log line is written, though callers still show their message
    // boxes.
    if (MainWindowHandle() != nullptr)
        LogService().LogString(level, stringId);
}

int ShowPasswordMessage(HWND owner, UINT stringId, const wchar_t* title, UINT type, int logLevel)
{
    CWideString const text = LoadResString(stringId);
    int const answer = MessageBox(owner, text.Ptr(), title, type);
    // A negative level, the default -1, shows the box without logging; logging happens only after
    // the box is closed.
    if (logLevel >= 0)
        LogPasswordMessage(logLevel, stringId);
    return answer;
}

void ReportStoreFailure(HWND owner, CWideString const& path, DWORD error)
{
    std::wstring text = FormatWide(LoadResString(kCannotUpdate).Ptr(), path.Ptr());
    // When the system has no text for the error code, the box shows only the formatted line.
    if (wchar_t const* reason = FindSystemErrorText(error))
        text += std::wstring(L"\n") + reason;
    MessageBox(owner, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
    // Passing the text through "%s" keeps percent signs in a path from being read as a format.
    if (MainWindowHandle() != nullptr)
        LogService().LogMessage(2, L"%s", text.c_str());
}
