/*
 * Tests CPropValue, a wrapper around PROPVARIANT. Raw builds a variant with a chosen tag, a 64-bit
 * payload and marked reserved words, so a test can tell which bytes an operation touched. The
 * tests check Clear's inline-tag path against the platform's clear, how failures turn into
 * VT_ERROR values that carry the failure code, and assignment of text and truth values. They also
 * check deep copying and moving, MoveTo into a variant the caller owns, and ToUInt64 reading only
 * unsigned tags.
 */
#include "core/PropValue.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// A tag the platform's variant functions refuse (an array of values).
constexpr VARTYPE kUnknownTag = 0x2000;

PROPVARIANT Raw(VARTYPE type, UInt64 value)
{
    // PropVariantInit zeroes whatever the later lines do not set; the reserved words get separate
    // marks so that a clear which zeroes one of them, or all of them, shows up.
    PROPVARIANT raw;
    PropVariantInit(&raw);
    raw.vt = type;
    raw.wReserved1 = 0x1111;
    raw.wReserved2 = 0x2222;
    // uhVal lies over the value bytes, so the 42 can be read back whatever the tag is.
    raw.uhVal = value;
    return raw;
}

}

TEST(PropValue, ClearingInlineTagsOnlyResetsTheTag)
{
    // The fast path leaves the value bytes and the later reserved words alone,
    // which the platform's clear (it zeroes all 16 bytes) would not.
    for (VARTYPE tag : { 2, 3, 4, 5, 6, 7, 10, 11, 16, 17, 18, 19, 21, 22, 23, 64 }) {
        CPropValue value(Raw(tag, 42));
        EXPECT_EQ(value.Clear(), S_OK) << tag;
        EXPECT_EQ(value.vt, VT_EMPTY) << tag;
        EXPECT_EQ(value.wReserved1, 0) << tag;
        EXPECT_EQ(value.wReserved2, 0x2222) << tag;
        EXPECT_EQ(value.uhVal, 42u) << tag;
    }
    // These tags are not in the inline list above, so Clear passes them to the platform and the
    // value bytes read back as zero.
    for (VARTYPE tag : { VT_EMPTY, VT_NULL, VT_I8 }) {
        CPropValue value(Raw(tag, 42));
        EXPECT_EQ(value.Clear(), S_OK) << tag;
        EXPECT_EQ(value.vt, VT_EMPTY) << tag;
        EXPECT_EQ(value.uhVal, 0u) << tag << " goes through the platform";
    }
}

TEST(PropValue, ClearingTextFreesIt)
{
    CPropValue value(L"some text");
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(value.Clear(), S_OK); // the sanitizer build reports a leak otherwise
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST(PropValue, FailuresBecomeErrorValues)
{
    PROPVARIANT unknown = Raw(kUnknownTag, 0);

    CPropValue cleared;
    // The memcpy places the refused tag into the object without going through a constructor or
    // assignment; the cast selects the PROPVARIANT base.
    std::memcpy(static_cast<PROPVARIANT*>(&cleared), &unknown, sizeof(unknown));
    EXPECT_EQ(cleared.Clear(), DISP_E_TYPEMISMATCH);
    // The failed Clear leaves an error value whose scode is the returned code, and that value can
    // itself be cleared later.
    EXPECT_EQ(cleared.vt, VT_ERROR);
    EXPECT_EQ(cleared.scode, DISP_E_TYPEMISMATCH);

    CPropValue copied(L"replaced");
    // Copying from an unrecognised source fails, so the destination ends up as the error value and
    // the old text is gone.
    copied = unknown;
    EXPECT_EQ(copied.vt, VT_ERROR) << "a failing copy";
    EXPECT_EQ(copied.scode, DISP_E_TYPEMISMATCH);

    CPropValue destination;
    std::memcpy(static_cast<PROPVARIANT*>(&destination), &unknown, sizeof(unknown));
    CPropValue const truth(true);
    // Here the source is valid, but the destination's old value cannot be cleared first, so the
    // assignment still ends as an error value.
    destination = truth;
    EXPECT_EQ(destination.vt, VT_ERROR) << "a destination that cannot be cleared";
    EXPECT_EQ(destination.scode, DISP_E_TYPEMISMATCH);
}

TEST(PropValue, AssignsTextAndTruthValues)
{
    CPropValue value;
    value = L"first";
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_STREQ(value.bstrVal, L"first");
    // The counted string holds six characters with a zero inside, and the BSTR keeps all six.
    value = CWideString(L"sec\0nd", 6);
    EXPECT_EQ(SysStringLen(value.bstrVal), 6u) << "the whole string, zeros included";
    // A null pointer gives a VT_BSTR with a null bstrVal rather than VT_EMPTY.
    value = static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(value.bstrVal, nullptr);

    value = L"freed by the next assignment";
    value = true;
    EXPECT_EQ(value.vt, VT_BOOL);
    EXPECT_EQ(value.boolVal, VARIANT_TRUE);
    // The mark survives the next assignment, which shows that a truth value written over a truth
    // value changes only boolVal.
    value.wReserved2 = 7;
    value = false;
    EXPECT_EQ(value.boolVal, VARIANT_FALSE);
    EXPECT_EQ(value.wReserved2, 7) << "a VT_BOOL value is not cleared first";
}

TEST(PropValue, CopiesTextDeeplyAndPlainValuesAsBytes)
{
    CPropValue const text(L"shared?");
    CPropValue copy(text);
    ASSERT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_STREQ(copy.bstrVal, L"shared?");

    CPropValue time;
    // The 64-bit pattern goes through FILETIME and back, so the copy must keep both halves.
    time = UInt64ToFileTime(0x0123456789ABCDEFull);
    copy = time;
    EXPECT_EQ(copy.vt, VT_FILETIME);
    EXPECT_EQ(FileTimeToUInt64(copy.filetime), 0x0123456789ABCDEFull);

    copy = copy; // self-copy keeps the value
    EXPECT_EQ(copy.vt, VT_FILETIME);

    CPropValue moved(std::move(copy));
    EXPECT_EQ(moved.vt, VT_FILETIME);
    EXPECT_EQ(copy.vt, VT_EMPTY);
}

TEST(PropValue, MovesIntoACallersValue)
{
    CPropValue value(L"result");
    PROPVARIANT out;
    PropVariantInit(&out);
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocString(L"stale"); // freed by the move
    // MoveTo clears the destination, then moves the value in and leaves the source VT_EMPTY.
    ASSERT_EQ(value.MoveTo(&out), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_STREQ(out.bstrVal, L"result");
    // out now owns the moved string, so it must be cleared here.
    VariantClear(&out);

    PROPVARIANT stuck = Raw(kUnknownTag, 0);
    CPropValue kept(L"kept");
    // The destination's Clear fails, so the error is returned and neither side changes.
    EXPECT_EQ(kept.MoveTo(&stuck), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(kept.vt, VT_BSTR) << "nothing moves when the destination cannot be cleared";
    EXPECT_EQ(stuck.vt, kUnknownTag);
}

TEST(PropValue, ReadsUnsignedValuesOnly)
{
    // Unsigned tags are cut to their width: VT_UI1 with every high byte set yields only 0xAB.
    // Signed, time, truth and empty tags read as 0 even though 5 is stored.
    struct Case {
        VARTYPE tag;
        UInt64 stored;
        UInt64 expected;
    } const cases[] = {
        { VT_UI1, 0xFFFFFFFFFFFFFFABull, 0xAB },
        { VT_UI2, 0xFFFFFFFFFFFFABCDull, 0xABCD },
        { VT_UI4, 0xFFFFFFFF89ABCDEFull, 0x89ABCDEF },
        { VT_UI8, 0xFEDCBA9876543210ull, 0xFEDCBA9876543210ull },
        { VT_I4, 5, 0 },
        { VT_I8, 5, 0 },
        { VT_FILETIME, 5, 0 },
        { VT_BOOL, 5, 0 },
        { VT_EMPTY, 5, 0 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(CPropValue(Raw(c.tag, c.stored)).ToUInt64(), c.expected) << c.tag;
}
