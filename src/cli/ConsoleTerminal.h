// The console of kelbra-cli: where questions are asked and answered (the
// controlling terminal, never standard input, so that data piped in cannot
// answer them), the password prompt without echo, and the interrupt flag set
// by Ctrl+C.
#pragma once

#include <string>

class CConsoleTerminal {
public:
    // Opens /dev/tty when there is one.
    CConsoleTerminal();
    ~CConsoleTerminal();
    CConsoleTerminal(CConsoleTerminal const&) = delete;
    CConsoleTerminal& operator=(CConsoleTerminal const&) = delete;

    bool HasTerminal() const { return m_fd >= 0; }
    // Shows `prompt` and reads one line; false at the end of input, on an
    // interrupt, or without a terminal.
    bool AskLine(std::string const& prompt, std::string& answer);
    // The same with echo turned off (the terminal's mode is restored whatever happens).
    bool AskSecret(std::string const& prompt, std::string& answer);

private:
    bool ReadLine(std::string& answer);

    int m_fd { -1 };
};

// Ctrl+C (SIGINT) and SIGTERM set the interrupt flag; the first one asks the
// running job to stop at its next check.
void InstallInterruptHandler();
bool WasInterrupted();
