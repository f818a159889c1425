// Helpers shared by the engine's tests: a private folder per test (with its
// host and device paths), small file helpers, running a piece of a test in a
// child process without root rights, and watching a folder for listings.
#pragma once

#include "core/WideStringList.h"
#include "engine/Censor.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace EngineTest {

// A fresh host folder for one test, removed with everything in it afterwards.
class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(CScratchFolder const&) = delete;
    CScratchFolder& operator=(CScratchFolder const&) = delete;

    std::string const& Host() const { return m_host; }
    std::string HostOf(std::string const& relative) const { return m_host + "/" + relative; }
    // Device path of the folder (no final separator), or of `relative` in it
    // ('/' in `relative` becomes '\').
    CWideString Device(std::string const& relative = {}) const;

    // Lets other users (an unprivileged child) walk into the folder.
    void OpenToOthers() const;
    // Creates folders and files below the scratch folder.
    void MakeFolder(std::string const& relative) const;
    void MakeFile(std::string const& relative, std::string const& contents = "x") const;

private:
    std::string m_host;
};

void WriteHostFile(std::string const& path, std::string const& contents);
std::string ReadHostFile(std::string const& path);
bool HostExists(std::string const& path);

CWideString Wide(std::string const& utf8);
std::string Utf8(CWideString const& text);
std::set<std::string> ToSet(CWideStringList const& list);

// The censor as lines: "group <prefix>", then per item "<node path>: +item"
// for an include or "-item" for an exclude, with "/" ending a folder-only
// item and " r" marking a recursive one.
std::vector<std::string> DescribeCensor(CCensor const& censor);

// Runs `body` in a forked child; when this process runs as root the child
// first drops to an unprivileged user, so that permission checks apply.
// Returns the child's exit code (the body's result), or -1 when the child
// could not be started or died.
int RunUnprivileged(std::function<int()> const& body);

// Starts the test `testName` (Suite.Name) of `program` (this executable when
// empty) in a new process with extra environment variables; -1 on failure.
int StartTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment,
                            std::string const& program = {});
// Waits for a child started above; its exit status (0: the test passed).
int WaitForChildProcess(int pid);
inline int RunTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment,
                                 std::string const& program = {})
{
    int const pid = StartTestInChildProcess(testName, environment, program);
    return pid < 0 ? -1 : WaitForChildProcess(pid);
}
// The role a test was started for by RunTestInChildProcess; empty otherwise.
std::string ChildRole();

// Watches one host folder for being opened (listed); a literal look-up of a
// name inside does not open the folder.
class CFolderOpenWatch {
public:
    explicit CFolderOpenWatch(std::string const& hostFolder);
    ~CFolderOpenWatch();
    CFolderOpenWatch(CFolderOpenWatch const&) = delete;
    CFolderOpenWatch& operator=(CFolderOpenWatch const&) = delete;

    bool IsWatching() const { return m_watch >= 0; }
    // Times the folder itself was opened since the last call.
    int TakeOpenCount();

private:
    int m_fd { -1 };
    int m_watch { -1 };
};

}
