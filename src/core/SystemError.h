// CSystemError: an error identified only by a number, raised where a failure has
// no text of its own: a failed system call (an HRESULT such as
// HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) or an internal error number.
//
// Result() gives the HRESULT to report at an interface edge: the number itself
// when it is a failure code, E_FAIL for anything else.
#pragma once

#include "platform/base/HResult.h"

#include <exception>

class CSystemError : public std::exception {
public:
    explicit CSystemError(HRESULT code) : m_code(code) {}

    HRESULT Code() const { return m_code; }
    HRESULT Result() const { return FAILED(m_code) ? m_code : E_FAIL; }
    const char* what() const noexcept override { return "system error"; }

private:
    HRESULT m_code;
};
