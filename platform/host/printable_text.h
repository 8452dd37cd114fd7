// Text as a terminal may show it: what both programs print of names they do
// not control (folders, files, switches) goes through here, so no byte of
// such a name can act on the terminal or start a line of its own. Header-only:
// the launcher is linked statically and includes headers only.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads one code point of UTF-8 at p (p < end). An invalid or cut-off sequence
// reads as U+FFFD with valid = false and consumes its longest valid-looking
// prefix (at least one byte). Answers the bytes consumed.
inline size_t DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& cp, bool& valid) {
    const unsigned char lead = p[0];
    valid = false;
    cp = kReplacementCharacter;
    if (lead < 0x80) {
        cp = lead;
        valid = true;
        return 1;
    }
    size_t need;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    char32_t value;
    if (lead < 0xC2) {
        return 1;  // a stray continuation byte or an overlong two-byte lead
    } else if (lead < 0xE0) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead < 0xF0) {
        need = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead < 0xF5) {
        need = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 1;
    }
    size_t i = 1;
    for (; i <= need; ++i) {
        if (p + i >= end) return i;
        const unsigned char b = p[i];
        if (b < low || b > high) return i;
        value = (value << 6) | (b & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    cp = value;
    valid = true;
    return i;
}

// The text with every byte a terminal would act on written as "\xNN": C0 and
// C1 control characters, DEL and bytes that are not UTF-8. Tabs and line
// breaks (LF, CR LF) stay when keepLineBreaks is set, and are escaped
// otherwise; a CR alone is always escaped.
inline std::string PrintableText(std::string_view text, bool keepLineBreaks = false) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char b) {
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        char32_t cp;
        bool valid;
        const size_t n = DecodeUtf8(p, end, cp, valid);
        // A carriage return stays only as part of a CR LF line end: alone it
        // would move the cursor back over what was written.
        const bool lineBreak = cp == U'\n' || cp == U'\t' || (cp == U'\r' && p + 1 < end && p[1] == '\n');
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        if (!valid || (control && !(keepLineBreaks && lineBreak)))
            for (size_t i = 0; i < n; ++i) escape(p[i]);
        else
            out.append(reinterpret_cast<const char*>(p), n);
        p += n;
    }
    return out;
}

}  // namespace orv
