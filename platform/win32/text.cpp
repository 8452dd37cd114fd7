// UTF-8 <-> wide text, the Win32 conversion calls over it, and the command
// line handed to the entry point.
#include <cstring>

#include "platform/win32/services_internal.h"

namespace win32_internal {

// Reads a single unit unless it starts a surrogate pair. A high surrogate takes the next unit only
// if that unit is a low surrogate. For example, 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = U+1F600, and 2 is returned.
size_t DecodeWide(const wchar_t* p, const wchar_t* end, char32_t& cp, bool& valid) {
    const uint32_t w = static_cast<uint32_t>(p[0]);
    valid = false;
    cp = kReplacement;
    if (w >= 0xD800 && w <= 0xDBFF) {
        if (p + 1 < end) {
            const uint32_t next = static_cast<uint32_t>(p[1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                cp = 0x10000 + ((w - 0xD800) << 10) + (next - 0xDC00);
                valid = true;
                return 2;
            }
        }
        // A high surrogate at the end, or one followed by a unit that is no low surrogate,
        // consumes only itself. The unit after it is then decoded on its own.
        return 1;
    }
    // A lone low surrogate, or a unit above U+10FFFF (possible only where wchar_t is 32-bit),
    // stays U+FFFD with valid still false.
    if ((w >= 0xDC00 && w <= 0xDFFF) || w > 0x10FFFF) return 1;
    cp = w;
    valid = true;
    return 1;
}

// out must have room for 4 bytes. For example, U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
// 0xA9, and 2 is returned.
size_t EncodeUtf8(char32_t cp, char* out) {
    // A surrogate or an out-of-range value is written as U+FFFD, which takes 3 bytes.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Each input byte yields at most one unit. A valid sequence gives one unit and a bad one gives one
// unit per byte, so the reserve is never exceeded.
std::wstring Utf8ToWide(std::string_view text, Invalid invalid, bool& allValid) {
    std::wstring out;
    out.reserve(text.size());
    allValid = true;
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = p + text.size();
    while (p < end) {
        char32_t cp;
        bool valid;
        const size_t n = DecodeUtf8(p, end, cp, valid);
        allValid = allValid && valid;
        if (valid || invalid == Invalid::Replace) {
            // A code point above U+FFFF is stored as one unit, not split into a surrogate pair.
            out.push_back(static_cast<wchar_t>(cp));
        } else {
            // Every byte of the bad sequence is 0x80 or above: each gets a unit of its own.
            for (size_t i = 0; i < n; ++i) out.push_back(static_cast<wchar_t>(kEscapedByte + p[i]));
        }
        p += n;
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text, Invalid invalid, bool& allValid) {
    std::string out;
    out.reserve(text.size());
    allValid = true;
    const wchar_t* p = text.data();
    const wchar_t* const end = p + text.size();
    char bytes[4];
    while (p < end) {
        char32_t cp;
        bool valid;
        const size_t n = DecodeWide(p, end, cp, valid);
        allValid = allValid && valid;
        // Escaped bytes are lone low surrogates, so DecodeWide reports them as invalid. Under
        // KeepBytes, a unit in U+DC80..U+DCFF goes back to its byte. For example, the byte 0xE9
        // becomes U+DCE9 on the way in and 0xE9 on the way out.
        const char32_t unit = static_cast<uint32_t>(*p);
        if (!valid && invalid == Invalid::KeepBytes && unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF)
            out.push_back(static_cast<char>(unit - kEscapedByte));
        else
            out.append(bytes, EncodeUtf8(cp, bytes));
        p += n;
    }
    return out;
}

}  // namespace win32_internal

using namespace win32_internal;

// Uses KeepBytes so that bytes which are not UTF-8 survive the round trip through wide text.
std::wstring Utf8ToWide(std::string_view text) {
    bool allValid;
    return win32_internal::Utf8ToWide(text, Invalid::KeepBytes, allValid);
}

std::string WideToUtf8(std::wstring_view text) {
    bool allValid;
    return win32_internal::WideToUtf8(text, Invalid::KeepBytes, allValid);
}

// For text that is shown: every invalid unit becomes U+FFFD, so the result is always valid UTF-8.
std::string WideToShownUtf8(std::wstring_view text) {
    bool allValid;
    return win32_internal::WideToUtf8(text, Invalid::Replace, allValid);
}

namespace {

// CP_ACP is treated as UTF-8. Any other code page makes both conversion calls fail with 0.
bool IsUtf8CodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

// Copies a converted text out under the Win32 rules shared by both calls.
template <class Ch>
int CopyOut(const std::basic_string<Ch>& converted, Ch* dst, int dstLength) {
    // With dstLength 0, the call is a size query. For example, a 5-unit result gives 5 for
    // dstLength 0, 0 for dstLength 3, and 5 plus the copy for dstLength 5 or more. No terminator
    // is added beyond what the input held.
    if (converted.size() > static_cast<size_t>(INT32_MAX)) return 0;
    const int needed = static_cast<int>(converted.size());
    if (dstLength == 0) return needed;
    if (needed > dstLength) return 0;
    std::memcpy(dst, converted.data(), converted.size() * sizeof(Ch));
    return needed;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstLength) {
    if (!IsUtf8CodePage(codePage) || !src || srcLength == 0 || srcLength < -1 || dstLength < 0 ||
        (dstLength > 0 && !dst))
        return 0;
    // A length of -1 counts the terminating NUL. The NUL is then converted and counted too, so
    // "ab" gives 3.
    const size_t length = srcLength == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLength);
    bool allValid;
    const std::wstring converted =
        win32_internal::Utf8ToWide(std::string_view(src, length), Invalid::Replace, allValid);
    // Without MB_ERR_INVALID_CHARS, bad input is not an error: each bad piece is replaced by
    // U+FFFD.
    if (!allValid && (flags & MB_ERR_INVALID_CHARS)) return 0;
    return CopyOut(converted, dst, dstLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst, int dstLength, LPCSTR,
                        BOOL* usedDefaultChar) {
    if (!IsUtf8CodePage(codePage) || !src || srcLength == 0 || srcLength < -1 || dstLength < 0 ||
        (dstLength > 0 && !dst))
        return 0;
    const size_t length = srcLength == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcLength);
    bool allValid;
    const std::string converted =
        win32_internal::WideToUtf8(std::wstring_view(src, length), Invalid::Replace, allValid);
    // The default-character argument is ignored. Replacement is always U+FFFD, and usedDefaultChar
    // reports whether any replacement happened.
    if (!allValid && (flags & WC_ERR_INVALID_CHARS)) return 0;
    if (usedDefaultChar) *usedDefaultChar = allValid ? FALSE : TRUE;
    return CopyOut(converted, dst, dstLength);
}

// argv[0] is skipped, and a null entry counts as an empty argument. An argument with no space,
// tab, newline, vertical tab or quote is copied as it stands. Any other argument, including an
// empty one (which becomes ""), is quoted.
std::wstring BuildCommandLine(int argc, const char* const* argv) {
    std::wstring line;
    for (int i = 1; argv && i < argc; ++i) {
        const std::wstring arg = argv[i] ? Utf8ToWide(argv[i]) : std::wstring();
        if (i > 1) line.push_back(L' ');
        if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += arg;
            continue;
        }
        // Quoted the way the Windows argument splitter reads it back: backslashes
        // are literal except before a quote, where they are doubled.
        line.push_back(L'"');
        size_t backslashes = 0;
        for (const wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            if (c == L'"') {
                // Backslashes before a quote are doubled, and one more escapes the quote itself.
                // For example, a\"b with a space around it gives "a\\\"b".
                line.append(backslashes * 2 + 1, L'\\');
            } else {
                line.append(backslashes, L'\\');
            }
            backslashes = 0;
            line.push_back(c);
        }
        // Trailing backslashes are doubled so that the closing quote stays a quote. For example,
        // "C:\my dir\" becomes "C:\my dir\\".
        line.append(backslashes * 2, L'\\');
        line.push_back(L'"');
    }
    return line;
}
