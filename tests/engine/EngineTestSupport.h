// Helpers shared by the engine's tests, on top of the system layer's test
// helpers (SystemTestSupport.h: scratch folders, host file helpers, child
// roles): a scratch folder that builds trees and speaks device paths, running
// a piece of a test without root rights, other programs' tests as child
// processes, describing censors, and watching a folder for listings.
#pragma once

#include "core/WideStringList.h"
#include "engine/Censor.h"
#include "tests/core/StringPrinter.h"
#include "tests/platform/system/SystemTestSupport.h"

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
    std::string const& Host() const { return m_folder.Host(); }
    std::string HostOf(std::string const& relative) const { return m_folder.HostOf(relative); }
    // Device path of the folder (no final separator), or of `relative` in it
    // ('/' in `relative` becomes '\').
    CWideString Device(std::string const& relative = {}) const;

    // Lets other users (an unprivileged child) walk into the folder.
    void OpenToOthers() const;
    // Creates folders and files below the scratch folder.
    void MakeFolder(std::string const& relative) const;
    void MakeFile(std::string const& relative, std::string const& contents = "x") const;

private:
    CTestFolder m_folder;
};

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
// empty) in a new process with extra environment variables (the child's role
// goes in KELBRA_TEST_CHILD_ROLE, see ChildRole); -1 on failure.
int StartTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment,
                            std::string const& program = {});
// Waits for a child started above; its exit status (0: the test passed).
int WaitForChildProcess(int pid);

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
