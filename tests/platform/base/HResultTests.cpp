/*
 * Checks how system error codes are wrapped into HRESULTs and taken apart again, and which
 * well-known codes count as success or failure.
 */
#include "platform/base/HResult.h"
#include "platform/base/Win32Errors.h"

#include <gtest/gtest.h>

TEST(HResult, WrapsSystemErrors)
{
    struct Case {
        DWORD error;
        std::uint32_t expected;
    } const cases[] = {
        { ERROR_SUCCESS, 0 },
        { ERROR_FILE_NOT_FOUND, 0x80070002u },
        { ERROR_ACCESS_DENIED, 0x80070005u },
        { ERROR_ALREADY_EXISTS, 0x800700B7u },
        { 0x80004005u, 0x80004005u }, // already an HRESULT: unchanged
    };
    for (auto const& c : cases) {
        // A positive error code becomes 0x80000000 | (7 << 16) | (code & 0xFFFF), so 2 becomes
        // 0x80070002. Zero and values with the top bit already set are returned unchanged.
        EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(c.error)), c.expected) << c.error;
    }
    // HRESULT_CODE gives back the low 16 bits and HRESULT_FACILITY gives back the facility field,
    // so the wrapping can be undone.
    EXPECT_EQ(HRESULT_CODE(HRESULT_FROM_WIN32(ERROR_DISK_FULL)), ERROR_DISK_FULL);
    EXPECT_EQ(HRESULT_FACILITY(HRESULT_FROM_WIN32(ERROR_DISK_FULL)), FACILITY_WIN32);
}

TEST(HResult, SuccessAndFailure)
{
    EXPECT_TRUE(SUCCEEDED(S_OK));
    // SUCCEEDED tests only the sign bit, so S_FALSE (1) counts as success even though it is not
    // S_OK.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_ABORT));
    EXPECT_TRUE(FAILED(STG_E_INVALIDFUNCTION));
    EXPECT_EQ(static_cast<std::uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_EQ(static_cast<std::uint32_t>(E_NOINTERFACE), 0x80004002u);
}
