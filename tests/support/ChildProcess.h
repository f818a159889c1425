// Running one test of the current test executable as a second process, with
// extra environment variables: for behaviour that needs a fresh process
// (another font configuration, a second program instance, a crash).
#pragma once

#include <map>
#include <string>

// Runs the test `testName` (Suite.Name) of this executable in a new process;
// returns its exit status (0: passed).
int RunTestInChildProcess(std::string const& testName, std::map<std::string, std::string> const& environment);

// Tests that only do their work when started by RunTestInChildProcess read
// their role (the variable KELBRA_TEST_CHILD_ROLE) from here; empty in an
// ordinary run.
std::string ChildRole();
