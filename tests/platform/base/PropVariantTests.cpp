/*
 * Checks that VariantClear frees owned text and resets the tag, and that it refuses tags it does
 * not know. Also checks that VariantCopy makes a deep copy of text and a value copy of plain
 * values.
 */
#include "platform/base/PropVariant.h"

#include <cstring>
#include <cwchar>
#include <gtest/gtest.h>

TEST(PropVariant, ClearFreesTextAndEmptiesPlainValues)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"text");
    EXPECT_EQ(VariantClear(&value), S_OK); // the text is freed: ASan reports a leak otherwise
    EXPECT_EQ(value.vt, VT_EMPTY);

    // A plain number owns nothing, but clearing still has to reset the tag to VT_EMPTY.
    value.vt = VT_UI8;
    value.uhVal = 42;
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST(PropVariant, ClearRefusesUnknownTags)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = 0x2000; // an array tag the system never uses
    EXPECT_EQ(VariantClear(&value), DISP_E_TYPEMISMATCH);
    // On refusal the value is left exactly as it was, tag included.
    EXPECT_EQ(value.vt, 0x2000);
}

TEST(PropVariant, CopyDuplicatesTextAndRawBytes)
{
    PROPVARIANT source;
    PropVariantInit(&source);
    source.vt = VT_BSTR;
    // Seven bytes with embedded zeros and an odd length: a copy that stopped at a zero wide
    // character, or rounded the length to whole wide characters, would fail the length or memcmp
    // check below.
    char const bytes[] = { 1, 0, 2, 0, 3, 0, 4 };
    source.bstrVal = SysAllocStringByteLen(bytes, sizeof(bytes));

    PROPVARIANT copy;
    PropVariantInit(&copy);
    copy.vt = VT_BSTR;
    copy.bstrVal = SysAllocString(L"old"); // replaced, and freed
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    // Different pointers show the text was duplicated, so each value can be cleared on its own
    // below without a double free.
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(SysStringByteLen(copy.bstrVal), sizeof(bytes));
    EXPECT_EQ(std::memcmp(copy.bstrVal, bytes, sizeof(bytes)), 0);

    VariantClear(&source);
    VariantClear(&copy);

    PROPVARIANT time;
    PropVariantInit(&time);
    time.vt = VT_FILETIME;
    // A 64-bit pattern with every byte different shows both 32-bit halves of the FILETIME survive
    // the copy in the right order.
    time.filetime = UInt64ToFileTime(0x0123456789ABCDEFull);
    // The destination was cleared just above, so it now holds VT_EMPTY.
    ASSERT_EQ(VariantCopy(&copy, &time), S_OK);
    EXPECT_EQ(copy.vt, VT_FILETIME);
    EXPECT_EQ(FileTimeToUInt64(copy.filetime), 0x0123456789ABCDEFull);
}
