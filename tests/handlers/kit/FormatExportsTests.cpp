/*
 * Tests the format export helpers and boolean parsing against a fake format description whose
 * reader counts its live instances. AnswerFormatInfo is asked for each handler property in turn,
 * reusing one PROPVARIANT. InstantiateFormat is tried with a wrong class, with an interface the
 * reader lacks and with the reader itself; g_liveHandlers shows whether every object made along
 * the way was released. PropGetBool is fed one PROPVARIANT for each table row.
 */
#include "core/RefCountedObject.h"
#include "handlers/kit/FormatExports.h"
#include "handlers/kit/PropertyValues.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Raised by each CFakeReader constructor and lowered by its destructor; a value above 0 after a
// call means an object was leaked.
int g_liveHandlers = 0;

// A reader that opens nothing; enough to see which interfaces Instanstiate hands out.
class CFakeReader final : public IArchiveReader, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IArchiveReader)
public:
    CFakeReader() { ++g_liveHandlers; }
    ~CFakeReader() override { --g_liveHandlers; }
    HRESULT Open(ISeekReadStream*, const UInt64*, IOpenProgress*) override { return S_FALSE; }
    HRESULT Close() override { return S_OK; }
    HRESULT GetItemCount(UInt32* count) override { return *count = 0, S_OK; }
    HRESULT GetItemProperty(UInt32, PROPID, PROPVARIANT*) override { return E_INVALIDARG; }
    HRESULT Extract(const UInt32*, UInt32, Int32, IExtractCallback*) override { return S_OK; }
    HRESULT GetArchiveProperty(PROPID, PROPVARIANT*) override { return S_OK; }
};

// The zero in the middle lets the length check below show that the signature is returned by its
// byte count and not cut at the first zero.
constexpr UInt8 kSignature[] = { 'K', 0, 'L' };

CFormatDescription const kFake {
    L"Fake", MakeFormatClassId(0xEE), L"fk fkz", L"* .fk", true, false, kSignature, false,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CFakeReader); },
};

}

TEST(FormatExports, AnswersEveryHandlerProperty)
{
    PROPVARIANT value;
    PropVariantInit(&value);

    ASSERT_EQ(AnswerFormatInfo(kFake, kHandlerName, &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(value.bstrVal), L"Fake");

    ASSERT_EQ(AnswerFormatInfo(kFake, kHandlerClassId, &value), S_OK); // replaces the name (freed)
    // The class id comes back as a BSTR holding the 16 raw bytes of the GUID.
    ASSERT_EQ(SysStringByteLen(value.bstrVal), 16u);
    EXPECT_EQ(std::memcmp(value.bstrVal, &kFake.classId, 16), 0);

    ASSERT_EQ(AnswerFormatInfo(kFake, kHandlerStartSignature, &value), S_OK);
    ASSERT_EQ(SysStringByteLen(value.bstrVal), 3u);
    EXPECT_EQ(std::memcmp(value.bstrVal, kSignature, 3), 0);

    ASSERT_EQ(AnswerFormatInfo(kFake, kHandlerCanUpdate, &value), S_OK);
    EXPECT_EQ(value.vt, VT_BOOL);
    EXPECT_EQ(value.boolVal, VARIANT_TRUE);

    ASSERT_EQ(AnswerFormatInfo(kFake, kHandlerAssociate, &value), S_OK);
    EXPECT_EQ(value.boolVal, VARIANT_FALSE);

    ASSERT_EQ(AnswerFormatInfo(kFake, 7, &value), S_OK); // an id no format answers
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST(FormatExports, InstantiatesOnlyItsOwnClassAndInterfaces)
{
    // Starts non-null so the check below can see that the refused call writes null into it.
    void* object = reinterpret_cast<void*>(1);
    GUID const other = MakeFormatClassId(0xEF);
    EXPECT_EQ(InstantiateFormat(kFake, &other, &IArchiveReader::kInterfaceId, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);

    // The fake answers no IArchiveWriter although it claims to update: the object made
    // for the question must be freed again.
    EXPECT_EQ(InstantiateFormat(kFake, &kFake.classId, &IArchiveWriter::kInterfaceId, &object), E_NOINTERFACE);
    EXPECT_EQ(g_liveHandlers, 0);

    ASSERT_EQ(InstantiateFormat(kFake, &kFake.classId, &IArchiveReader::kInterfaceId, &object), S_OK);
    auto* reader = static_cast<IArchiveReader*>(object);
    EXPECT_EQ(g_liveHandlers, 1);
    // Release returning 0 shows that the caller was left holding the only reference.
    EXPECT_EQ(reader->Release(), 0u);
    EXPECT_EQ(g_liveHandlers, 0);
}

TEST(PropertyValues, ReadsBooleansInEveryForm)
{
    struct Case {
        VARTYPE type;
        UInt64 number;
        const wchar_t* text;
        // nullopt marks text that reads as neither on nor off.
        std::optional<bool> expected;
    } const cases[] = {
        { VT_EMPTY, 0, nullptr, true }, // a bare switch turns the setting on
        { VT_BOOL, 0, nullptr, false },
        { VT_UI4, 0, nullptr, false },
        { VT_UI4, 5, nullptr, true },
        { VT_BSTR, 0, L"ON", true },
        { VT_BSTR, 0, L"-", false },
        { VT_BSTR, 0, L"maybe", std::nullopt },
    };
    for (auto const& c : cases) {
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = c.type;
        // Fills the union member that matches vt; for VT_BOOL rows a nonzero number becomes
        // VARIANT_TRUE.
        if (c.type == VT_BSTR)
            value.bstrVal = SysAllocString(c.text);
        else if (c.type == VT_BOOL)
            value.boolVal = c.number ? VARIANT_TRUE : VARIANT_FALSE;
        else
            value.ulVal = static_cast<UInt32>(c.number);
        EXPECT_EQ(PropGetBool(value), c.expected) << c.type << " " << c.number;
        // Frees the BSTR of the string rows before the next case.
        VariantClear(&value);
    }
}
