// Failures that belong to one item rather than to the whole operation, carried
// as HRESULTs through decoders and stream loops and turned into the ItemResult
// the extract callback is told.
#pragma once

#include "engine/contract/HandlerInterfaces.h"
#include "platform/base/Win32Errors.h"

// The stored data cannot be decoded (bad stream, truncated input, lying sizes).
constexpr HRESULT kDataErrorResult = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// The data decoded, but a checksum of it does not match (ERROR_CRC is 23).
constexpr HRESULT kCrcErrorResult = HRESULT_FROM_WIN32(23);
// The item uses a method or feature this handler cannot decode.
constexpr HRESULT kUnsupportedMethodResult = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);

// An encrypted archive header does not decode with the password given
// (ERROR_INVALID_PASSWORD is 86): the archive is not called damaged.
constexpr HRESULT kWrongPasswordResult = HRESULT_FROM_WIN32(86);

// True for the three item-level failures above.
constexpr bool IsItemError(HRESULT result)
{
    return result == kDataErrorResult || result == kCrcErrorResult || result == kUnsupportedMethodResult;
}

// S_OK and the item-level failures as the result codes of IExtractCallback.
constexpr ItemResult ItemResultFromError(HRESULT result)
{
    if (result == kCrcErrorResult)
        return ItemResult::CrcError;
    if (result == kUnsupportedMethodResult)
        return ItemResult::UnsupportedMethod;
    if (result == kDataErrorResult)
        return ItemResult::DataError;
    return ItemResult::Ok;
}
