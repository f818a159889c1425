// CSettingDescriptor: one stored setting, named "Section.Value" and bound to
// one member variable of CSettings (an integer or a text, never both).
#pragma once

#include "core/StringBase.h"
#include "platform/base/Types.h"

struct CSettingDescriptor {
    CWideString fullName;
    Int32* integer = nullptr;
    CWideString* text = nullptr;
};
