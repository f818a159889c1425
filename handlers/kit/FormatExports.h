// The entry points of a format handler library, built from one description.
//
// A format library fills a CFormatDescription and writes
//
//     KELBRA_EXPORT_FORMAT(kZipFormat)
//
// once; GetHandlerInfo and Instanstiate then answer from the description. No
// exception leaves the library: failures inside become HRESULTs here.
#pragma once

#include "engine/contract/HandlerEntry.h"
#include "engine/contract/HandlerInterfaces.h"

#include <cstddef>
#include <span>

struct CFormatDescription {
    const wchar_t* name;
    GUID classId;
    const wchar_t* extensions;         // space-separated, e.g. L"tar"
    const wchar_t* unpackedExtensions; // same order, "*" for none; null for none at all
    bool canUpdate;
    bool keepsName;
    std::span<const UInt8> startSignature;
    bool associate;
    // Creates a new reader object with a reference count of 0. The object answers
    // IArchiveReader and, for formats that can update, IArchiveWriter.
    IUnknown* (*createHandler)();
};

HRESULT AnswerFormatInfo(CFormatDescription const& format, PROPID id, PROPVARIANT* value);
HRESULT InstantiateFormat(CFormatDescription const& format, const GUID* classId, const GUID* interfaceId, void** object);

#define KELBRA_EXPORT_FORMAT(description)                                                        \
    extern "C" __attribute__((visibility("default"))) HRESULT GetHandlerInfo(PROPID id, PROPVARIANT* value) \
    {                                                                                            \
        return AnswerFormatInfo(description, id, value);                                        \
    }                                                                                            \
    extern "C" __attribute__((visibility("default"))) HRESULT Instanstiate(                      \
        const GUID* classId, const GUID* interfaceId, void** object)                             \
    {                                                                                            \
        return InstantiateFormat(description, classId, interfaceId, object);                    \
    }
