// The edge between the engine's callbacks and the handler libraries that call
// them: no exception may cross it. An unexpected error inside a callback
// operation becomes E_OUTOFMEMORY (the answer the handlers expect for "the
// program could not serve this"), except that a CSystemError keeps its code.
#pragma once

#include "core/SystemError.h"
#include "platform/base/HResult.h"

template<typename Body>
HRESULT GuardCallback(Body&& body) noexcept
{
    try {
        return body();
    } catch (CSystemError const& error) {
        return error.Result();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
