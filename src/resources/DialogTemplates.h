// The program's dialog templates, one file each, registered together by
// RegisterProgramResources.
#pragma once

#include "platform/gui/DialogTemplate.h"

constexpr UINT kPasswordDialogId = 107;
constexpr UINT kPasswordListDialogId = 138;
constexpr UINT kMasterPasswordDialogId = 139;
constexpr UINT kProgressDialogId = 140;
constexpr UINT kOverwritePromptDialogId = 141;
constexpr UINT kLogSettingsDialogId = 147;
constexpr UINT kAssociationDialogId = 153;

extern const CDialogTemplate kPasswordDialogTemplate;
extern const CDialogTemplate kPasswordListTemplate;
extern const CDialogTemplate kMasterPasswordTemplate;
extern const CDialogTemplate kProgressTemplate;
extern const CDialogTemplate kOverwritePromptTemplate;
extern const CDialogTemplate kLogSettingsTemplate;
extern const CDialogTemplate kAssociationTemplate;
