// Starting the test executable again for one test.
#include "support/ChildProcess.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

int RunTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        std::string name = variable.substr(0, variable.find('='));
        if (!environment.contains(name))
            variables.push_back(std::move(variable));
    }
    for (auto const& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=" + testName;
    char self[] = "/proc/self/exe";
    char* argv[] = { self, filter.data(), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ChildRole()
{
    const char* role = std::getenv("KELBRA_TEST_CHILD_ROLE");
    return role != nullptr ? role : "";
}
