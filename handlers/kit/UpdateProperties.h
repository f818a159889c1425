// Reading the properties of an update item from IUpdateCallback into an owning
// value, as every writer does for path, folder flag, size, attributes and times.
#pragma once

#include "core/PropValue.h"
#include "engine/contract/HandlerInterfaces.h"
#include "engine/contract/ItemProperty.h"
#include "handlers/kit/PropertyValues.h"

#include <string>

// The value is emptied first, so that one CPropValue can serve several reads.
inline HRESULT GetUpdateProperty(IUpdateCallback* callback, UInt32 index, PROPID id, CPropValue& value)
{
    value.Clear();
    return callback->GetProperty(index, id, &value);
}

inline bool IsTrueValue(PROPVARIANT const& value)
{
    return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

// What every writer asks first about an item.
struct CUpdateItemBasics {
    bool isDeletionMarker { false };
    bool isFolder { false };
    std::wstring path;      // as the program gives it, '\\' separators
    UInt32 attributes { 0 }; // 0 when not given
};

// Reads the deletion-marker flag, the folder flag, the path and the attributes;
// E_INVALIDARG for an item without a path (other than a deletion marker),
// unless the format stores nameless items (7z: data read from standard input).
inline HRESULT ReadUpdateItemBasics(IUpdateCallback* callback, UInt32 index, CUpdateItemBasics& basics,
                                    bool emptyPathAllowed = false)
{
    CPropValue value;
    RINOK(GetUpdateProperty(callback, index, kpidIsAnti, value));
    basics.isDeletionMarker = IsTrueValue(value);
    RINOK(GetUpdateProperty(callback, index, kpidIsFolder, value));
    basics.isFolder = IsTrueValue(value);
    RINOK(GetUpdateProperty(callback, index, kpidPath, value));
    basics.path = PropGetString(value).value_or(std::wstring());
    RINOK(GetUpdateProperty(callback, index, kpidAttributes, value));
    basics.attributes = static_cast<UInt32>(PropGetNumber(value).value_or(0));
    if (basics.path.empty() && !basics.isDeletionMarker && !emptyPathAllowed)
        return E_INVALIDARG;
    return S_OK;
}
