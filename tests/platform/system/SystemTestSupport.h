// Helpers shared by the system layer's tests: small host file helpers, on top
// of the common test folder and child processes (tests/support).
#pragma once

#include "platform/system/DevicePath.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

void WriteHostFile(std::string const& path, std::string const& contents);
std::string ReadHostFile(std::string const& path);
bool HostExists(std::string const& path);
