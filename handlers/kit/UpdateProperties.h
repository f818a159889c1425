// Reading the properties of an update item from IUpdateCallback into an owning
// value, as every writer does for path, folder flag, size, attributes and times.
#pragma once

#include "core/PropValue.h"
#include "engine/contract/HandlerInterfaces.h"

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
