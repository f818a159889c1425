// Test helpers: temporary folders, files, child processes.
#include "SystemTestSupport.h"

#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    chmod(path, 0700); // entries made read-only by a test must still go
    return remove(path);
}

} // namespace

CTestFolder::CTestFolder()
{
    std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp"))
                          + "/kelbra-system-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    m_host = pattern;
}

CTestFolder::~CTestFolder()
{
    // Make folders writable first so their entries can be removed.
    nftw(m_host.c_str(), [](const char* path, const struct stat* info, int, FTW*) {
        if (S_ISDIR(info->st_mode))
            chmod(path, 0700);
        return 0;
    }, 16, FTW_PHYS);
    nftw(m_host.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::wstring CTestFolder::Device(std::wstring_view name) const
{
    std::wstring path = HostPathToDevicePath(m_host);
    if (!name.empty()) {
        path += L'\\';
        path += name;
    }
    return path;
}

void WriteHostFile(std::string const& path, std::string const& contents)
{
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::string ReadHostFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HostExists(std::string const& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

int RunTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        variables.emplace_back(*entry);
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
