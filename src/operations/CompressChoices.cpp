// Compress dialog choices as engine options.
#include "operations/CompressChoices.h"

#include "core/TextError.h"
#include "engine/FormatList.h"

#include <cwchar>

namespace {

// A 24-character buffer holds any 64-bit value: the widest value, -9223372036854775808, takes 20
// characters plus the terminator.
CWideString Decimal(Int64 value)
{
    wchar_t buffer[24];
    std::swprintf(buffer, std::size(buffer), L"%lld", static_cast<long long>(value));
    return CWideString(buffer);
}

void Append(CObjectList<CMethodProperty>& properties, CWideString const& name, CWideString const& value)
{
    CMethodProperty property;
    property.m_name = name;
    property.m_value = value;
    properties.Add(property);
}

}

// A choice is appended only when it is set, where -1 or empty means unset. For 7z, level 5 with
// method "LZMA" and dictionary 16777216 gives x=5, 0=LZMA, 0d=16777216B. For Zip the same choices
// give x=5, m=LZMA, d=16777216B.
void BuildMethodProperties(CObjectList<CMethodProperty>& properties, CCompressChoices const& choices)
{
    CWideString const coderPrefix = choices.is7z ? L"0" : L"";
    if (choices.level != -1)
        Append(properties, L"x", Decimal(choices.level));
    if (!choices.methodName.IsEmpty())
        Append(properties, choices.is7z ? L"0" : L"m", choices.methodName);
    if (choices.dictionarySize != -1)
        Append(properties, coderPrefix + (choices.methodIsPpmd ? L"mem" : L"d"),
               Decimal(choices.dictionarySize) + L"B");
    if (choices.wordSize != -1)
        Append(properties, coderPrefix + (choices.methodIsPpmd ? L"o" : L"fb"), Decimal(choices.wordSize));
    if (!choices.encryptionMethod.IsEmpty())
        Append(properties, L"em", choices.encryptionMethod);
    // For 7z "he" is always written, as "off" when headers stay unencrypted, so the engine always
    // gets an explicit value.
    if (choices.is7z)
        Append(properties, L"he", choices.encryptHeaders ? L"on" : L"off");
    if (choices.solidOffered)
        Append(properties, L"s", choices.solid ? L"on" : L"off");
}

// The format list is loaded again on each call. Its empty check comes before the name check, so
// with no handlers even an empty name reports "DLL errors".
CHandlerChoice FindHandlerByTypeName(CWideString const& typeName)
{
    CObjectList<CFormatInfo> formats;
    LoadFormatList(formats);
    if (formats.IsEmpty())
        throw CTextError("DLL errors");
    if (typeName.IsEmpty())
        throw CTextError("Archive type error");
    int const index = FindFormatByName(formats, typeName);
    if (index < 0)
        throw CTextError("Incorrect archive");
    CFormatInfo const& format = formats[index];
    return { format.m_libraryPath, format.m_classId, format.DefaultExtension() };
}

// Any value outside 1 to 3 gives the add set. This includes 0 and a CB_ERR the dialog may store as
// -1 when nothing is selected in its mode list.
CUpdateActionSet ActionSetOfUpdateMode(int updateMode)
{
    switch (updateMode) {
    case 1: return UpdateActionSet;
    case 2: return FreshenActionSet;
    case 3: return SyncActionSet;
    default: return AddActionSet;
    }
}
