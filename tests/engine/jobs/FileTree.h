// Host file helpers shared by the engine job tests and the kelbra-cli tests:
// writing and reading whole files, and listing or reading a folder tree.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace FileTree {

// Creates the missing folders on the way.
void WriteFile(std::filesystem::path const& path, std::string const& contents);
std::string ReadFile(std::filesystem::path const& path);
// Every entry below `root` (files, folders, links) by relative path with '/', sorted.
std::vector<std::string> ListEntries(std::filesystem::path const& root);
// Every regular file below `root` with its bytes, by relative path ('/').
std::map<std::string, std::string> ReadTree(std::filesystem::path const& root);

}
