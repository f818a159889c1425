// The extraction engine: extracting or testing a list of archives.
//
// ExtractArchives opens each archive (ArchiveOpen.h), lets the censor select
// its items and hands them to the innermost reader with a
// CEngineExtractCallback. Volumes of a multi-volume set that were opened with
// an earlier archive of the list are not extracted again. Open failures of
// single archives are told to the UI and the run goes on; other failures end
// it. Text errors ("there is no such archive") are raised as CTextError.
#pragma once

#include "engine/ArchiveLink.h"
#include "engine/CensorNode.h"
#include "engine/ExtractJobOptions.h"
#include "engine/ExtractUI.h"
#include "engine/OpenUI.h"

// `archivePaths` and `fullPaths` are the two sorted lists of the job options
// (they are changed when volumes are dropped). `errorMessage` receives a text
// for failures that have one.
HRESULT ExtractArchives(CWideStringList& archivePaths, CWideStringList& fullPaths, CCensorNode const& censorRoot,
                        CExtractJobOptions& options, IOpenUI* openUI, IExtractUI* extractUI,
                        CWideString& errorMessage);

// Extracts (or tests) the items of the innermost level of one opened archive
// that the censor selects, then reads the outer level to its end
// (CArchiveLink::ReadOuterToEnd): a failed check there is the archive's result.
HRESULT ExtractOneArchive(CArchiveLink& link, CWideString const& defaultItemName, CCensorNode const& censorRoot,
                          CExtractJobOptions const& options, IExtractUI* extractUI, CWideString& errorMessage);
