// Running a piece of a test in another process: a forked body (optionally
// without root rights, so that permission checks apply), or one test of a test
// executable started anew with extra environment variables, for behaviour that
// needs a fresh process (another font configuration, a second program
// instance, a crash).
#pragma once

#include <functional>
#include <map>
#include <string>

// Runs `body` in a forked child; returns the child's exit code (the body's
// result), or -1 when the child could not be started or died by a signal.
int RunInChildProcess(std::function<int()> const& body);
// As RunInChildProcess; when this process runs as root the child first drops to
// the unprivileged user nobody.
int RunUnprivileged(std::function<int()> const& body);

// Starts the test `testName` (Suite.Name) of `program` (this executable when
// empty) in a new process; `environment` adds variables or replaces those of
// the same name (the child's role goes in KELBRA_TEST_CHILD_ROLE, see
// ChildRole). The process id, or -1.
int StartTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment,
                            std::string const& program = {});
// Waits for a child started above: its exit status (0: the test passed), 128 +
// the signal when it died of one, -1 when there is no such child.
int WaitForChildProcess(int pid);
// Starts and waits.
int RunTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment);

// Tests that only do their work when started as a child read their role (the
// variable KELBRA_TEST_CHILD_ROLE) from here; empty in an ordinary run.
std::string ChildRole();
