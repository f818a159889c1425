// The temporary folder of one test.
#include "tests/support/TestFolder.h"

#include "platform/system/DevicePath.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

namespace {

// A nonzero result from remove stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

} // namespace

CTestFolder::CTestFolder()
{
    const char* const base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kelbra-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_host = pattern;
    m_path = m_host;
}

CTestFolder::~CTestFolder()
{
    // Folders first get their rights back so that their entries can go.
    nftw(m_host.c_str(), [](const char* path, const struct stat* info, int, FTW*) {
        if (S_ISDIR(info->st_mode))
            chmod(path, 0700);
        return 0;
    }, 16, FTW_PHYS);
    // FTW_DEPTH visits entries before their folder, so each folder is empty when it is removed.
    nftw(m_host.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::wstring CTestFolder::Device(std::wstring_view name) const
{
    // For the name L"a.txt", the result is the folder's device path followed by L"\\a.txt".
    std::wstring path = HostPathToDevicePath(m_host);
    if (!name.empty()) {
        path += L'\\';
        path += name;
    }
    return path;
}
