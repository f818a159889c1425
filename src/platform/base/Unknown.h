// IUnknown: the three operations every COM-style interface begins with.
//
// Interfaces are abstract classes whose virtual functions, in declaration order,
// are the interface's slots. They have protected destructors: an object is
// destroyed through Release, never through an interface pointer. Each interface
// names its identifier as `kInterfaceId`.
#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Declares an interface's identifier and its protected destructor.
#define KELBRA_INTERFACE(Name, ...)              \
public:                                           \
    static constexpr GUID kInterfaceId = __VA_ARGS__; \
                                                  \
protected:                                        \
    ~Name() = default;                            \
                                                  \
public:
