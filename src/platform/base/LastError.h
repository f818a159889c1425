// The calling thread's last system error (a Windows error number, Win32Errors.h).
// System functions that fail set it; callers read it right after the failure.
#pragma once

#include "platform/base/Types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
