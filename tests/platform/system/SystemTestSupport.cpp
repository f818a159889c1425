// Test helpers: temporary folders and files.
#include "SystemTestSupport.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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

