// HRESULT result codes and the helpers around them.
//
// Results are 32-bit: bit 31 set means failure. System error numbers (the Windows
// numbers in Win32Errors.h) travel inside an HRESULT through HRESULT_FROM_WIN32.
#pragma once

#include "platform/base/Types.h"

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t value) { return static_cast<HRESULT>(value); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr std::uint32_t FACILITY_WIN32 = 7;

// Wraps a system error number; 0 stays S_OK and values that already look like an
// HRESULT (bit 31 set) pass unchanged.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t error)
{
    if (static_cast<HRESULT>(error) <= 0)
        return static_cast<HRESULT>(error);
    return MakeHResult((error & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

constexpr std::uint32_t HRESULT_FACILITY(HRESULT hr) { return (static_cast<std::uint32_t>(hr) >> 16) & 0x1FFFu; }
constexpr std::uint32_t HRESULT_CODE(HRESULT hr) { return static_cast<std::uint32_t>(hr) & 0xFFFFu; }

// Returns early from the enclosing function when an expression fails.
#define RINOK(expression)                        \
    do {                                         \
        HRESULT const result_ = (expression);    \
        if (result_ != S_OK)                     \
            return result_;                      \
    } while (0)
