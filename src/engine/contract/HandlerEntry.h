// The two entry points every handler library exports, and the property ids its
// GetHandlerInfo answers. A library either describes one archive format or one
// folder plug-in.
#pragma once

#include "platform/base/Guid.h"
#include "platform/base/PropVariant.h"

// Properties of a format handler library.
enum HandlerInfoProperty : PROPID {
    kHandlerName = 0,               // BSTR, e.g. "Zip"
    kHandlerClassId = 1,            // BSTR holding the 16 bytes of the class GUID
    kHandlerExtensions = 2,         // BSTR, space-separated, e.g. "zip jar"
    kHandlerUnpackedExtensions = 3, // BSTR, same order, "*" for none; or empty
    kHandlerCanUpdate = 4,          // BOOL
    kHandlerKeepsName = 5,          // BOOL, asked only when 4 is true
    kHandlerStartSignature = 6,     // BSTR of raw bytes
    kHandlerAssociate = 8,          // BOOL
};

// Properties of a folder plug-in library.
enum PluginInfoProperty : PROPID {
    kPluginName = 0,           // BSTR
    kPluginType = 1,           // UI4, or empty for 0 (a folder format plug-in)
    kPluginClassId = 2,        // BSTR of 16 bytes
    kPluginOptionsClassId = 3, // BSTR of 16 bytes, or empty
};

using GetHandlerInfoFunction = HRESULT (*)(PROPID id, PROPVARIANT* value);
// S_OK with a null object counts as E_FAIL.
using InstanstiateFunction = HRESULT (*)(const GUID* classId, const GUID* interfaceId, void** object);

constexpr const char* kGetHandlerInfoName = "GetHandlerInfo";
constexpr const char* kInstanstiateName = "Instanstiate";

// Class identifiers of the handlers built with the program:
// 2985CEEC-E3E4-4DA1-0000-0010 00ff 0000, ff one per format.
constexpr GUID MakeFormatClassId(UInt8 format) { return MakeSystemInterfaceId(0x10, format); }
