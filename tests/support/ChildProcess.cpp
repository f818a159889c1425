// Child processes of the tests.
#include "tests/support/ChildProcess.h"

#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// The process's own environment, walked to build the spawned child's.
extern char** environ;

namespace {

// The account an unprivileged child runs as.
constexpr uid_t kNobody = 65534;

// Same keeps this process's user; Unprivileged asks Fork to switch to kNobody.
enum class Rights { Same, Unprivileged };

// The parent blocks until the child ends. Only the low eight bits of body's result reach it, so
// 257 reads as 1.
int Fork(std::function<int()> const& body, Rights rights)
{
    pid_t const pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Only root can change to another user, so a non-root child runs the body with its own
        // rights.
        if (rights == Rights::Unprivileged && geteuid() == 0) {
            // Groups go before the user: once setuid has run the process is no longer root and
            // could not change them. Exit code 120 marks a failed switch.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(120);
        }
        // _exit skips the atexit handlers and stdio buffers the child inherited, so the parent's
        // state is not run or flushed twice.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int RunInChildProcess(std::function<int()> const& body) { return Fork(body, Rights::Same); }

int RunUnprivileged(std::function<int()> const& body) { return Fork(body, Rights::Unprivileged); }

// Inherited variables whose names are not in `environment` come first, then every entry of
// `environment`, so {"A": "1"} replaces an inherited A=0.
int StartTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment,
                            std::string const& program)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        // The name is the text before the first '='; "PATH=/bin" gives "PATH".
        if (!environment.contains(variable.substr(0, variable.find('='))))
            variables.push_back(std::move(variable));
    }
    for (auto const& [name, value] : environment)
        variables.push_back(name + "=" + value);
    // envp points into the strings of `variables`, which must outlive posix_spawn.
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=" + testName;
    // /proc/self/exe names the running executable.
    std::string path = program.empty() ? std::string("/proc/self/exe") : program;
    char* argv[] = { path.data(), filter.data(), nullptr };
    pid_t pid = 0;
    // No file actions or attributes, so the child inherits the open descriptors; any error number
    // gives -1.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

int WaitForChildProcess(int pid)
{
    int status = 0;
    // A pid of -1 from a failed start returns -1 without calling waitpid.
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment)
{
    return WaitForChildProcess(StartTestInChildProcess(testName, environment));
}

std::string ChildRole()
{
    const char* role = std::getenv("KELBRA_TEST_CHILD_ROLE");
    return role != nullptr ? role : "";
}
