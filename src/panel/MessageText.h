// Texts of the panes' messages: the platform's text for a result code, and
// string-table texts with their one "%s" filled in.
#pragma once

#include "core/StringBase.h"
#include "platform/base/HResult.h"

// System errors (also wrapped in an HRESULT) by their system text; other
// result codes by the platform's text for them.
CWideString ResultText(HRESULT result);
// String `stringId` with its first "%s" replaced by `argument`.
CWideString FormatResString(UINT stringId, CWideString const& argument);
