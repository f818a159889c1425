// Whole files and folder trees for the tests.
#include "tests/engine/jobs/FileTree.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace FileTree {

namespace fs = std::filesystem;

// Creates the parent folders first, then writes the bytes unchanged in binary mode. The temporary
// stream is closed when the statement ends.
void WriteFile(fs::path const& path, std::string const& contents)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

// Reads the whole stream through rdbuf; a file that cannot be opened yields an empty string.
std::string ReadFile(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Folders and links are listed too, and links are not followed. A missing root throws, since no
// error_code overload is used. The sort makes the result comparable with a fixed expected list.
std::vector<std::string> ListEntries(fs::path const& root)
{
    std::vector<std::string> entries;
    for (auto const& entry : fs::recursive_directory_iterator(root))
        entries.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Unlike ListEntries, a missing root gives an empty map. The symlink check is needed because
// is_regular_file follows links.
std::map<std::string, std::string> ReadTree(fs::path const& root)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    }
    return files;
}

}
