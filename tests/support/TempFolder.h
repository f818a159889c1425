// CTempFolder: a fresh folder under the system's temporary folder for one
// test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
