// Running kelbra-cli in the tests: a child process started with fork and exec
// (never a shell), in a folder of the test's choice, detached from any
// terminal (so every question meets "no terminal"), with optional limits, and
// helpers to build trees, compare them and run peer tools.
#pragma once

#include "tests/engine/jobs/FileTree.h"
#include "tests/handlers/common/HandlerTestKit.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace CliTest {

namespace fs = std::filesystem;

struct CRunResult {
    int exitCode { -1 };   // -1 when the child died by a signal
    int signal { 0 };
    std::string output;    // standard output and standard error together
};

struct CRunOptions {
    fs::path workingFolder;
    std::optional<UInt64> fileSizeLimit; // RLIMIT_FSIZE, SIGXFSZ ignored
    // Sends SIGKILL after this long (when the child still runs).
    std::optional<std::chrono::milliseconds> killAfter;
};

// kelbra-cli of this build.
std::string CliPath();
CRunResult RunCli(std::vector<std::string> const& arguments, CRunOptions const& options);
CRunResult RunCli(std::vector<std::string> const& arguments, fs::path const& workingFolder);

using FileTree::ListEntries;
using FileTree::ReadFile;
using FileTree::ReadTree;
using FileTree::WriteFile;

// A tree of text, binary and incompressible files, with Chinese names and an
// empty folder.
void MakeSampleTree(fs::path const& root);

// Extracts each archive of `folder` with x and e into "out-x-<archive>" and
// "out-e-<archive>" and checks that every run ended normally (0 or 2), that
// nothing but the archives, the folder "outside" and the output folders is
// in `folder`, and that no link was made.
void ExpectHostileExtractionStaysInside(fs::path const& folder, std::vector<std::string> const& archives);

using HandlerTest::HaveTool;
using HandlerTest::RunTool;

}
