// Helpers shared by the system layer's tests: a private temporary folder per
// test, small file helpers, and running one test of this executable as a
// second process.
#pragma once

#include "platform/system/DevicePath.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// A fresh host folder for one test, removed with everything in it afterwards.
class CTestFolder {
public:
    CTestFolder();
    ~CTestFolder();
    CTestFolder(CTestFolder const&) = delete;
    CTestFolder& operator=(CTestFolder const&) = delete;

    std::string const& Host() const { return m_host; }
    // Device path of the folder itself (no final separator) or of a name in it.
    std::wstring Device(std::wstring_view name = {}) const;
    std::string HostOf(std::string_view name) const { return m_host + "/" + std::string(name); }

private:
    std::string m_host;
};

void WriteHostFile(std::string const& path, std::string const& contents);
std::string ReadHostFile(std::string const& path);
bool HostExists(std::string const& path);
