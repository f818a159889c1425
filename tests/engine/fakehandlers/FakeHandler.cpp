// A stand-in handler library for the registry tests. One source, built once
// per FAKE_* variant: a well-formed format, formats that answer a required
// property wrongly, folder plug-ins, and a library without the entry point.
// The libraries only describe themselves; they create no objects.
#include "engine/contract/HandlerEntry.h"
#include "platform/base/Bstr.h"
#include "platform/base/PropVariant.h"

#ifndef FAKE_CAN_UPDATE
// Defaults to true, so only a variant that defines it as false reports no update support.
#    define FAKE_CAN_UPDATE true
#endif

namespace {

// FAKE_INDEX makes the class id differ between built variants. The options class id uses another
// middle argument, so it never equals the class id of the same build.
constexpr GUID kFakeClassId = MakeSystemInterfaceId(0x7E, 0x01, FAKE_INDEX);
[[maybe_unused]] constexpr GUID kFakeOptionsClassId = MakeSystemInterfaceId(0x7E, 0x02, FAKE_INDEX);

// Stores a newly allocated copy of `text` in the value, which then owns it; a failed allocation is
// reported as E_OUTOFMEMORY.
[[maybe_unused]] HRESULT SetText(PROPVARIANT* value, const wchar_t* text)
{
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocString(text);
    return value->bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Binary data travels in a BSTR of exactly `length` bytes; the class ids and the signature are
// sent this way.
[[maybe_unused]] HRESULT SetBytes(PROPVARIANT* value, void const* bytes, UINT length)
{
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocStringByteLen(static_cast<const char*>(bytes), length);
    return value->bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Uses VARIANT_TRUE and VARIANT_FALSE rather than 1 and 0, as VT_BOOL requires.
[[maybe_unused]] HRESULT SetBool(PROPVARIANT* value, bool flag)
{
    value->vt = VT_BOOL;
    value->boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

[[maybe_unused]] HRESULT SetNumber(PROPVARIANT* value, UInt32 number)
{
    value->vt = VT_UI4;
    value->ulVal = number;
    return S_OK;
}

#if defined(FAKE_PLUGIN)
// A folder plug-in: 0 name, 1 type, 2 class, 3 options class.
HRESULT Answer(PROPID id, PROPVARIANT* value)
{
    // The plug-in answers by bare property numbers 0 to 3, not by the named handler properties.
    switch (id) {
    case 0:
        return SetText(value, FAKE_NAME);
    case 1:
#    if defined(FAKE_PLUGIN_TYPE)
        return SetNumber(value, FAKE_PLUGIN_TYPE);
#    else
        // Success with the value left as PropVariantInit set it, so the reader finds an empty
        // value.
        return S_OK; // empty: type 0
#    endif
    case 2:
        return SetBytes(value, &kFakeClassId, sizeof kFakeClassId);
    case 3:
#    if defined(FAKE_OPTIONS_CLASS)
        return SetBytes(value, &kFakeOptionsClassId, sizeof kFakeOptionsClassId);
#    elif defined(FAKE_BAD_OPTIONS_CLASS)
        // A number where class-id bytes are expected.
        return SetNumber(value, 3);
#    else
        return S_OK;
#    endif
    default:
        // Any other property succeeds with an empty value.
        return S_OK;
    }
}
#else
// A format handler; each FAKE_* switch spoils or changes one answer.
HRESULT Answer(PROPID id, PROPVARIANT* value)
{
    switch (id) {
    case kHandlerName:
#    if defined(FAKE_NAME_FAILS)
        // The name query fails outright, whereas FAKE_NAME_NOT_TEXT succeeds with a value of the
        // wrong type.
        return E_FAIL;
#    elif defined(FAKE_NAME_NOT_TEXT)
        return SetNumber(value, 1);
#    else
        return SetText(value, FAKE_NAME);
#    endif
    case kHandlerClassId:
#    if defined(FAKE_SHORT_CLASS_ID)
        // Only the first 4 bytes of the 16-byte GUID are sent.
        return SetBytes(value, &kFakeClassId, 4);
#    else
        return SetBytes(value, &kFakeClassId, sizeof kFakeClassId);
#    endif
    case kHandlerExtensions:
#    if defined(FAKE_NO_EXTENSIONS)
        // Success with no value: the format reports no extensions.
        return S_OK;
#    else
        return SetText(value, FAKE_EXTENSIONS);
#    endif
    case kHandlerUnpackedExtensions:
#    if defined(FAKE_BAD_UNPACKED)
        // A number where text is expected.
        return SetNumber(value, 2);
#    elif defined(FAKE_UNPACKED)
        return SetText(value, FAKE_UNPACKED);
#    else
        return S_OK;
#    endif
#    if defined(FAKE_OPTIONAL_FAIL)
    // All four of these properties fail together with E_INVALIDARG.
    case kHandlerCanUpdate:
    case kHandlerKeepsName:
    case kHandlerStartSignature:
    case kHandlerAssociate:
        return E_INVALIDARG;
#    else
    case kHandlerCanUpdate:
        return SetBool(value, FAKE_CAN_UPDATE);
    case kHandlerKeepsName:
        return SetBool(value, true);
    // The signature bytes live in a function-local static, and SetBytes copies them into the BSTR.
    case kHandlerStartSignature: {
        static unsigned char const signature[] = { 'F', 'K', 0x00, 0x01 };
        return SetBytes(value, signature, sizeof signature);
    }
    case kHandlerAssociate:
        return SetBool(value, true);
#    endif
    default:
        // Any property not listed succeeds with an empty value.
        return S_OK;
    }
}
#endif

}

#if !defined(FAKE_NO_ENTRY)
// Exported with C linkage and default visibility, so the library can be searched by the plain
// symbol name. PropVariantInit runs first, so every answer, including an S_OK that sets nothing,
// starts from an empty value.
extern "C" __attribute__((visibility("default"))) HRESULT GetHandlerInfo(PROPID id, PROPVARIANT* value)
{
    PropVariantInit(value);
    return Answer(id, value);
}
#else
// Keeps the answers compiled (and warning-free) in the variant without the entry point.
extern "C" __attribute__((visibility("default"))) HRESULT GetHandlerDescription(PROPID id, PROPVARIANT* value)
{
    PropVariantInit(value);
    return Answer(id, value);
}
#endif

// Clears the out-pointer when one is given and refuses to create anything, matching libraries that
// only describe themselves.
extern "C" __attribute__((visibility("default"))) HRESULT Instanstiate(const GUID*, const GUID*, void** object)
{
    if (object != nullptr)
        *object = nullptr;
    return E_NOTIMPL;
}
