#include "engine/core/MessageLogManager.h"

#include <cerrno>
#include <cstdio>
#include <set>

#include "platform/host/regular_file.h"
#include "platform/win32/services.h"

namespace Quorvex {

namespace {

// The one terminal line of a log the game cannot write, whether its file could
// not be made or a write failed later (a full disk).
void ReportUnwritableLog(const std::wstring& file, int error) {
    ReportFailure(file.c_str(), std::string("cannot be written") + (error ? ": " + ErrnoText(error) : "") +
                                    "; the game runs without its log");
}

}  // namespace

MessageLogManager::~MessageLogManager() {
    if (IsConsoleEcho()) FreeConsole();
}

MessageLogManager& MessageLogManager::Instance() {
    // Never destroyed: static objects released at exit may still log.
    static MessageLogManager* const instance = new MessageLogManager();
    return *instance;
}

int MessageLogManager::Open(const wchar_t* fileName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fileName) m_fileName = fileName;
    if (m_file) std::fclose(m_file);
    errno = 0;
    m_file = _wfopen(m_fileName.c_str(), L"wb");
    if (m_file) return 0;
    ReportUnwritableLog(m_fileName, errno);
    return -1;
}

void MessageLogManager::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

bool MessageLogManager::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Info: return "info";
    case LogLevel::Trace: return "trace";
    }
    return "trace";
}

int MessageLogManager::Log(LogLevel level, const wchar_t* source, const wchar_t* text) {
    // Each piece is converted on its own, as the pieces may be any length.
    std::string line = "[";
    line += LogLevelName(level);
    line += "] ";
    line += WideToUtf8(source ? source : m_defaultSource.c_str());
    line += WideToUtf8(m_separator);
    if (text) line += WideToUtf8(text);
    if (line.size() > 1 && line.back() != '\n') line += '\n';
    // Texts may carry bytes of a file (a map's error): the log is read on a
    // terminal too.
    line = PrintableText(line, true);
    // The terminal's copy of the line, when it is asked for (the debugger
    // output, ORVALIS_DEBUG_OUTPUT).
    OutputDebugStringW(Utf8ToWide(line).c_str());

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file) {
        errno = 0;
        // Flushed at every line, so a crash loses nothing of what led to it.
        const bool written =
            std::fwrite(line.data(), 1, line.size(), m_file) == line.size() && std::fflush(m_file) == 0;
        if (!written) {
            // A full disk lets the file be made and then takes nothing: said
            // once, and the game goes on without its log.
            const int error = errno;
            std::fclose(m_file);
            m_file = nullptr;
            ReportUnwritableLog(m_fileName, error);
        }
    }
    if (IsConsoleEcho()) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}

namespace {

struct Reports {
    std::mutex mutex;
    std::set<std::string> written;
};

Reports& R() {
    static Reports* const reports = new Reports();
    return *reports;
}

void Report(std::string_view file, std::string_view what, bool stops) {
    // Names and reasons may carry bytes of a file: one line, nothing a
    // terminal acts on.
    std::string line = "orvalis: ";
    if (!file.empty()) line.append(PrintableText(file)).append(": ");
    line.append(PrintableText(what));
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        if (!R().written.insert(line).second) return;
    }
    if (stops)
        WriteStopLine(line);
    else
        WriteStandardErrorLine(line);
}

}  // namespace

void ReportFailure(std::string_view file, std::string_view what) { Report(file, what, false); }

void ReportFailure(const wchar_t* file, std::string_view what) {
    Report(file ? WideToUtf8(file) : std::string(), what, false);
}

void ReportStop(std::string_view file, std::string_view what) { Report(file, what, true); }

void ReportStop(const wchar_t* file, std::string_view what) {
    Report(file ? WideToUtf8(file) : std::string(), what, true);
}

bool IsFailureReported() {
    std::lock_guard<std::mutex> lock(R().mutex);
    return !R().written.empty();
}

std::string ErrnoText(int error) { return error ? FileErrorText(error) : "cannot be read"; }

void DebugOutput(LogLevel level, const std::wstring& text) {
    MessageLogManager::Instance().Log(level, nullptr, text.c_str());
}

}  // namespace Quorvex
