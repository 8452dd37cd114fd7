// Shared pieces of the process services' implementation; not for callers.
#pragma once

#include <locale.h>

#include <memory>

#include "platform/win32/services.h"

namespace win32_internal {

inline constexpr char32_t kReplacement = orv::kReplacementCharacter;
// A byte b that is not part of UTF-8 is carried in wide text as this + b.
inline constexpr char32_t kEscapedByte = 0xDC00;

using orv::DecodeUtf8;
// Reads one code point of wide text at p (p < end): a UTF-16 surrogate pair
// held in two units is joined; a lone surrogate or a value out of range reads
// as U+FFFD with valid = false. Answers the units consumed.
size_t DecodeWide(const wchar_t* p, const wchar_t* end, char32_t& cp, bool& valid);
// Writes cp as UTF-8 (1 to 4 bytes) and answers the count.
size_t EncodeUtf8(char32_t cp, char* out);

// What a conversion makes of bytes that are not UTF-8 and of wide units that
// are no character.
enum class Invalid : uint8_t {
    Replace,    // U+FFFD, as the Win32 calls and shown text have it
    KeepBytes,  // a byte b becomes U+DC00 + b and goes back to b (a lone U+DC80..U+DCFF goes out as its byte)
};

// Conversions that also say whether any input was invalid.
std::wstring Utf8ToWide(std::string_view text, Invalid invalid, bool& allValid);
std::string WideToUtf8(std::wstring_view text, Invalid invalid, bool& allValid);

// The "C" locale, for number parsing and printing independent of the
// process locale.
locale_t ClassicLocale();

// Kernel objects behind HANDLE values.
struct KernelObject {
    virtual ~KernelObject() = default;
    // Called once when the last handle to the object is closed.
    virtual void OnClose() {}
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

}  // namespace win32_internal
