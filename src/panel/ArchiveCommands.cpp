// Building the test, extract and add command strings.
#include "panel/ArchiveCommands.h"

#include "core/TextError.h"
#include "engine/ArchiveName.h"
#include "platform/system/DevicePath.h"
#include "resources/StringTable.h"

namespace {

constexpr wchar_t kQuote = L'"';
constexpr UINT kMyDeviceTextId = 10001;

// Any double quote throws a CTextError holding kUnquotableText followed by the text, before that
// text is appended.
void CheckQuotable(CWideString const& text)
{
    if (text.Find(kQuote) >= 0)
        throw CTextError(CWideString(kUnquotableText) + text);
}

// Q, the text, Q and one blank.
void AppendQuoted(CWideString& command, CWideString const& text)
{
    CheckQuotable(text);
    command += kQuote;
    command += text;
    command += kQuote;
    command += L' ';
}

// Each archive becomes its own switch: two paths give -ai!"p1" -ai!"p2" followed by a trailing
// blank.
void AppendArchiveIncludes(CWideString& command, CWideStringList const& archivePaths)
{
    for (CWideString const& path : archivePaths) {
        command += L"-ai!";
        AppendQuoted(command, path);
    }
}

}

CWideString BuildTestCommand(CWideStringList const& archivePaths)
{
    // The trailing blank of "t " and the leading blank of " -an " together put two blanks between
    // them.
    CWideString command(L"t ");
    command += L" -an ";
    AppendArchiveIncludes(command, archivePaths);
    return command;
}

CWideString BuildExtractCommand(CWideString const& outputFolder, bool showDialog, CWideStringList const& archivePaths)
{
    CWideString command(L"x ");
    // An empty folder adds no -o switch at all.
    if (!outputFolder.IsEmpty()) {
        command += L"-o";
        AppendQuoted(command, outputFolder);
    }
    if (showDialog)
        command += L"-ad ";
    command += L" -an ";
    AppendArchiveIncludes(command, archivePaths);
    return command;
}

CWideString BuildCompressCommand(CCompressCommandRequest const& request)
{
    // The dialog switch is also added whenever the location is a whole archive path.
    CWideString command(request.withDialog || request.locationIsArchivePath ? L"a -ad -tzip " : L"a -tzip ");
    if (request.mail)
        command += L"-seml ";
    CWideString archivePath = request.location;
    if (!request.locationIsArchivePath) {
        archivePath += request.archiveName;
        archivePath += L".zip";
    }
    AppendQuoted(command, archivePath);
    if (!request.password.IsEmpty()) {
        // The password is checked before the switch is written. A refused password throws while
        // the command is still local.
        CheckQuotable(request.password);
        command += L"-p";
        // A blank would end the switch's word and make the rest an item.
        bool const quote = request.password.Find(L' ') >= 0;
        // For example, the password a b gives -p"a b", while ab gives -pab.
        if (quote)
            command += kQuote;
        command += request.password;
        if (quote)
            command += kQuote;
        command += L' ';
    }
    for (CWideString const& path : request.itemPaths)
        AppendQuoted(command, path);
    return command;
}

CWideString DefaultArchiveName(CWideString const& firstPath, bool several)
{
    // Several items of the device root have no folder name to go by.
    bool const ofRoot = several && DevicePathNameStart(firstPath.View()) == 1 && IsDevicePathSeparator(firstPath[0]);
    // In the root case MakeArchiveName is not called and the name stays empty, so the resource
    // text below is used.
    CWideString name = ofRoot ? CWideString()
                              : MakeArchiveName(firstPath, several ? ArchiveNameSource::Parent : ArchiveNameSource::Item,
                                                KeepExtension::No);
    // A name that starts with '.' is replaced by the resource text as well.
    if (name.IsEmpty() || name[0] == L'.')
        name = LoadResString(kMyDeviceTextId);
    return name;
}

CWideString ExtractFolderName(CWideString const& archiveName)
{
    CWideString name = archiveName;
    // A name that starts with '.', such as .hidden, is cut to the empty text; a name without any
    // dot comes back unchanged.
    int const last = name.ReverseFind(L'.');
    if (last >= 0)
        name = name.Left(last);
    int const first = name.Find(L'.');
    if (first >= 0)
        name = name.Left(first);
    return name;
}
