// Assembling, parsing and carrying out one command.
#include "cli/CliRun.h"

#include "cli/ArchiveListing.h"
#include "cli/CommandAssembly.h"
#include "cli/ConsoleExtractUI.h"
#include "cli/ConsoleOpenUI.h"
#include "cli/ConsoleUpdateUI.h"
#include "cli/ExitCode.h"
#include "cli/TextFormat.h"
#include "core/SystemError.h"
#include "engine/ArchiveCommandLine.h"
#include "engine/ArchiveCommandLineException.h"
#include "engine/ExtractArchives.h"
#include "engine/UpdateArchive.h"
#include "platform/system/DevicePath.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string_view>

namespace {

// The option builder's complaints about archives that are not there (rather
// than about the command line itself).
bool IsMissingArchiveError(std::string_view text)
{
    // These exact message texts are what make a parse error exit with kExitFailure instead of
    // kExitUsage.
    return text == CommandLineMessage::kCannotFindArchive || text == CommandLineMessage::kNoSuchArchive
        || text == CommandLineMessage::kNoHandlers;
}

void PrintError(std::string const& text) { std::fprintf(stderr, "kelbra-cli: %s\n", text.c_str()); }

// The exit code of a finished job from its result and what the callbacks counted.
int FinishJob(HRESULT result, CConsoleContext& context, std::string const& failureText)
{
    // The progress line is cleared first so the error text that may follow does not share its
    // line.
    context.Progress().Clear();
    // A failure text recorded by the callbacks outranks the job's own result, even S_OK or
    // E_ABORT.
    if (!context.Failure().empty()) {
        PrintError(context.Failure());
        return kExitFailure;
    }
    // Ctrl+C, or "quit" at a question (a failure with a text was told above).
    if (result == E_ABORT)
        return kExitInterrupted;
    if (result == E_OUTOFMEMORY) {
        PrintError("out of memory");
        return kExitOutOfMemory;
    }
    // A failure text built from the engine's error details is preferred over the generic text of
    // the result code.
    if (result != S_OK) {
        PrintError(failureText.empty() ? ResultText(result) : failureText);
        return kExitFailure;
    }
    // An S_OK result still exits with failure when the callbacks counted errors, and with the
    // warning code when they counted only warnings.
    if (context.ErrorCount() > 0)
        return kExitFailure;
    return context.WarningCount() > 0 ? kExitWarning : kExitSuccess;
}

int RunExtract(CArchiveJobOptions& job, CConsoleContext& context)
{
    CExtractJobOptions options = ExtractOptionsFromJob(job);
    // Testing writes nothing, so only a real extraction without -o needs a folder; if the current
    // folder cannot be read, the output folder is passed on empty.
    if (!options.m_testMode && options.m_outputFolder.IsEmpty()) {
        // Without -o the files go into the current folder.
        std::error_code error;
        std::string const current = std::filesystem::current_path(error).string();
        if (!error) {
            std::wstring const device = HostPathToDevicePath(current);
            options.m_outputFolder = CWideString(device.data(), static_cast<int>(device.size()));
            // A backslash is appended when the converted path does not already end in one.
            if (options.m_outputFolder.IsEmpty() || options.m_outputFolder.Back() != L'\\')
                options.m_outputFolder += L'\\';
        }
    }
    CConsoleOpenUI openUI(context);
    CComPtr<CConsoleExtractUI> extractUI(new CConsoleExtractUI(context, options.m_testMode));
    CWideString errorMessage;
    HRESULT const result = ExtractArchives(job.m_archivePathsSorted, job.m_archivePathsFullSorted,
                                           job.m_censor.Groups()[0].m_root, options, &openUI, extractUI,
                                           errorMessage);
    int const code = FinishJob(result, context, Utf8(errorMessage));
    // The item and byte counts print for success and warnings alike, but "Everything is Ok" only
    // for a run with no warnings.
    if (code == kExitSuccess || code == kExitWarning) {
        std::printf("%s %llu items, %s\n", options.m_testMode ? "Tested" : "Extracted",
                    static_cast<unsigned long long>(extractUI->ItemCount()), SizeText(extractUI->ByteCount()).c_str());
        if (code == kExitSuccess)
            std::printf("Everything is Ok\n");
    }
    return code;
}

// Builds "message: file -> file2 (system text)"; an empty message gives an empty string, which
// makes FinishJob fall back to the result's text. Only a nonzero system error below 0x10000 is
// wrapped with HRESULT_FROM_WIN32 for its text.
std::string UpdateFailureText(CUpdateErrorInfo const& info)
{
    if (info.m_message.IsEmpty())
        return {};
    std::string text = Utf8(info.m_message);
    if (!info.m_fileName.IsEmpty())
        text += ": " + DisplayPath(info.m_fileName);
    if (!info.m_fileName2.IsEmpty())
        text += " -> " + DisplayPath(info.m_fileName2);
    if (info.m_systemError != 0 && info.m_systemError < 0x10000)
        text += " (" + ResultText(HRESULT_FROM_WIN32(info.m_systemError)) + ")";
    return text;
}

int RunUpdate(CArchiveJobOptions& job, CConsoleContext& context)
{
    CConsoleOpenUI openUI(context);
    // The second argument is true only when the password switch is on with an empty password, the
    // case in which Run stored no password in the context.
    CConsoleUpdateUI updateUI(context, job.m_passwordEnabled && job.m_password.IsEmpty());
    CUpdateErrorInfo errorInfo;
    HRESULT const result = UpdateArchiveJob(job.m_censor, job.m_update, errorInfo, &openUI, &updateUI);
    int const code = FinishJob(result, context, UpdateFailureText(errorInfo));
    if (code == kExitSuccess)
        std::printf("Everything is Ok\n");
    return code;
}

// No arguments or a bad command line gives kExitUsage, except help, which succeeds even when the
// rest fails to parse, and missing archives or handlers, which give kExitFailure.
int Run(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(kUsageText, stdout);
        return kExitUsage;
    }
    CWideString commandString;
    std::string assemblyError;
    if (!AssembleCommandString(argc, argv, commandString, assemblyError)) {
        PrintError(assemblyError);
        return kExitUsage;
    }
    CArchiveJobOptions job;
    try {
        ParseArchiveCommand(commandString, job);
    } catch (CArchiveCommandLineException const& error) {
        // Help needs no command word.
        if (job.m_helpRequested) {
            std::fputs(kUsageText, stdout);
            return kExitSuccess;
        }
        PrintError(Utf8(error.Text()));
        return IsMissingArchiveError(error.what()) ? kExitFailure : kExitUsage;
    }
    if (job.m_helpRequested) {
        std::fputs(kUsageText, stdout);
        return kExitSuccess;
    }

    // A non-empty password is put in the context before any command runs, so the console callbacks
    // can take it from there.
    CConsoleContext context(!job.m_percentageDisabled, job.m_yesToAll);
    if (job.m_passwordEnabled && !job.m_password.IsEmpty())
        context.SetPassword(job.m_password);
    if (job.m_command == CommandKind::List) {
        int const failures = ListArchives(job, context);
        // Listing returns only a count of failures, so an interrupt is read back through
        // WasInterrupted.
        if (WasInterrupted())
            return kExitInterrupted;
        return failures > 0 ? kExitFailure : kExitSuccess;
    }
    if (IsExtractCommand(job.m_command))
        return RunExtract(job, context);
    // Any command that is neither a list nor an extract command is carried out as an update.
    return RunUpdate(job, context);
}

}

// Exceptions that escape a run become exit codes; out of memory, whether as bad_alloc or as a
// system error carrying E_OUTOFMEMORY, maps to kExitOutOfMemory.
int RunCli(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (CTextError const& error) {
        PrintError(Utf8(error.Text()));
        return kExitFailure;
    } catch (CSystemError const& error) {
        if (error.Result() == E_OUTOFMEMORY) {
            PrintError("out of memory");
            return kExitOutOfMemory;
        }
        PrintError(ResultText(error.Result()) + " (" + std::to_string(error.Code()) + ")");
        return kExitFailure;
    } catch (std::bad_alloc const&) {
        PrintError("out of memory");
        return kExitOutOfMemory;
    }
}
