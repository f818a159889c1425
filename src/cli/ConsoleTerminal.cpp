// Terminal questions and the interrupt flag.
#include "cli/ConsoleTerminal.h"

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Written only by the signal handler and read by WasInterrupted and ReadLine; sig_atomic_t makes
// that write from a handler well defined.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// write may take only part of the text, so the rest is sent again; an error or a zero count ends
// the loop silently.
void WriteAll(int fd, std::string const& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t const written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

}

void InstallInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a prompt's read ends on Ctrl+C
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool WasInterrupted() { return g_interrupted != 0; }

// m_fd stays -1 when the process has no controlling terminal, which HasTerminal reports; O_NOCTTY
// keeps the open from making it the controlling terminal.
CConsoleTerminal::CConsoleTerminal() { m_fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY); }

CConsoleTerminal::~CConsoleTerminal()
{
    if (m_fd >= 0)
        close(m_fd);
}

// Reads one byte at a time so nothing after the newline is consumed; the newline is not kept.
bool CConsoleTerminal::ReadLine(std::string& answer)
{
    answer.clear();
    for (;;) {
        char c = 0;
        ssize_t const got = read(m_fd, &c, 1);
        if (got <= 0 || g_interrupted)
            return false;
        if (c == '\n')
            return true;
        answer += c;
    }
}

bool CConsoleTerminal::AskLine(std::string const& prompt, std::string& answer)
{
    if (m_fd < 0)
        return false;
    WriteAll(m_fd, prompt);
    return ReadLine(answer);
}

bool CConsoleTerminal::AskSecret(std::string const& prompt, std::string& answer)
{
    if (m_fd < 0)
        return false;
    termios saved {};
    bool const haveMode = tcgetattr(m_fd, &saved) == 0;
    if (haveMode) {
        termios quiet = saved;
        // Echo is off but ECHONL stays, so pressing Enter still moves to a new line; TCSAFLUSH
        // drops anything typed before the prompt.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(m_fd, TCSAFLUSH, &quiet);
    }
    WriteAll(m_fd, prompt);
    bool const read = ReadLine(answer);
    if (haveMode)
        tcsetattr(m_fd, TCSAFLUSH, &saved);
    // With no line read, Enter was never echoed, so a newline ends the prompt line here.
    if (!read)
        WriteAll(m_fd, "\n");
    return read;
}
