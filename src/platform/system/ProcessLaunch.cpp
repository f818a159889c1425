// posix_spawn with a reaper thread per child.
#include "platform/system/ProcessLaunch.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/KernelObject.h"
#include "platform/system/Threads.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

// The Process kind lets LookupHandleAs confirm that a handle really names a spawned program.
// Completion and the exit code come from CCompletionObject.
class CProcessObject final : public CCompletionObject {
public:
    KernelObjectKind Kind() const override { return KernelObjectKind::Process; }
};

} // namespace

CSpawnResult SpawnProgram(std::vector<std::string> const& arguments)
{
    CSpawnResult result;
    // An empty vector or an empty program name gives EINVAL without starting anything, and no
    // handle is returned.
    if (arguments.empty() || arguments[0].empty()) {
        result.spawnError = EINVAL;
        return result;
    }
    // The const_cast exists only because posix_spawnp takes char* const*. The pointers must stay
    // valid only until the call returns.
    std::vector<char*> argv;
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 0 is redirected in the child. Standard output and standard error are
    // inherited from this process.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int const error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.spawnError = error;
        return result;
    }
    auto object = std::make_shared<CProcessObject>();
    // The detached thread holds its own reference to the object, so closing the handle early does
    // not end it. Worked example: exit(3) gives 3, while a kill by signal 9 gives 128 + 9 = 137.
    std::thread([object, pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        DWORD const code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                             : 128u + static_cast<DWORD>(WTERMSIG(status));
        object->Finish(code);
    }).detach();
    result.process = InsertHandle(std::move(object));
    return result;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    auto object = LookupHandleAs<CProcessObject>(process, KernelObjectKind::Process);
    if (!object || exitCode == nullptr)
        return FALSE;
    *exitCode = object->ExitCode();
    return TRUE;
}
