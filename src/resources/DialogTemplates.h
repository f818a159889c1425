// The program's dialog templates, one file each, registered together by
// RegisterProgramResources.
#pragma once

#include "platform/gui/DialogTemplate.h"

constexpr UINT kProgressDialogId = 140;
constexpr UINT kLogSettingsDialogId = 147;

extern const CDialogTemplate kProgressTemplate;
extern const CDialogTemplate kLogSettingsTemplate;
