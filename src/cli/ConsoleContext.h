// CConsoleContext: what the console callbacks of one kelbra-cli run share:
// the terminal, the progress line, the password, the -y answer, and the
// counts of warnings and errors that decide the exit code.
#pragma once

#include "cli/ConsoleTerminal.h"
#include "cli/ProgressLine.h"
#include "core/StringBase.h"
#include "platform/base/Bstr.h"
#include "platform/base/HResult.h"

#include <string>

class CConsoleContext {
public:
    CConsoleContext(bool progressEnabled, bool yesToAll) : m_progress(progressEnabled), m_yesToAll(yesToAll) {}

    CConsoleTerminal& Terminal() { return m_terminal; }
    CProgressLine& Progress() { return m_progress; }
    bool YesToAll() const { return m_yesToAll; }

    void SetPassword(CWideString const& password)
    {
        m_password = password;
        m_passwordDefined = true;
    }
    bool PasswordDefined() const { return m_passwordDefined; }
    CWideString const& Password() const { return m_password; }
    // The password, asked on the terminal the first time it is needed (and
    // then kept for every later item and archive). E_ABORT when it cannot be
    // asked (no terminal: the failure text says to give -p) or was not given.
    HRESULT GetPassword(BSTR* password, bool confirm = false);

    // E_ABORT once Ctrl+C was pressed.
    HRESULT CheckBreak() const;

    // Messages: a line on standard error, after the progress line is cleared.
    void Warning(std::string const& text);
    void Error(std::string const& text);
    // The reason a job stopped without a question being answered (no terminal).
    void SetFailure(std::string const& text);
    std::string const& Failure() const { return m_failure; }

    int WarningCount() const { return m_warnings; }
    int ErrorCount() const { return m_errors; }

private:
    CConsoleTerminal m_terminal;
    CProgressLine m_progress;
    bool m_yesToAll;
    bool m_passwordDefined { false };
    CWideString m_password;
    int m_warnings { 0 };
    int m_errors { 0 };
    std::string m_failure;
};
