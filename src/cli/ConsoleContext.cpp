// The shared state of the console callbacks.
#include "cli/ConsoleContext.h"

#include "cli/TextFormat.h"
#include "core/StringConvert.h"

#include <cstdio>
#include <string_view>

namespace {
// Written before every error line; Error drops it from the front of a text that already starts
// with it, so the line never shows it twice.
constexpr std::string_view kErrorPrefix = "ERROR: ";
}

HRESULT CConsoleContext::CheckBreak() const { return WasInterrupted() ? E_ABORT : S_OK; }

// Asks only while no password is set: the first successful answer goes through SetPassword, so
// every later call returns a new BSTR copy of the kept password without asking.
HRESULT CConsoleContext::GetPassword(BSTR* password, bool confirm)
{
    if (!m_passwordDefined) {
        if (!m_terminal.HasTerminal()) {
            SetFailure("a password is needed and there is no terminal to ask for it: give it with -p");
            return E_ABORT;
        }
        // The prompt goes to the terminal and must not be drawn over the progress line.
        m_progress.Clear();
        std::string first;
        // False means end of input or Ctrl+C: the call aborts with no failure text.
        if (!m_terminal.AskSecret("Enter password: ", first))
            return E_ABORT;
        if (confirm) {
            std::string second;
            if (!m_terminal.AskSecret("Enter password again: ", second))
                return E_ABORT;
            if (second != first) {
                SetFailure("the passwords do not match");
                return E_ABORT;
            }
        }
        // The typed bytes are taken as UTF-8.
        SetPassword(NarrowToWide(CNarrowString(first.c_str()), CP_UTF8));
    }
    *password = SysAllocString(m_password.Ptr());
    return *password != nullptr ? S_OK : E_OUTOFMEMORY;
}

void CConsoleContext::Warning(std::string const& text)
{
    ++m_warnings;
    m_progress.Clear();
    std::fprintf(stderr, "WARNING: %s\n", text.c_str());
}

void CConsoleContext::Error(std::string const& text)
{
    ++m_errors;
    m_progress.Clear();
    // The engine's own texts may carry the prefix already.
    std::string_view const body = std::string_view(text).starts_with(kErrorPrefix)
        ? std::string_view(text).substr(kErrorPrefix.size())
        : std::string_view(text);
    std::fprintf(stderr, "%s%.*s\n", kErrorPrefix.data(), static_cast<int>(body.size()), body.data());
}

// Only the first reason is kept, so a later failure of the same run cannot hide the one that
// stopped it.
void CConsoleContext::SetFailure(std::string const& text)
{
    if (m_failure.empty())
        m_failure = text;
}
