// Test helpers: host files.
#include "SystemTestSupport.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

void WriteHostFile(std::string const& path, std::string const& contents)
{
    // Binary mode writes the bytes unchanged, and an existing file is truncated.
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::string ReadHostFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields empty text.
    text << in.rdbuf();
    return text.str();
}

bool HostExists(std::string const& path)
{
    struct stat info {};
    // lstat does not follow links, so a dangling link still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}
