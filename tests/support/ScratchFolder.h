// CScratchFolder: a fresh folder under the system's temporary folder for one
// test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>

class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
