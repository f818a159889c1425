// The option builder: from parsed switches to a job record.
#include "engine/ArchiveCommandLine.h"

#include "engine/ArchiveCommandLineException.h"
#include "engine/ArchiveSwitches.h"
#include "engine/CommandWords.h"
#include "engine/DirectoryScan.h"
#include "engine/FileSystemHelpers.h"
#include "engine/FormatList.h"
#include "engine/SharedNameList.h"
#include "engine/Wildcard.h"
#include "platform/base/FileNameIdentity.h"

namespace Message = CommandLineMessage;

namespace {

// Format name used when -t is absent; it goes through the same lookup in the loaded format list as
// any name given with -t.
constexpr const wchar_t* kDefaultFormatName = L"Zip";
// Base extension the archive path gets instead of the format's own when the self-extracting switch
// is present; the volume extension stays the format's.
constexpr const wchar_t* kSfxBaseExtension = L"exe";
constexpr const wchar_t* kUniversalWildcard = L"*";
// A U tail equal to this, compared case-insensitively, stops the archive named on the command line
// from being written.
constexpr const wchar_t* kKeepArchiveOffTail = L"-";
// A letter's index in this string is the PairState it sets, so 'X' sets state 3.
constexpr const wchar_t* kPairStateLetters = L"PQRXYZW";
// After R, index 0 ('0') gives RecursiveIfWildcard and index 1 ('-') gives NotRecursive; the same
// order is read from the -r switch's char index.
constexpr const wchar_t* kRecursionPostChars = L"0-";

// What ParseListCodePage returns when the list code page switch is absent or names UTF-8.
constexpr UInt32 kUtf8CodePage = 65001;

// Every option-building failure goes through here, so callers only ever see
// CArchiveCommandLineException carrying one of the CommandLineMessage texts.
[[noreturn]] void Fail(const char* text) { throw CArchiveCommandLineException(text); }

CSwitchState const& Switch(CSwitchParser const& parser, ArchiveSwitch which) { return parser[which]; }

// The tail of a switch that appears once, or empty.
CWideString SingleTail(CSwitchParser const& parser, ArchiveSwitch which)
{
    CSwitchState const& state = parser[which];
    // Only the first tail counts; with no recorded tails the result is an empty string.
    return state.m_tails.IsEmpty() ? CWideString() : state.m_tails[0];
}

RecursionKind RecursionFromSwitch(CSwitchState const& state)
{
    // When the switch is present, a char index outside kRecursionPostChars means the letter stood
    // alone.
    if (!state.m_present)
        return RecursionKind::NotRecursive;
    switch (state.m_charIndex) {
    case 0:
        return RecursionKind::RecursiveIfWildcard; // R0
    case 1:
        return RecursionKind::NotRecursive; // R-
    default:
        return RecursionKind::Recursive; // R alone
    }
}

int CountPathParts(CWideString const& name)
{
    // Counts separators plus one, so "a\b\c" gives 3, a name with no separator gives 1, and a
    // trailing separator adds a part.
    int parts = 1;
    for (wchar_t const c : name)
        parts += IsPathSeparator(c) ? 1 : 0;
    return parts;
}

void AddCheckedName(CCensor& censor, CensorList list, CWideString const& name, RecursionKind recursion)
{
    // Every name, whether from a word, a '!' tail or a shared list, passes this limit before it
    // reaches the censor's recursive tree.
    if (CountPathParts(name) > kMaxNameParts)
        Fail(Message::kIncorrectCommandLine);
    AddNameWithRecursion(censor, list, name, recursion);
}

// One I, X, AI or AX tail: [R[0|-]] then '!' name, '@' list file or '#' shared list.
void AddWildcardArgument(CCensor& censor, CensorList list, CWideString const& tail, RecursionKind recursion)
{
    // The shortest valid tail is a prefix character and a one-character value, such as "!x".
    if (tail.Length() < 2)
        Fail(Message::kIncorrectCommandLine);
    int position = 0;
    // A leading R overrides the recursion passed in for this tail only; without it the -r
    // recursion applies.
    if (CWideString::UpperChar(tail[0]) == L'R') {
        position = 1;
        // Find gives -1 for any other character, so in "R!name" the recursion is Recursive and
        // position stays at 1, on the '!'.
        switch (CWideString(kRecursionPostChars).Find(tail[1])) {
        case 0:
            recursion = RecursionKind::RecursiveIfWildcard;
            ++position;
            break;
        case 1:
            recursion = RecursionKind::NotRecursive;
            ++position;
            break;
        default:
            recursion = RecursionKind::Recursive;
            break;
        }
    }
    // The prefix and at least one value character must follow: "r0!a" passes with position 2,
    // "r0!" fails.
    if (tail.Length() - position < 2)
        Fail(Message::kIncorrectCommandLine);
    // E.g. "r-!*.txt": position 2, prefix '!', value "*.txt", added NotRecursive.
    CWideString const value = tail.Mid(position + 1);
    switch (tail[position]) {
    case L'!':
        AddCheckedName(censor, list, value, recursion);
        break;
    case L'@':
        break; // list files are accepted and not read
    case L'#': {
        CWideStringList names;
        // Names read from the shared list get the same part check and recursion as a '!' name.
        ReadSharedNameList(value, names);
        for (CWideString const& name : names)
            AddCheckedName(censor, list, name, recursion);
        break;
    }
    default:
        Fail(Message::kIncorrectCommandLine);
    }
}

void AddWildcardArguments(CCensor& censor, CensorList list, CWideStringList const& tails, RecursionKind recursion)
{
    for (CWideString const& tail : tails)
        AddWildcardArgument(censor, list, tail, recursion);
}

UInt32 ParseListCodePage(CSwitchParser const& parser)
{
    if (!Switch(parser, kSwitchListCodePage).m_present)
        return kUtf8CodePage;
    CWideString name = SingleTail(parser, kSwitchListCodePage);
    name.MakeUpper();
    // The tail was upper-cased, so "utf-8" and "Win" match too; any other name fails.
    if (name == L"UTF-8")
        return kUtf8CodePage;
    if (name == L"WIN")
        return 0; // the system ANSI code page
    if (name == L"DOS")
        return 1; // the system OEM code page
    Fail(Message::kIncorrectCommandLine);
}

void ParseMethodProperties(CWideStringList const& tails, CObjectList<CMethodProperty>& properties)
{
    for (CWideString const& tail : tails) {
        // Each tail adds one property even when its name is empty; "x=9" splits at the first '='
        // into "x" and "9", while "mt" leaves the value untouched.
        CMethodProperty& property = properties.AddNew();
        int const equals = tail.Find(L'=');
        if (equals < 0) {
            property.m_name = tail;
        } else {
            property.m_name = tail.Left(equals);
            property.m_value = tail.Mid(equals + 1);
        }
    }
}

OverwriteMode ParseOverwriteMode(CSwitchParser const& parser)
{
    CSwitchState const& state = Switch(parser, kSwitchOverwriteMode);
    // Without -ao, -y alone selects OverwriteAll; otherwise every conflict is asked about.
    if (!state.m_present)
        return Switch(parser, kSwitchYesToAll).m_present ? OverwriteMode::OverwriteAll : OverwriteMode::AskBefore;
    // -ao followed by a character outside "asut" (only possible when another
    // switch follows in the same word, as in -aoy) names no mode.
    if (state.m_charIndex < 0)
        Fail(Message::kIncorrectCommandLine);
    // Char index 0 maps to OverwriteMode value 1, so the enum's members after the first must
    // follow the order of the switch's characters.
    return static_cast<OverwriteMode>(state.m_charIndex + 1);
}

CUpdateActionSet PredefinedActionSet(CommandKind command)
{
    // The set each target starts from before U pairs change it; every command except U and D
    // starts from the add set.
    switch (command) {
    case CommandKind::Update:
        return UpdateActionSet;
    case CommandKind::Delete:
        return DeleteActionSet;
    default:
        return AddActionSet;
    }
}

bool IsRefusedAction(PairState state, UpdateAction action)
{
    // Such a pair makes the whole U tail fail instead of being ignored.
    return ((state == PairState::ArchiveNotSelected || state == PairState::ArchiveOnly)
               && action == UpdateAction::CompressFromDisk)
        || (state == PairState::DiskOnly && action == UpdateAction::CopyFromArchive);
}

// One U tail: "-", or letter-digit pairs optionally followed by '!' and the
// path of a further archive to write.
void ApplyUpdateTail(CWideString const& tail, CommandKind command, CUpdateJobOptions& update)
{
    // Turning the archive itself off removes target 0, which BuildUpdateOptions created first; a
    // second "-" finds the flag already false and does nothing.
    if (tail.CompareNoCase(kKeepArchiveOffTail) == 0) {
        if (update.m_updateArchiveItself) {
            update.m_updateArchiveItself = false;
            update.m_targets.Delete(0);
        }
        return;
    }
    // Each tail starts again from the command's predefined set, so pairs from one tail do not
    // carry into the next.
    CUpdateActionSet set = PredefinedActionSet(command);
    CWideString const letters(kPairStateLetters);
    int position = 0;
    while (position < tail.Length()) {
        // A character that is not a state letter ends the pairs; it must then be '!' or the tail
        // fails below.
        int const state = letters.Find(CWideString::UpperChar(tail[position]));
        if (state < 0)
            break;
        // Every letter needs a digit: "x1" sets state 3 to action 1, while "x" alone or "x4"
        // fails.
        if (position + 1 >= tail.Length())
            Fail(Message::kIncorrectCommandLine);
        wchar_t const digit = tail[position + 1];
        if (digit < L'0' || digit > L'3')
            Fail(Message::kIncorrectCommandLine);
        auto const action = static_cast<UpdateAction>(digit - L'0');
        if (IsRefusedAction(static_cast<PairState>(state), action))
            Fail(Message::kIncorrectCommandLine);
        set[static_cast<PairState>(state)] = action;
        position += 2;
    }
    // Without a '!' part the set replaces target 0's; if "-" already removed target 0, the set is
    // dropped.
    if (position == tail.Length()) {
        if (update.m_updateArchiveItself)
            update.m_targets[0].m_actionSet = set;
        return;
    }
    // Only '!' and a nonempty path may follow the pairs: "p0!" and "p0?" both fail.
    if (tail[position] != L'!' || position + 1 == tail.Length())
        Fail(Message::kIncorrectCommandLine);
    CUpdateTarget& target = update.m_targets.AddNew();
    target.m_actionSet = set;
    // Extensions are copied from the main archive path before ParseArchivePath runs, the same
    // order BuildUpdateOptions keeps for the main path.
    target.m_pathParts.m_baseExtension = update.m_archivePath.m_baseExtension;
    target.m_pathParts.m_volumeExtension = update.m_archivePath.m_volumeExtension;
    ParseArchivePath(tail.Mid(position + 1), target.m_pathParts);
}

void SortArchivePaths(CWideStringList& paths)
{
    paths.Sort([](CWideString const& a, CWideString const& b, void*) { return CompareFileNames(a.View(), b.View()); },
               nullptr);
}

// T, E, X and L: the archives to process come from the disk.
void BuildExtractOptions(CSwitchParser const& parser, CArchiveJobOptions& options)
{
    // Both checks come before any disk scan, so a refused command touches no files.
    if (options.m_stdInMode)
        Fail(Message::kStdInNotImplemented);
    if (!options.m_censor.IsSingleRelativeGroup())
        Fail(Message::kAbsolutePathsNotAllowed);

    // A separate censor selects the archive files themselves, non-recursive unless a tail's R
    // prefix says otherwise; options.m_censor is left for the items inside them.
    CCensor archiveCensor;
    AddWildcardArguments(archiveCensor, CensorList::Include, Switch(parser, kSwitchArchiveInclude).m_tails,
                         RecursionKind::NotRecursive);
    AddWildcardArguments(archiveCensor, CensorList::Exclude, Switch(parser, kSwitchArchiveExclude).m_tails,
                         RecursionKind::NotRecursive);
    if (!Switch(parser, kSwitchNoArchiveName).m_present)
        AddCheckedName(archiveCensor, CensorList::Include, options.m_archiveName, RecursionKind::NotRecursive);
    NormaliseNames(archiveCensor);
    ExtendExcludes(archiveCensor);

    CObjectList<CDiskItem> items;
    CScanErrors errors;
    // Any scan error, not only a failed scan, stops the command, so a partly readable folder never
    // yields a partial archive list.
    if (ScanDiskItems(archiveCensor, items, nullptr, errors) != S_OK || !errors.IsEmpty())
        Fail(Message::kCannotFindArchive);
    CWideStringList archives;
    for (CDiskItem const& item : items) {
        // Folders matched by a pattern are skipped; if no file remains the command fails with
        // kNoSuchArchive.
        if (!item.IsFolder())
            archives.Add(item.FullPath());
    }
    if (archives.IsEmpty())
        Fail(Message::kNoSuchArchive);
    SortArchivePaths(archives);
    // Both lists receive the same sorted full paths.
    options.m_archivePathsSorted = archives;
    options.m_archivePathsFullSorted = archives;

    // For commands where IsExtractCommand is false these three fields are not set here.
    if (IsExtractCommand(options.m_command)) {
        ParseMethodProperties(Switch(parser, kSwitchMethod).m_tails, options.m_extractProperties);
        options.m_outputFolder = WithFinalSeparator(SingleTail(parser, kSwitchOutputFolder));
        options.m_overwriteMode = ParseOverwriteMode(parser);
    }
    ExtendExcludes(options.m_censor);
}

// A, U and D: the format comes from the handler registry.
void BuildUpdateOptions(CSwitchParser const& parser, CArchiveJobOptions& options)
{
    CUpdateJobOptions& update = options.m_update;
    CWideString const formatName = Switch(parser, kSwitchFormat).m_present ? SingleTail(parser, kSwitchFormat)
                                                                           : CWideString(kDefaultFormatName);
    CObjectList<CFormatInfo> formats;
    LoadFormatList(formats);
    // An empty registry is reported separately from an unknown format name.
    if (formats.IsEmpty())
        Fail(Message::kNoHandlers);
    int const format = FindFormatByName(formats, formatName);
    if (format < 0)
        Fail(Message::kIncorrectArchiveType);
    update.m_handlerLibraryPath = formats[format].m_libraryPath;
    update.m_formatClassId = formats[format].m_classId;
    CWideString const defaultExtension = formats[format].DefaultExtension();

    bool const sfx = Switch(parser, kSwitchSelfExtracting).m_present;
    // Both extensions must be set before ParseArchivePath reads the archive name.
    update.m_archivePath.m_baseExtension = sfx ? CWideString(kSfxBaseExtension) : defaultExtension;
    update.m_archivePath.m_volumeExtension = defaultExtension;
    ParseArchivePath(options.m_archiveName, update.m_archivePath);

    // Target 0 is always the archive itself with the command's action set; the U tails that follow
    // may change it, remove it or add targets, in the order given.
    update.m_updateArchiveItself = true;
    update.m_targets.Clear();
    update.m_targets.AddNew().m_actionSet = PredefinedActionSet(options.m_command);
    for (CWideString const& tail : Switch(parser, kSwitchUpdateActions).m_tails)
        ApplyUpdateTail(tail, options.m_command, update);

    if (Switch(parser, kSwitchWorkingFolder).m_present) {
        update.m_workingFolder = SingleTail(parser, kSwitchWorkingFolder);
        // An empty -w tail asks for the system temp folder; if that lookup fails the folder is
        // emptied again.
        if (update.m_workingFolder.IsEmpty() && !GetSystemTempFolder(update.m_workingFolder))
            update.m_workingFolder.Empty();
    }

    update.m_sfxMode = sfx;
    update.m_sfxModule = SingleTail(parser, kSwitchSelfExtracting);

    for (CWideString const& tail : Switch(parser, kSwitchVolumeSize).m_tails) {
        UInt64 size = 0;
        // Each -v tail adds one volume size in order; one bad tail fails the whole command.
        if (!ParseVolumeSize(tail, size))
            Fail(Message::kIncorrectVolumeSize);
        update.m_volumeSizes.Add(size);
    }

    ParseMethodProperties(Switch(parser, kSwitchMethod).m_tails, update.m_methodProperties);

    update.m_emailMode = Switch(parser, kSwitchEmail).m_present;
    update.m_emailAddress = SingleTail(parser, kSwitchEmail);
    // A leading '.' sets m_emailRemoveAfter and is stripped, so ".name" yields "name".
    if (!update.m_emailAddress.IsEmpty() && update.m_emailAddress[0] == L'.') {
        update.m_emailRemoveAfter = true;
        update.m_emailAddress.Delete(0);
    }

    update.m_stdOutMode = options.m_stdOutMode;
    update.m_stdInMode = options.m_stdInMode;
    // The stream flags come from the first stage, so ParseCommandSwitches must have run.
    if (update.m_stdOutMode && update.m_emailMode)
        Fail(Message::kStdOutWithEmail);
    if (update.m_stdInMode)
        update.m_stdInItemName = SingleTail(parser, kSwitchStandardInput);

    // Names are normalised before excludes are extended, the same order the extract side uses for
    // its archive censor.
    NormaliseNames(options.m_censor);
    ExtendExcludes(options.m_censor);
}

}

void AddNameWithRecursion(CCensor& censor, CensorList list, CWideString const& name, RecursionKind recursion)
{
    // RecursiveIfWildcard decides per name: "*.txt" recurses while "notes.txt" does not.
    bool const recursive = recursion == RecursionKind::Recursive
        || (recursion == RecursionKind::RecursiveIfWildcard && HasWildcard(name));
    AddName(censor, list, name, recursive ? Recurse::Yes : Recurse::No);
}

bool ParseVolumeSize(CWideString const& text, UInt64& size)
{
    CWideString upper = text;
    upper.MakeUpper();
    int position = 0;
    UInt64 value = 0;
    while (position < upper.Length() && upper[position] >= L'0' && upper[position] <= L'9') {
        // Stops before value * 10 + 9 could pass the UInt64 limit.
        if (value > (~UInt64(0) - 9) / 10)
            return false;
        value = value * 10 + static_cast<UInt64>(upper[position] - L'0');
        ++position;
    }
    // At least one digit and at most one suffix character: "10MB" and "M" both fail.
    if (position == 0 || upper.Length() - position > 1)
        return false;
    int shift = 0;
    if (position < upper.Length()) {
        switch (upper[position]) {
        case L'B':
            shift = 0;
            break;
        case L'K':
            shift = 10;
            break;
        case L'M':
            shift = 20;
            break;
        case L'G':
            shift = 30;
            break;
        default:
            return false;
        }
    }
    // A value the shift would push past 64 bits is refused: with G (shift 30) it must stay below
    // 2^34.
    if (shift > 0 && value >= (UInt64(1) << (64 - shift)))
        return false;
    // A volume of 0 bytes could never be filled: the writer would open volume
    // after volume.
    if (value == 0)
        return false;
    // E.g. "10M": value 10, shift 20, size 10485760; a bare number is bytes.
    size = value << shift;
    return true;
}

void ParseCommandSwitches(CSwitchParser& parser, CWideStringList const& words, CArchiveJobOptions& options)
{
    try {
        // Any error the switch table raises becomes the generic command-line message.
        parser.ParseWords(kArchiveSwitchTable, words);
    } catch (CTextError const&) {
        Fail(Message::kIncorrectCommandLine);
    }
    options.m_stdOutMode = Switch(parser, kSwitchStandardOutput).m_present;
    options.m_enableHeaders = !Switch(parser, kSwitchNoHeaders).m_present;
    options.m_percentageDisabled = Switch(parser, kSwitchNoPercentage).m_present;
    options.m_helpRequested = Switch(parser, kSwitchHelpQuestion).m_present || Switch(parser, kSwitchHelpH).m_present
        || Switch(parser, kSwitchHelpLong).m_present;
    // Large pages are on only when the switch has no tail; any tail turns the request off.
    options.m_largePages
        = Switch(parser, kSwitchLargePages).m_present && SingleTail(parser, kSwitchLargePages).IsEmpty();
}

void BuildJobOptions(CSwitchParser const& parser, CArchiveJobOptions& options)
{
    CWideStringList const& words = parser.NonSwitchWords();
    if (words.IsEmpty())
        Fail(Message::kIncorrectCommandLine);
    CWideString commandWord = words[0];
    commandWord.MakeUpper();
    CWideString commandTail;
    // The word was upper-cased first, so "x" and "X" find the same entry.
    int const command = FindCommand(kArchiveCommandTable, commandWord, commandTail);
    if (command < 0)
        Fail(Message::kIncorrectCommandLine);
    options.m_command = static_cast<CommandKind>(command);

    options.m_technicalListing = Switch(parser, kSwitchTechnicalListing).m_present;
    // Read before any name is added, since every name below uses this recursion.
    RecursionKind const recursion = RecursionFromSwitch(Switch(parser, kSwitchRecursion));
    options.m_listCodePage = ParseListCodePage(parser);

    AddWildcardArguments(options.m_censor, CensorList::Include, Switch(parser, kSwitchInclude).m_tails, recursion);
    AddWildcardArguments(options.m_censor, CensorList::Exclude, Switch(parser, kSwitchExclude).m_tails, recursion);
    // Only the presence of -i matters: -i with only '@' tails still suppresses the default "*".
    bool const includeGiven = Switch(parser, kSwitchInclude).m_present;

    int fileStart = 1;
    if (!Switch(parser, kSwitchNoArchiveName).m_present) {
        if (words.Count() < 2)
            Fail(Message::kIncorrectCommandLine);
        options.m_archiveName = words[1];
        fileStart = 2;
    }
    // With no file words and no -i, "*" is included with the -r recursion, so "a arc.zip -r" adds
    // everything.
    if (fileStart >= words.Count() && !includeGiven)
        AddNameWithRecursion(options.m_censor, CensorList::Include, kUniversalWildcard, recursion);
    for (int i = fileStart; i < words.Count(); ++i) {
        // The emptiness test guards the [0] read for an empty quoted word.
        if (!words[i].IsEmpty() && words[i][0] == L'@')
            continue; // list files are accepted and not read
        AddCheckedName(options.m_censor, CensorList::Include, words[i], recursion);
    }

    options.m_yesToAll = Switch(parser, kSwitchYesToAll).m_present;
    options.m_passwordEnabled = Switch(parser, kSwitchPassword).m_present;
    options.m_password = SingleTail(parser, kSwitchPassword);
    options.m_stdInMode = Switch(parser, kSwitchStandardInput).m_present;
    options.m_showDialog = Switch(parser, kSwitchShowDialog).m_present;

    if (IsUpdateCommand(options.m_command))
        BuildUpdateOptions(parser, options);
    else
        BuildExtractOptions(parser, options);
}

void ParseArchiveCommand(CWideString const& commandString, CArchiveJobOptions& options)
{
    CWideStringList words;
    SplitCommandWords(commandString, words);
    // One switch state per entry of kArchiveSwitchCount; all words are parsed before any switch is
    // interpreted.
    CSwitchParser parser(kArchiveSwitchCount);
    ParseCommandSwitches(parser, words, options);
    BuildJobOptions(parser, options);
}
