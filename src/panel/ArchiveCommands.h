// The archive command strings the panes hand to the drivers: test, extract
// and add, built from the pieces the engine's grammar reads:
//
//   t  -an -ai!"<archive>" ...
//   x [-o"<folder>" ][-ad ] -an -ai!"<archive>" ...
//   a [-ad ]-tzip [-seml ]"<archive path>" [-p<password> ]"<item>" ...
//
// Every piece ends in one blank, and the no-archive-name switch has one
// before it as well, so "t" and "-an" are two blanks apart.
//
// A text reaches the engine through quotes that the word splitter removes;
// the grammar has no way to carry a double quote inside a word, so a path or
// password holding one would change what the command does. Such a text is
// refused with a CTextError (kUnquotableText followed by the text). A password
// holding a blank is quoted so that it stays one word.
#pragma once

#include "core/WideStringList.h"

constexpr const wchar_t* kUnquotableText = L"The text holds a double quote and cannot be passed on: ";

CWideString BuildTestCommand(CWideStringList const& archivePaths);

// `outputFolder` empty: no output switch (the engine's default folder).
CWideString BuildExtractCommand(CWideString const& outputFolder, bool showDialog, CWideStringList const& archivePaths);

struct CCompressCommandRequest {
    bool withDialog { false };
    bool mail { false };
    // The folder the archive goes into (ending in '\'), or with
    // `locationIsArchivePath` the archive's whole path.
    CWideString location;
    bool locationIsArchivePath { false };
    CWideString archiveName; // without ".zip"
    CWideString password;    // empty: none
    CWideStringList itemPaths;
};
CWideString BuildCompressCommand(CCompressCommandRequest const& request);

// The name an archive made from the selection gets: MakeArchiveName of the
// first item (of its folder when several are selected), "我的设备" (string
// 10001) instead of a name that is empty or begins with '.'.
CWideString DefaultArchiveName(CWideString const& firstPath, bool several);

// The folder "extract to" makes for an archive: its name cut before the last
// '.', then before the first ("a.tar.gz" gives "a").
CWideString ExtractFolderName(CWideString const& archiveName);
