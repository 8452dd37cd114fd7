// The framework's command-line switches.
#include <cwctype>
#include <string>
#include <vector>

#include "platform/dxut/dxut.h"
#include "platform/win32/services.h"

namespace {

// This value is reset on every parse and read through DXUTGetCommandLineSwitches.
DXUTCommandLineSwitches g_switches;

// Windows' argument splitting: blanks separate arguments outside quotes;
// quotes group and vanish; backslashes are literal except before a quote,
// where 2n of them give n and a quote that groups, 2n + 1 give n and a quote.
std::vector<std::wstring> SplitArguments(const wchar_t* line) {
    std::vector<std::wstring> args;
    std::wstring current;
    bool inArgument = false, quoted = false;
    for (const wchar_t* p = line; *p;) {
        const wchar_t c = *p;
        // Outside quotes, a run of blanks ends the current argument, and repeated blanks add
        // nothing.
        if (!quoted && (c == L' ' || c == L'\t' || c == L'\n' || c == L'\v')) {
            if (inArgument) args.push_back(current);
            current.clear();
            inArgument = false;
            ++p;
            continue;
        }
        inArgument = true;
        // Example: three backslashes before a quote give one backslash and a literal quote. Two
        // give one backslash, and the quote then toggles grouping. A backslash before any other
        // character, as in a\b, is kept as it is.
        if (c == L'\\') {
            size_t backslashes = 0;
            while (*p == L'\\') ++backslashes, ++p;
            if (*p == L'"') {
                current.append(backslashes / 2, L'\\');
                // With an odd count the quote is taken as text and consumed. With an even count it
                // is left for the next pass to toggle quoting.
                if (backslashes % 2) {
                    current.push_back(L'"');
                    ++p;
                }
            } else {
                current.append(backslashes, L'\\');
            }
            continue;
        }
        // The quote is dropped, and since inArgument is already set, "" on its own gives an empty
        // argument.
        if (c == L'"')
            quoted = !quoted;
        else
            current.push_back(c);
        ++p;
    }
    // An unclosed quote simply runs to the end of the line.
    if (inArgument) args.push_back(current);
    return args;
}

// Compares the whole name, ignoring case: "widt" does not match "width", because b still has a
// character left.
bool SameName(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return i == a.size() && !b[i];
}

// A whole positive number that fits an int; 0 for anything else.
int PositiveNumber(const std::wstring& text) {
    // At most nine digits keeps the value at or below 999999999, below the int limit, so it cannot
    // overflow. "0" and "000" give 0 and are treated as invalid.
    if (text.empty() || text.size() > 9) return 0;
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return 0;
        value = value * 10 + (c - L'0');
    }
    return value;
}

void ReportBadValue(const std::wstring& argument, const char* expected) {
    WriteStandardErrorLine("DXUT: ignoring the switch " + PrintableText(WideToUtf8(argument)) + ": " + expected);
}

}  // namespace

void DXUTParseCommandLine(LPCWSTR commandLine) {
    // The reset comes before the null check, so a null line leaves no switches set.
    g_switches = DXUTCommandLineSwitches{};
    if (!commandLine) return;
    for (const std::wstring& arg : SplitArguments(commandLine)) {
        // Nothing else reads the command line: a word that is no switch
        // would otherwise go unnoticed (a switch typed without its dash).
        if (arg.size() < 2 || (arg[0] != L'-' && arg[0] != L'/')) {
            WriteStandardErrorLine("DXUT: ignoring the argument " + PrintableText(WideToUtf8(arg)) +
                                   ": not a switch (switches begin with '-')");
            continue;
        }
        const size_t colon = arg.find(L':');
        // The name runs from after the leading character to the first colon, and the value is
        // everything after it. So -screenshot:C:\a.png gives the name "screenshot" and the value
        // "C:\a.png".
        const std::wstring name = arg.substr(1, colon == std::wstring::npos ? std::wstring::npos : colon - 1);
        const std::wstring value = colon == std::wstring::npos ? std::wstring() : arg.substr(colon + 1);
        const bool hasValue = colon != std::wstring::npos;
        // -windowed or -fullscreen given with a value skips this branch and is reported as taking
        // no value.
        if (!hasValue && SameName(name, L"windowed")) {
            g_switches.windowed = true;
        } else if (!hasValue && SameName(name, L"fullscreen")) {
            g_switches.fullscreen = true;
        } else if (SameName(name, L"width") || SameName(name, L"height") || SameName(name, L"quitafterframe")) {
            const int number = PositiveNumber(value);
            if (number == 0) {
                ReportBadValue(arg, "expected a whole number from 1 to 999999999 after ':'");
                continue;
            }
            // A switch that is repeated keeps its last valid value.
            int& target = SameName(name, L"width")    ? g_switches.width
                          : SameName(name, L"height") ? g_switches.height
                                                      : g_switches.quitAfterFrame;
            target = number;
        } else if (SameName(name, L"screenshot")) {
            if (value.empty()) {
                ReportBadValue(arg, "expected a file name after ':'");
                continue;
            }
            // The file name is stored as typed and checked only when the screenshot is written.
            g_switches.screenshot = value;
        } else if (SameName(name, L"windowed") || SameName(name, L"fullscreen")) {
            ReportBadValue(arg, "this switch takes no value");
        } else {
            ReportBadValue(arg,
                           "no such switch (the switches are -windowed, -fullscreen, -width:N, -height:N, "
                           "-quitafterframe:N and -screenshot:FILE)");
        }
    }
}

const DXUTCommandLineSwitches& DXUTGetCommandLineSwitches() { return g_switches; }
