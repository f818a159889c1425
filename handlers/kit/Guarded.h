// Runs handler code so that no exception escapes through an interface: an
// allocation failure becomes E_OUTOFMEMORY and anything else E_FAIL.
#pragma once

#include "platform/base/HResult.h"

#include <new>

template<typename Function>
HRESULT Guarded(Function&& function) noexcept
{
    try {
        return function();
    } catch (std::bad_alloc const&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
