// The program's dialog templates, one file each, registered together by
// RegisterProgramResources.
#pragma once

#include "platform/gui/DialogTemplate.h"

// Resource ids of the dialogs. Each template's first field is its id, for example kAboutTemplate
// is built with kAboutDialogId (105).
constexpr UINT kAboutDialogId = 105;
constexpr UINT kPasswordDialogId = 107;
constexpr UINT kPasswordListDialogId = 138;
constexpr UINT kMasterPasswordDialogId = 139;
constexpr UINT kProgressDialogId = 140;
constexpr UINT kOverwritePromptDialogId = 141;
constexpr UINT kExtractDialogId = 142;
constexpr UINT kCompressDialogId = 143;
constexpr UINT kSearchDialogId = 144;
constexpr UINT kFolderChoiceDialogId = 145;
constexpr UINT kLogSettingsDialogId = 147;
constexpr UINT kAssociationDialogId = 153;
constexpr UINT kFolderTreeDialogId = 154;

// A namespace-scope const object has internal linkage unless an extern declaration comes first.
// Each template file includes this header so its definition can be seen from other files.
extern const CDialogTemplate kAboutTemplate;
extern const CDialogTemplate kAssociationTemplate;
extern const CDialogTemplate kCompressTemplate;
extern const CDialogTemplate kExtractTemplate;
extern const CDialogTemplate kFolderChoiceTemplate;
extern const CDialogTemplate kFolderTreeTemplate;
extern const CDialogTemplate kLogSettingsTemplate;
extern const CDialogTemplate kMasterPasswordTemplate;
extern const CDialogTemplate kOverwritePromptTemplate;
extern const CDialogTemplate kPasswordDialogTemplate;
extern const CDialogTemplate kPasswordListTemplate;
extern const CDialogTemplate kProgressTemplate;
extern const CDialogTemplate kSearchTemplate;
