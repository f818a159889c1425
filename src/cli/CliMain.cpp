// kelbra-cli: the command-line front end to the archive engine. See CliRun.h.
#include "cli/CliRun.h"
#include "cli/ConsoleTerminal.h"

int main(int argc, char** argv)
{
    InstallInterruptHandler();
    return RunCli(argc, argv);
}
