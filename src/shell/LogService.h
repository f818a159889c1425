// CLogService: the one log of the program. A message has a level (0 plain,
// 1 information, 2 error, 3 debugging detail, 4 file-only detail); accepted
// messages go to the log view (when it exists, by the view's rules) and, when
// file logging is on (Log.DebugLog), to the log file. Level 3 needs Log.Debug,
// level 4 needs Log.DebugLog; a message not accepted is dropped unformatted.
//
// Callable from any thread: the log lock serialises the formatting, the view
// update and the file write (lock order: the log lock, then the view's lock).
// The main frame's Log and LogString are this service's.
#pragma once

#include "platform/base/Types.h"

#include <cstdarg>
#include <mutex>
#include <string>

class CLogView;

class CLogService {
public:
    // A message is cut to this many characters, terminator included.
    static constexpr std::size_t kBufferLength = 2086;

    // The view that shows messages, or null.
    void SetView(CLogView* view);

    // Formats like a wide printf (%s wide text) and logs.
    void Log(int level, const wchar_t* format, ...);
    void LogV(int level, const wchar_t* format, va_list arguments);
    // The format is string `stringId`. A format with "%1" is expanded with the
    // message inserts (%1, %2, ... from the arguments, wide texts unless the
    // insert says otherwise), not cut, and nothing is logged when the expansion
    // fails; any other format is used as by Log.
    void LogString(int level, UINT stringId, ...);
    void LogStringV(int level, UINT stringId, va_list arguments);
    // LogString with the format given as text.
    void LogMessage(int level, const wchar_t* format, ...);
    void LogMessageV(int level, const wchar_t* format, va_list arguments);

    static bool Accepts(int level);

private:
    void Deliver(int level, std::wstring const& text);

    std::mutex m_lock;
    CLogView* m_view = nullptr;
};

CLogService& LogService();
