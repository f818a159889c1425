#include "platform/base/Bstr.h"

#include <cstring>
#include <cwchar>
#include <gtest/gtest.h>

TEST(Bstr, LengthsOfTextAndRawBytes)
{
    BSTR text = SysAllocString(L"路径 a");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 4u);
    EXPECT_EQ(SysStringByteLen(text), 4u * sizeof(wchar_t));
    EXPECT_EQ(std::wcscmp(text, L"路径 a"), 0);
    SysFreeString(text);

    // Raw bytes, including zeros, survive exactly; an odd length is still terminated.
    char const bytes[] = { 'P', 'K', 0, 3, 4 };
    BSTR raw = SysAllocStringByteLen(bytes, sizeof(bytes));
    EXPECT_EQ(SysStringByteLen(raw), 5u);
    EXPECT_EQ(SysStringLen(raw), 5u / sizeof(wchar_t));
    EXPECT_EQ(std::memcmp(raw, bytes, sizeof(bytes)), 0);
    EXPECT_EQ(reinterpret_cast<char*>(raw)[5], 0);
    SysFreeString(raw);
}

TEST(Bstr, NullAndEmpty)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR empty = SysAllocStringLen(L"ignored", 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], L'\0');
    SysFreeString(empty);

    // A length with null text gives that many zero characters.
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    EXPECT_EQ(zeros[0] | zeros[1] | zeros[2], 0);
    SysFreeString(zeros);
}

TEST(Bstr, HolderFreesAndDetaches)
{
    CBstr holder;
    *holder.Out() = SysAllocString(L"one");
    *holder.Out() = SysAllocString(L"two"); // the first is freed (leak check under ASan)
    EXPECT_EQ(holder.Length(), 3u);
    BSTR taken = holder.Detach();
    EXPECT_EQ(holder.Get(), nullptr);
    SysFreeString(taken);
}
