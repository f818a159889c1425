// Failures that belong to one item rather than to the whole operation. They
// travel as HRESULTs through sources, decoders and sinks and become the
// ItemResult the extract callback is told; any other failure ends the operation.
#pragma once

#include "engine/contract/HandlerInterfaces.h"
#include "platform/base/Win32Errors.h"

constexpr HRESULT kItemDataError = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
constexpr HRESULT kItemCrcError = HRESULT_FROM_WIN32(23); // ERROR_CRC
constexpr HRESULT kItemUnsupported = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);

constexpr bool IsItemError(HRESULT result)
{
    return result == kItemDataError || result == kItemCrcError || result == kItemUnsupported;
}

constexpr ItemResult ItemResultFrom(HRESULT result)
{
    if (result == kItemCrcError)
        return ItemResult::CrcError;
    if (result == kItemUnsupported)
        return ItemResult::UnsupportedMethod;
    if (result == kItemDataError)
        return ItemResult::DataError;
    return ItemResult::Ok;
}
