// Answers of the format entry points.
#include "handlers/kit/FormatExports.h"

#include "handlers/kit/Guarded.h"
#include "handlers/kit/PropertyValues.h"

#include <cstring>

// Each property id maps to one field of the description. Unknown ids, and optional fields that are
// absent, leave the value cleared rather than fail. Guarded turns exceptions from the setters into
// HRESULTs.
HRESULT AnswerFormatInfo(CFormatDescription const& format, PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        switch (id) {
        case kHandlerName:
            return PropSetString(value, format.name);
        case kHandlerClassId:
            return PropSetBytes(value, &format.classId, sizeof(format.classId));
        case kHandlerExtensions:
            return PropSetString(value, format.extensions);
        case kHandlerUnpackedExtensions:
            if (format.unpackedExtensions)
                return PropSetString(value, format.unpackedExtensions);
            return PropClear(value);
        case kHandlerCanUpdate:
            return PropSetBool(value, format.canUpdate);
        case kHandlerKeepsName:
            return PropSetBool(value, format.keepsName);
        case kHandlerStartSignature:
            if (format.startSignature.empty())
                return PropClear(value);
            return PropSetBytes(value, format.startSignature.data(), format.startSignature.size());
        case kHandlerAssociate:
            return PropSetBool(value, format.associate);
        default:
            return PropClear(value);
        }
    });
}

// Once the arguments pass, *object is set to null, so every later failure leaves the caller with
// null. Only the reader interface is offered, plus the writer interface when the format can
// update.
HRESULT InstantiateFormat(CFormatDescription const& format, const GUID* classId, const GUID* interfaceId, void** object)
{
    if (!classId || !interfaceId || !object)
        return E_INVALIDARG;
    *object = nullptr;
    if (!(*classId == format.classId))
        return CLASS_E_CLASSNOTAVAILABLE;
    if (!(*interfaceId == IArchiveReader::kInterfaceId)
        && !(format.canUpdate && *interfaceId == IArchiveWriter::kInterfaceId))
        return E_NOINTERFACE;
    return Guarded([&]() -> HRESULT {
        IUnknown* handler = format.createHandler();
        if (!handler)
            return E_OUTOFMEMORY;
        // Hold one reference while asking, so that a refused interface frees the object.
        handler->AddRef();
        HRESULT const result = handler->QueryInterface(*interfaceId, object);
        handler->Release();
        return result;
    });
}
