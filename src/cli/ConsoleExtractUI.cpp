// Console answers for extraction and testing.
#include "cli/ConsoleExtractUI.h"

#include "cli/TextFormat.h"
#include "platform/base/Win32Errors.h"

#include <cctype>
#include <cstdio>

HRESULT CConsoleExtractUI::SetTotal(UInt64 total)
{
    m_context.Progress().SetTotal(total);
    return S_OK;
}

// The break check comes first, so Ctrl+C stops the job at the next progress report even inside a
// large item; m_bytes keeps the last figure, which ByteCount returns.
HRESULT CConsoleExtractUI::SetCompleted(const UInt64* completed)
{
    RINOK(m_context.CheckBreak());
    if (completed != nullptr) {
        m_bytes = *completed;
        m_context.Progress().SetCompleted(*completed);
    }
    return S_OK;
}

HRESULT CConsoleExtractUI::ConfirmOverwrite(const wchar_t* existingPath, FILETIME const* existingTime,
                                            const UInt64* existingSize, const wchar_t* newPath,
                                            FILETIME const* newTime, const UInt64* newSize, OverwriteAnswer* answer)
{
    std::string const existing = DisplayPath(existingPath);
    // Without a terminal the run stops instead of guessing; the failure text set here keeps
    // ArchiveDone from adding a second error line.
    if (!m_context.Terminal().HasTerminal()) {
        m_context.SetFailure("the file exists: " + existing
                             + " (there is no terminal to ask; decide with -ao<a|s|u|t> or -y)");
        return E_ABORT;
    }
    // One indented line: the size (or "size unknown") and, when a time is given, the modification
    // time.
    auto const describe = [](FILETIME const* time, const UInt64* size) {
        std::string text = "  ";
        text += size != nullptr ? SizeText(*size) : std::string("size unknown");
        if (time != nullptr)
            text += ", modified " + TimeText(*time);
        return text + "\n";
    };
    m_context.Progress().Clear();
    std::string const question = "\nThe file exists:\n  " + existing + "\n" + describe(existingTime, existingSize)
        + "Replace it with the item:\n  " + ItemPathText(newPath) + "\n" + describe(newTime, newSize)
        + "(Y)es / (N)o / (A)lways / (S)kip all / a(U)to rename / (Q)uit? ";
    // Only the first character counts, in either case: "yes" gives 'y' and "Skip" gives 's'; an
    // empty line or any other letter shows the whole question again.
    for (;;) {
        std::string line;
        // End of input or Ctrl+C while waiting aborts the job.
        if (!m_context.Terminal().AskLine(question, line))
            return E_ABORT;
        char const choice = line.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
        switch (choice) {
        case 'y': *answer = OverwriteAnswer::Yes; return S_OK;
        case 'n': *answer = OverwriteAnswer::No; return S_OK;
        case 'a': *answer = OverwriteAnswer::YesToAll; return S_OK;
        case 's': *answer = OverwriteAnswer::NoToAll; return S_OK;
        case 'u': *answer = OverwriteAnswer::AutoRename; return S_OK;
        // Quit is an answer, not a failure: Cancel goes back with S_OK.
        case 'q': *answer = OverwriteAnswer::Cancel; return S_OK;
        default: break;
        }
    }
}

HRESULT CConsoleExtractUI::BeginItem(const wchar_t* itemPath, AskMode, const UInt64*)
{
    // Kept so ItemDone and ArchiveDone can name the item they report on.
    m_currentItem = itemPath;
    return m_context.CheckBreak();
}

HRESULT CConsoleExtractUI::ReportError(const wchar_t* message)
{
    m_context.Error(Utf8(message));
    return S_OK;
}

// Only Ok counts an item; each failure kind becomes an error line (counted for the exit code) and
// still returns S_OK, so the next item is tried. The encrypted flag adds the wrong-password hint.
// A result outside these cases gives E_FAIL.
HRESULT CConsoleExtractUI::ItemDone(ItemResult result, bool encrypted)
{
    std::string const name = ItemPathText(m_currentItem);
    switch (result) {
    case ItemResult::Ok:
        ++m_items;
        return S_OK;
    case ItemResult::UnsupportedMethod:
        m_context.Error("unsupported method: " + name);
        return S_OK;
    case ItemResult::DataError:
        m_context.Error(encrypted ? "data error in encrypted file (wrong password?): " + name
                                  : "data error (the file may be damaged): " + name);
        return S_OK;
    case ItemResult::CrcError:
        m_context.Error(encrypted ? "CRC failed in encrypted file (wrong password?): " + name
                                  : "CRC failed (the file may be damaged): " + name);
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CConsoleExtractUI::OpeningArchive(const wchar_t* archivePath)
{
    // Kept for NothingSelected and ArchiveDone, which get no path of their own.
    m_currentArchive = archivePath;
    m_context.Progress().Clear();
    std::printf("%s archive: %s\n", m_testMode ? "Testing" : "Extracting", DisplayPath(archivePath).c_str());
    std::fflush(stdout);
    return m_context.CheckBreak();
}

// A success counts the archive and E_ABORT is passed on; every other result becomes an error line
// and S_OK, so the next archive is still tried. S_FALSE means the file is not an archive at all; a
// failure after a password was asked points to the password.
HRESULT CConsoleExtractUI::ArchiveOpened(const wchar_t* archivePath, HRESULT openResult, bool passwordWasAsked)
{
    if (openResult == S_OK) {
        ++m_archives;
        return S_OK;
    }
    if (openResult == E_ABORT)
        return E_ABORT;
    std::string const path = DisplayPath(archivePath);
    if (openResult == S_FALSE)
        m_context.Error("can not open the file as an archive: " + path);
    else if (passwordWasAsked)
        m_context.Error("can not open the encrypted archive (wrong password?): " + path);
    else
        m_context.Error("can not open the archive: " + path + ": " + ResultText(openResult));
    return S_OK;
}

HRESULT CConsoleExtractUI::NothingSelected()
{
    m_context.Warning("no items of the archive were selected: " + DisplayPath(m_currentArchive));
    return S_OK;
}

HRESULT CConsoleExtractUI::ArchiveDone(HRESULT result)
{
    m_context.Progress().Clear();
    // Success and an interrupt pass unchanged with no message.
    if (result == S_OK || result == E_ABORT)
        return result;
    // A failure already recorded (a question with no terminal) has its own text, so no error line
    // is added here.
    if (!m_context.Failure().empty())
        return result;
    if (result == HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) {
        // Damage found outside any one item (a cut header, a failed check of the packed stream).
        m_context.Error("data error (the archive is damaged): " + DisplayPath(m_currentArchive));
        return S_OK;
    }
    m_context.Error(DisplayPath(m_currentArchive) + ": " + ResultText(result)
                    + (m_currentItem.IsEmpty() ? std::string() : " (at " + ItemPathText(m_currentItem) + ")"));
    // A full disk ends the run; other failures end only this archive.
    return HRESULT_CODE(result) == 112 && HRESULT_FACILITY(result) == FACILITY_WIN32 ? result : S_OK;
}

HRESULT CConsoleExtractUI::UsePassword(const wchar_t* password)
{
    // Stores the password in the shared context, so later GetPassword calls return it without
    // asking.
    m_context.SetPassword(password);
    return S_OK;
}

HRESULT CConsoleExtractUI::GetPassword(BSTR* password) { return m_context.GetPassword(password); }
