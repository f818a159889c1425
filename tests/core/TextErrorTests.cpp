/*
 * Checks that CTextError built from narrow or wide text gives the same text through Text() and
 * what(), with what() in UTF-8, and that copying keeps it. Also checks that CSystemError keeps its
 * code and reports E_FAIL as Result when the code is not a failure result.
 */
#include "core/SystemError.h"
#include "core/TextError.h"
#include "platform/base/Win32Errors.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>

TEST(TextError, CarriesWideAndNarrowTextsAlike)
{
    try {
        throw CTextError("switch is not full");
    } catch (CTextError const& error) {
        EXPECT_EQ(error.Text(), L"switch is not full");
        EXPECT_STREQ(error.what(), "switch is not full");
    }
    try {
        throw CTextError(L"\u89E3\u538B\u7F29 failed");
    } catch (std::exception const& error) {
        EXPECT_STREQ(error.what(), "\xE8\xA7\xA3\xE5\x8E\x8B\xE7\xBC\xA9 failed") << "what() is UTF-8";
    }
    CTextError const original(CWideString(L"kept"));
    CTextError const copy(original);
    EXPECT_EQ(copy.Text(), L"kept");
}

TEST(SystemError, ReportsAFailureResult)
{
    EXPECT_EQ(CSystemError(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)).Result(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CSystemError(271824).Code(), 271824);
    EXPECT_EQ(CSystemError(271824).Result(), E_FAIL) << "a plain number is not a failure code";
}
