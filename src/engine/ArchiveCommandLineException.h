// CArchiveCommandLineException: the error option building raises, carrying
// one of the fixed texts below.
#pragma once

#include "core/TextError.h"

// Raised from narrow texts only, so every message is converted from the ANSI code page once, when
// the error is made.
class CArchiveCommandLineException : public CTextError {
public:
    explicit CArchiveCommandLineException(const char* text) : CTextError(text) {}
};

namespace CommandLineMessage {

// The generic text for any malformed command word, switch, tail or name; the texts below name one
// specific failure each.
constexpr const char* kIncorrectCommandLine = "Incorrect command line";
constexpr const char* kStdInNotImplemented = "Reading archives from stdin is not implemented";
constexpr const char* kAbsolutePathsNotAllowed = "Cannot use absolute pathnames for this command";
constexpr const char* kCannotFindArchive = "cannot find archive";
constexpr const char* kNoSuchArchive = "there is no such archive";
constexpr const char* kNoHandlers = "There are no installed archive handlers";
constexpr const char* kIncorrectArchiveType = "Incorrect archive type was assigned";
constexpr const char* kIncorrectVolumeSize = "Incorrect volume size";
constexpr const char* kStdOutWithEmail = "stdout mode and email mode cannot be combined";
// These texts follow the same rule: one fixed text per kind of failure, passed as is to the
// constructor.
constexpr const char* kCannotOpenMapping = "Can not open mapping";
constexpr const char* kMapViewError = "MapViewOfFile error";
constexpr const char* kIncorrectMappingData = "Incorrect mapping data";
constexpr const char* kMappingDataError = "data error";

}
