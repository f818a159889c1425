// Helpers shared by the engine's tests, on top of the system layer's test
// helpers (SystemTestSupport.h: host file helpers, with the common test folder
// and child processes): a scratch folder that builds trees and speaks device
// paths, describing censors, and watching a folder for listings.
#pragma once

#include "core/WideStringList.h"
#include "engine/Censor.h"
#include "tests/core/StringPrinter.h"
#include "tests/platform/system/SystemTestSupport.h"

#include <gtest/gtest.h>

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
