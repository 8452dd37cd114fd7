// The engine's log: one text file, one line per message,
// "[level] source : text".
#pragma once
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/win32/win32.h"

namespace Quorvex {

// How much a log line matters: a failure (Error), something the game works
// round (Warning), a step of start-up and shutdown (Info), a developer's trace
// of objects and resources (Trace).
enum class LogLevel { Error, Warning, Info, Trace };

// "error", "warning", "info", "trace".
const char* LogLevelName(LogLevel level);

class MessageLogManager {
public:
    MessageLogManager() = default;
    MessageLogManager(const MessageLogManager&) = delete;
    MessageLogManager& operator=(const MessageLogManager&) = delete;
    // Frees the console when the echo is on.
    ~MessageLogManager();

    // The process-wide log. It lives until the process ends, so that objects
    // torn down late can still trace.
    static MessageLogManager& Instance();

    // Opens the file for writing, truncating it (null: "MsgLog.txt"): 0, or -1
    // with one terminal line. A pipe, device or folder in its place is refused
    // at once, never waited on.
    int Open(const wchar_t* fileName = nullptr);
    void Close();
    bool IsOpen() const;

    // Writes "[level] ", source (the default "Message" when null), " : " and
    // text as one UTF-8 line, adding the newline unless the text ends with
    // one, each byte a terminal would act on shown as "\xNN"; the same line
    // to the debugger output (the terminal, when ORVALIS_DEBUG_OUTPUT asks for
    // it), and to standard output while the console echo is on. Safe from any
    // thread: a line is written whole. Answers 0.
    int Log(LogLevel level, const wchar_t* source, const wchar_t* text);

    void SetConsoleEcho(bool on) { m_consoleEcho.store(on); }
    bool IsConsoleEcho() const { return m_consoleEcho.load(); }
    const std::wstring& GetFileName() const { return m_fileName; }

private:
    mutable std::mutex m_mutex;
    FILE* m_file = nullptr;
    std::wstring m_defaultSource = L"Message";
    std::wstring m_separator = L" : ";
    std::wstring m_fileName = L"MsgLog.txt";
    std::atomic<bool> m_consoleEcho{true};
};

// Tells the player of a failure that stops the game, leaves a file out or
// resets the settings: one line on standard error, "orvalis: <file>: <what>"
// (the log file keeps the system's own texts). A line already written this run
// is not written again. Safe from any thread.
void ReportFailure(std::string_view file, std::string_view what);
void ReportFailure(const wchar_t* file, std::string_view what);
// The same line for a failure that stops the game: the stop then has its own
// line, and the main loop adds none when it ends.
void ReportStop(std::string_view file, std::string_view what);
void ReportStop(const wchar_t* file, std::string_view what);
// Whether ReportFailure wrote anything this run.
bool IsFailureReported();
// The C library's text for an errno value, "cannot be read" for 0.
std::string ErrnoText(int error);

// Logs the text at the level under the default source.
void DebugOutput(LogLevel level, const std::wstring& text);

// Trace with a wide Microsoft-style format ("%s" takes wide text; "%d" prints
// an address passed as a pointer or 64-bit integer whole).
template <class... A>
void DebugPrint(const wchar_t* format, const A&... args) {
    DebugOutput(LogLevel::Trace, FormatW(format, args...));
}

// The same with a narrow format.
template <class... A>
void FormatDebugMessage(const char* format, const A&... args) {
    DebugOutput(LogLevel::Trace, Utf8ToWide(FormatA(format, args...)));
}

// A line with a narrow format at another level than a trace's.
template <class... A>
void FormatLogMessage(LogLevel level, const char* format, const A&... args) {
    DebugOutput(level, Utf8ToWide(FormatA(format, args...)));
}

}  // namespace Quorvex
