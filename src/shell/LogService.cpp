// CLogService: acceptance, formatting, and delivery to the view and the file.
#include "shell/LogService.h"

#include "platform/system/SystemErrors.h"
#include "resources/StringTable.h"
#include "shell/LogFile.h"
#include "shell/LogView.h"
#include "shell/Settings.h"
#include "shell/WideFormat.h"

#include <cwchar>
#include <string_view>
#include <vector>

namespace {

// The largest insert number a pattern may use.
constexpr int kMaxInsert = 99;

// How InsertArguments reads an insert's argument: Pointer (text, and any insert with no or
// unrecognised format) as void*, Int32 as int, Int64 as unsigned long long.
enum class InsertKind { Pointer, Int32, Int64 };

// The arguments of a "%1"-style pattern, read from the va_list in insert
// number order with the type each insert names ("!d!" an int, "!I64u!" a
// 64-bit number, text otherwise), so that inserts may appear in any order.
std::vector<DWORD_PTR> InsertArguments(std::wstring_view pattern, va_list arguments)
{
    // kinds[n − 1] is the kind of insert n. Numbers the pattern skips stay Pointer, so a gap still
    // takes one pointer-sized argument.
    std::vector<InsertKind> kinds;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != L'%')
            continue;
        // A '%' followed by anything but 1–9 is skipped together with the next character, so "%%1"
        // is not taken as insert 1.
        if (pattern[i + 1] < L'1' || pattern[i + 1] > L'9') {
            ++i; // "%%" and the other escapes
            continue;
        }
        int number = 0;
        std::size_t j = i + 1;
        // Digits are read while the number is at most 99. "%12!d!" gives 12. "%100" reaches 100
        // and ends the scan, keeping the kinds found so far.
        while (j < pattern.size() && pattern[j] >= L'0' && pattern[j] <= L'9' && number <= kMaxInsert)
            number = number * 10 + (pattern[j++] - L'0');
        if (number > kMaxInsert)
            break;
        InsertKind kind = InsertKind::Pointer;
        // "%2!I64u!" gives format "I64u" and Int64. "%1!d!" gives "d" and Int32. "%1!s!" stays
        // Pointer. With no closing '!', the format is empty and the insert stays Pointer.
        if (j < pattern.size() && pattern[j] == L'!') {
            std::size_t const close = pattern.find(L'!', j + 1);
            std::wstring_view const format = pattern.substr(j + 1, close == std::wstring_view::npos ? 0 : close - j - 1);
            if (format.find(L"I64") != std::wstring_view::npos)
                kind = InsertKind::Int64;
            else if (!format.empty() && std::wcschr(L"diuxXoc", format.back()))
                kind = InsertKind::Int32;
        }
        // The list grows to the highest insert seen. A number used twice keeps the kind of its
        // last use.
        if (kinds.size() < static_cast<std::size_t>(number))
            kinds.resize(static_cast<std::size_t>(number), InsertKind::Pointer);
        kinds[static_cast<std::size_t>(number) - 1] = kind;
        // The loop's ++i then resumes at the character just after the digits.
        i = j - 1;
    }
    std::vector<DWORD_PTR> values;
    va_list copy;
    // Reading through a copy leaves the caller's va_list where it was.
    va_copy(copy, arguments);
    // One argument is read for each slot in insert-number order, so the caller passes %1's value
    // first, whatever order the inserts have in the text.
    for (InsertKind kind : kinds) {
        switch (kind) {
        case InsertKind::Pointer: values.push_back(reinterpret_cast<DWORD_PTR>(va_arg(copy, void*))); break;
        // The int is sign-extended through intptr_t, so -1 fills the whole DWORD_PTR array entry.
        case InsertKind::Int32: values.push_back(static_cast<DWORD_PTR>(static_cast<std::intptr_t>(va_arg(copy, int)))); break;
        case InsertKind::Int64: values.push_back(static_cast<DWORD_PTR>(va_arg(copy, unsigned long long))); break;
        }
    }
    va_end(copy);
    return values;
}

}

// A function-local static: the single service is built on first use.
CLogService& LogService()
{
    static CLogService service;
    return service;
}

// Only levels 3 and 4 depend on settings; every other level, including values outside 0–4, is
// accepted.
bool CLogService::Accepts(int level)
{
    CSettings const& settings = Settings();
    if (level == 3)
        return settings.Log.Debug == 1;
    if (level == 4)
        return settings.Log.DebugLog == 1;
    return true;
}

void CLogService::SetView(CLogView* view)
{
    std::lock_guard lock(m_lock);
    m_view = view;
}

void CLogService::Log(int level, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogV(level, format, arguments);
    va_end(arguments);
}

void CLogService::LogV(int level, const wchar_t* format, va_list arguments)
{
    if (!Accepts(level))
        return;
    // The lock is held from formatting through delivery, so messages from different threads reach
    // the view and the file whole and in one order.
    std::lock_guard lock(m_lock);
    std::wstring text = FormatWideV(format, arguments);
    // Cut to kBufferLength − 1 = 2085 characters, leaving room for the terminator.
    if (text.size() > kBufferLength - 1)
        text.resize(kBufferLength - 1);
    Deliver(level, text);
}

void CLogService::LogString(int level, UINT stringId, ...)
{
    va_list arguments;
    va_start(arguments, stringId);
    LogStringV(level, stringId, arguments);
    va_end(arguments);
}

void CLogService::LogStringV(int level, UINT stringId, va_list arguments)
{
    if (!Accepts(level))
        return;
    // Checking first avoids loading the string resource for a message that would be dropped.
    LogMessageV(level, LoadResString(stringId).Ptr(), arguments);
}

void CLogService::LogMessage(int level, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogMessageV(level, format, arguments);
    va_end(arguments);
}

void CLogService::LogMessageV(int level, const wchar_t* format, va_list arguments)
{
    if (!Accepts(level))
        return;
    // Only a literal "%1" selects insert expansion; a pattern using only "%2" goes through
    // printf-style formatting.
    if (!std::wcsstr(format, L"%1")) {
        LogV(level, format, arguments);
        return;
    }
    std::lock_guard lock(m_lock);
    std::vector<DWORD_PTR> values = InsertArguments(format, arguments);
    values.push_back(0); // never read; keeps the array non-empty
    wchar_t* expanded = nullptr;
    // With FORMAT_MESSAGE_ARGUMENT_ARRAY the last parameter is read as an array of DWORD_PTR, one
    // per insert. FORMAT_MESSAGE_ALLOCATE_BUFFER has the system allocate the result with
    // LocalAlloc, hence the LocalFree calls.
    DWORD const length = FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER
                                           | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                       format, 0, 0, reinterpret_cast<LPWSTR>(&expanded), 0,
                                       reinterpret_cast<va_list*>(values.data()));
    // A zero length counts as failure: nothing is logged and any buffer is freed.
    if (length == 0 || !expanded) {
        if (expanded)
            LocalFree(expanded);
        return;
    }
    std::wstring const text(expanded, length);
    LocalFree(expanded);
    Deliver(level, text);
}

// Runs with m_lock held, and Offer takes the view's lock inside it. The view receives the message
// only while its window exists. The file gets the text without the view's time stamp, because
// AppendLogFileLine adds its own.
void CLogService::Deliver(int level, std::wstring const& text)
{
    if (m_view && m_view->Handle())
        m_view->Offer(level, text);
    CSettings const& settings = Settings();
    if (settings.Log.DebugLog == 1)
        AppendLogFileLine(LogFilePath(), text, settings.Log.bShowTimeStamp == 1, settings.Log.MaxLogSize());
}
