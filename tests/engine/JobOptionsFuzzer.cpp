// Feeds arbitrary bytes, taken as a UTF-8 command string, through the whole
// option builder. Anything but a CArchiveCommandLineException (or a sanitizer
// report) is a fault.
//
// The builder looks archives up on disk and may read a shared name list, so
// the fuzzer works in a folder of its own (two archives and a folder named
// like one, removed at exit) and skips inputs that could reach outside it:
// absolute or climbing paths, and '#' lists.
#include "core/StringConvert.h"
#include "engine/ArchiveCommandLine.h"
#include "engine/ArchiveCommandLineException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool ReachesOutside(CWideString const& text)
{
    for (wchar_t const c : text) {
        if (c == L'\\' || c == L'/' || c == L'#' || c == L':' || c == L'~')
            return true;
    }
    return text.Find(L"..") >= 0;
}

std::string& WorkFolder()
{
    static std::string folder;
    return folder;
}

void RemoveWorkFolder()
{
    std::string const& folder = WorkFolder();
    for (const char* name : { "/a.zip", "/x.zip" })
        unlink((folder + name).c_str());
    rmdir((folder + "/d.zip").c_str());
    rmdir(folder.c_str());
}

void EnterWorkFolder()
{
    if (!WorkFolder().empty())
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/kelbra-options-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
        std::abort();
    WorkFolder() = pattern;
    std::atexit(RemoveWorkFolder);
    for (const char* name : { "a.zip", "x.zip" })
        close(open(name, O_WRONLY | O_CREAT | O_EXCL, 0600));
    mkdir("d.zip", 0700);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Command strings are short; longer inputs only slow the fuzzer down.
    constexpr std::size_t kMaxInput = 2048;
    if (size == 0 || size > kMaxInput)
        return 0;
    CWideString const text = NarrowToWide(CNarrowString(reinterpret_cast<const char*>(data), static_cast<int>(size)),
                                          CP_UTF8);
    if (ReachesOutside(text))
        return 0;
    EnterWorkFolder();
    CArchiveJobOptions options;
    try {
        ParseArchiveCommand(text, options);
    } catch (CArchiveCommandLineException const&) {
        return 0;
    }
    // A successful conversion names a command and, for the extract side, at
    // least one archive.
    if (IsExtractCommand(options.m_command) && options.m_archivePathsSorted.IsEmpty())
        std::abort();
    if (IsUpdateCommand(options.m_command) && options.m_update.m_handlerLibraryPath.IsEmpty())
        std::abort();
    return 0;
}
