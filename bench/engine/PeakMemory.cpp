// Runs one command and prints its wall time in seconds, its peak resident
// memory in KiB and its processor time (user and system) in seconds
// ("SECONDS KIB CPU-SECONDS"); on a machine shared with other work the
// processor time compares better than the wall time. This wrapper is small, so the memory its
// forked child holds before exec does not hide the command's own peak (an
// interpreter as wrapper would lend the command its own size).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: PeakMemory COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    auto const start = std::chrono::steady_clock::now();
    pid_t const pid = fork();
    if (pid == 0) {
        int const null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return 2;
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the command failed (status %d)\n", status);
        return 1;
    }
    double const cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.3f %ld %.3f\n", seconds, usage.ru_maxrss, cpu);
    return 0;
}
