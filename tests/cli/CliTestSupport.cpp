// Child processes and file trees for the kelbra-cli tests.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace CliTest {

// Built from the KELBRA_BIN_DIR macro, so each test runs the binary of this build; execv below
// takes this full path and does not search PATH.
std::string CliPath() { return std::string(KELBRA_BIN_DIR) + "/kelbra-cli"; }

// Shorthand for a run with only a working folder: no file-size limit and no kill timer.
CRunResult RunCli(std::vector<std::string> const& arguments, fs::path const& workingFolder)
{
    CRunOptions options;
    options.workingFolder = workingFolder;
    return RunCli(arguments, options);
}

CRunResult RunCli(std::vector<std::string> const& arguments, CRunOptions const& options)
{
    CRunResult result;
    int output[2];
    // O_CLOEXEC keeps the read end out of the executed program. The write end still reaches it
    // because dup2 onto 1 and 2 makes copies without that flag. If the pipe cannot be made, the
    // result keeps exitCode -1, signal 0 and empty output.
    if (pipe2(output, O_CLOEXEC) != 0)
        return result;
    std::string const program = CliPath();
    // execv needs a null-terminated char* array. The pointers point into `program` and
    // `arguments`, which live until execv has run, and argv[0] is the full path.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t const pid = fork();
    if (pid == 0) {
        // Child: no terminal, no input, the output into the pipe.
        setsid();
        int const null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        // Standard output and standard error share one pipe, so they arrive interleaved in write
        // order in one string.
        dup2(output[1], 1);
        dup2(output[1], 2);
        // A failed chdir exits with 126 and a failed execv with 127. Tests that expect 0 or 2
        // therefore see either one as a failure.
        if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0)
            _exit(126);
        if (options.fileSizeLimit) {
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
            // process. Both the ignored signal and the limit carry over through execv.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit { *options.fileSizeLimit, *options.fileSizeLimit };
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its own write end, or read below would never see end of file.
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        return result;
    }
    std::thread killer;
    if (options.killAfter) {
        // The thread always sleeps the whole delay and is joined below, so a run with killAfter
        // takes at least that long.
        killer = std::thread([pid, delay = *options.killAfter] {
            std::this_thread::sleep_for(delay);
            kill(pid, SIGKILL);
        });
    }
    char buffer[65536];
    // Output is read to end of file before waitpid, so a child that fills the pipe buffer is never
    // stuck. EINTR retries; any other error ends the loop.
    for (;;) {
        ssize_t const n = read(output[0], buffer, sizeof(buffer));
        if (n > 0)
            result.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (killer.joinable())
        killer.join();
    // A normal exit sets exitCode. A death by signal leaves exitCode at -1 and sets signal, for
    // example SIGKILL after killAfter.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

void MakeSampleTree(fs::path const& root)
{
    auto const text = [](HandlerTest::Bytes const& bytes) { return std::string(bytes.begin(), bytes.end()); };
    WriteFile(root / "readme.txt", "hello, archive\n");
    WriteFile(root / "docs" / "notes.txt", text(HandlerTest::MakeText(20000, 3)));
    WriteFile(root / "docs" / "deep" / "more.txt", text(HandlerTest::MakeText(3000, 4)));
    WriteFile(root / "bin" / "noise.bin", text(HandlerTest::MakeNoise(70000, 5)));
    WriteFile(root / "中文" / "报告.txt", "中文内容\n");
    WriteFile(root / "empty.txt", "");
    // Made on its own, because no file is written into it.
    fs::create_directories(root / "emptyfolder");
}

void ExpectHostileExtractionStaysInside(fs::path const& folder, std::vector<std::string> const& archives)
{
    for (std::string const& archive : archives) {
        for (std::string const command : { "x", "e" }) {
            std::string const out = "out-" + command + "-" + archive;
            // The output folder is named after the command and the archive, for example
            // "out-x-a.zip".
            CRunResult const result = RunCli({ command, "-bd", "-y", "-o" + out, archive }, folder);
            EXPECT_EQ(result.signal, 0) << archive;
            // Exit code 2 is allowed, since refusing a hostile entry may fail the run; a crash by
            // signal is not.
            EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 2) << archive << ": " << result.output;
        }
    }
    for (std::string const& entry : ListEntries(folder)) {
        // rfind(…, 0) == 0 is a prefix test for the "out-" folders.
        bool const allowed = entry == "outside" || entry.rfind("out-", 0) == 0
            || std::find(archives.begin(), archives.end(), entry) != archives.end();
        EXPECT_TRUE(allowed) << "written outside the output folder: " << entry;
    }
    // The walk goes through every output folder too, so a link made anywhere fails the check.
    for (auto const& entry : fs::recursive_directory_iterator(folder))
        EXPECT_FALSE(entry.is_symlink()) << "extraction made a link: " << entry.path();
}

}
