// A private temporary folder for one test, in host and device form.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when
// the object goes, also entries a test made read-only or unreadable.
class CTestFolder {
public:
    CTestFolder();
    ~CTestFolder();
    CTestFolder(CTestFolder const&) = delete;
    CTestFolder& operator=(CTestFolder const&) = delete;

    std::filesystem::path const& Path() const { return m_path; }
    std::filesystem::path operator/(std::string const& name) const { return m_path / name; }
    std::string const& Host() const { return m_host; }
    std::string HostOf(std::string_view name) const { return m_host + "/" + std::string(name); }
    // Device path of the folder itself (no final separator) or of a name in it.
    std::wstring Device(std::wstring_view name = {}) const;

private:
    std::string m_host;
    std::filesystem::path m_path;
};
