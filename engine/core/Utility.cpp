/*
 * Resolves, reads and unscrambles asset files, and supplies the small math, number-formatting and
 * text helpers used throughout the engine. ResolveAsset picks between a redirected copy and the
 * file as named. ReadAsset reads that choice and XORs it with the key when it was marked
 * scrambled; otherwise it reports a refused copy through TellPlainFileRead. XorFileSpan reproduces
 * XorBuffer's result on any slice of a file, so both must keep the same key-byte layout:
 * little-endian words, then the key's bytes from the highest down for the tail.
 */
#include "engine/core/Utility.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/core/Environment.h"
#include "engine/core/FileBytes.h"
#include "engine/core/MessageLogManager.h"
#include "platform/host/whole_file.h"
#include "platform/host/phase_timer.h"

namespace Quorvex {

namespace {

// The largest float below 1.
constexpr float kBelowOne = 0x1.fffffep-1f;

bool IsLeadByte(wchar_t c) {
    // Only the low byte counts, so a wide character stands for one byte of the double-byte text.
    const unsigned b = static_cast<unsigned>(c) & 0xFFu;
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsTrailByte(wchar_t c) {
    const unsigned b = static_cast<unsigned>(c) & 0xFFu;
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Steps the Shift-JIS state by one character.
int NextDbcsState(int previous, wchar_t c) {
    // A trail byte counts as the second half of a pair only right after a lead byte; after a
    // completed pair (state 2), a lead-range byte starts a new pair.
    if (previous == 1 && IsTrailByte(c)) return 2;
    return IsLeadByte(c) ? 1 : 0;
}

void Rotate(D3DXVECTOR3& v, const D3DXMATRIX& m) { D3DXVec3TransformCoord(&v, &v, &m); }

// Decimal digits of a magnitude.
int DigitsOf(uint64_t magnitude) {
    // Starts at one, so zero has one digit.
    int digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

// Negating in unsigned arithmetic keeps the most negative int64 from overflowing.
uint64_t Magnitude(int64_t n) { return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n); }

}  // namespace

int RandomInt() {
    // Two statements: the order of the draws is fixed.
    const int high = CrtRand();
    const int low = CrtRand();
    // With 15-bit draws this fills bits 0 to 29, for example high 1 and low 0 give 32768.
    return (high << 15) | low;
}

float RandomFraction(int value) {
    const float f = static_cast<float>(value) * (1.0f / 1073741824.0f);
    // For example, 2^30 - 1 times 2^-30 rounds to exactly 1.0f in a float, so it is replaced to
    // keep the result below 1.
    return f < 1.0f ? f : kBelowOne;
}

float RandomFloat() { return RandomFraction(RandomInt()); }

float WrapAngle(float angle) {
    // fmod keeps the sign of angle, so -1 gives -1 here and becomes about 5.283 on the next line.
    float r = std::fmod(angle, kTwoPi);
    if (r < 0.0f) r += kTwoPi;
    // A tiny negative remainder rounds up to 2*pi itself.
    return r < kTwoPi ? r : 0.0f;
}

D3DXVECTOR3 DirectionToAngles(const D3DXVECTOR3& d) {
    const float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const float yaw = std::atan2(d.x, d.z);
    return D3DXVECTOR3(pitch, yaw, 0.0f);
}

D3DXQUATERNION YawPitchRollQuaternion(const D3DXVECTOR3& direction) {
    const D3DXVECTOR3 angles = DirectionToAngles(direction);
    return YawPitchRollQuaternion(angles.y, angles.x, 0.0f);
}

D3DXQUATERNION YawPitchRollQuaternion(float yaw, float pitch, float roll) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
    return q;
}

void RotateX(D3DXVECTOR3& v, float angle) {
    D3DXMATRIX m;
    Rotate(v, *D3DXMatrixRotationX(&m, angle));
}

void RotateY(D3DXVECTOR3& v, float angle) {
    D3DXMATRIX m;
    Rotate(v, *D3DXMatrixRotationY(&m, angle));
}

void RotateZ(D3DXVECTOR3& v, float angle) {
    D3DXMATRIX m;
    Rotate(v, *D3DXMatrixRotationZ(&m, angle));
}

float VectorLength(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

D3DXVECTOR3 RotateByQuaternion(const D3DXVECTOR3& v, const D3DXQUATERNION& q) {
    const float length = VectorLength(v);
    // A zero vector stays zero instead of dividing by zero; rotating the unit vector and scaling
    // back keeps the length unchanged.
    const D3DXVECTOR3 n = length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const D3DXQUATERNION p(n.x, n.y, n.z, 0.0f);
    const D3DXQUATERNION conjugate(-q.x, -q.y, -q.z, q.w);
    // D3DX order multiplies right to left: the two products give q p q*, the
    // rotation of the row-vector matrix. Multiplying p by q* first would
    // cancel q again.
    D3DXQUATERNION t;
    D3DXQuaternionMultiply(&t, &conjugate, &p);
    D3DXQuaternionMultiply(&t, &t, &q);
    return D3DXVECTOR3(t.x, t.y, t.z) * length;
}

int DigitCount(int n) { return DigitCount64(n); }

int DigitCount64(int64_t n) { return DigitsOf(Magnitude(n)) + (n < 0 ? 1 : 0); }

int DigitAt(int64_t n, int k) {
    // Example: n = 305, k = 1 gives 30, then digit 0; k = 3 reaches 0 and answers -1. A negative n
    // answers -1 for any k above 0.
    for (int i = 0; i < k; ++i) {
        n /= 10;
        if (n <= 0) return -1;
    }
    return static_cast<int>(n % 10);
}

std::string FormatInt(int width, int n) {
    if (width <= 0) width = DigitCount(n);
    std::string digits = FormatInt64(n);
    // A width narrower than the number leaves it whole: padding only, never truncation.
    if (digits.size() < static_cast<size_t>(width)) digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
    return digits;
}

std::string FormatInt64(int64_t n) {
    // 24 characters hold the longest int64 text, 20 with the sign.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof(text), n);
    return std::string(text, result.ptr);
}

std::string FormatFloat(float x) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), static_cast<double>(x), std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return FormatA("%f", x);  // longer than any float needs
    return std::string(text, result.ptr);
}

std::wstring NarrowToWide(const char* text) { return text ? Utf8ToWide(text) : std::wstring(); }

std::wstring NarrowToWide1024(const char* text) {
    std::wstring wide = NarrowToWide(text);
    // Longer texts are cut to 1024 characters.
    wide.resize(1024, L'\0');
    return wide;
}

int IsDbcsLeadState(const wchar_t* text, size_t index) {
    if (!text) return 0;
    int state = 0;
    for (size_t i = 0; i <= index; ++i) {
        // An index at or past the terminator answers 0.
        if (text[i] == L'\0') return 0;
        state = NextDbcsState(state, text[i]);
    }
    return state;
}

size_t FindExtension(const wchar_t* path) {
    if (!path) return 0;
    size_t end = 0;
    size_t dot = std::wstring::npos;
    int state = 0;
    for (; path[end] != L'\0'; ++end) {
        const wchar_t c = path[end];
        state = NextDbcsState(state, c);
        // A '\' that is the second byte of a double-byte character is no separator.
        if ((c == L'\\' && state != 2) || c == L'/')
            dot = std::wstring::npos;
        else if (c == L'.')
            dot = end;
    }
    // Example: "a.b/c" resets dot at '/' and answers 5, the length; "x.txt" answers 2.
    return dot == std::wstring::npos ? end : dot + 1;
}

void ReplaceExtension(const wchar_t* path, std::wstring& out, const wchar_t* extension) {
    // With no extension found, the whole path is copied and extension is appended directly, with
    // no dot added.
    out.assign(path ? path : L"", FindExtension(path));
    if (extension) out += extension;
}

void SetTwoColorParam(BYTE start[4], BYTE end[4], D3DCOLOR startColor, D3DCOLOR endColor) {
    for (int i = 0; i < 4; ++i) {
        const int shift = 24 - 8 * i;
        // Shift 24 comes first, so 0x80FF0000 gives start = {0x80, 0xFF, 0x00, 0x00}.
        start[i] = static_cast<BYTE>(startColor >> shift);
        end[i] = static_cast<BYTE>(endColor >> shift);
    }
}

namespace {

// The largest file a whole-file read takes: its size must fit a DWORD.
constexpr size_t kLargestFile = 0xFFFFFFFEu;

// The name of the file without its folder and extension.
std::wstring Stem(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"/\\");
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t extension = FindExtension(path.c_str());
    // Example: "dir\\name.ext" gives start 4 and extension 9; path[8] is the dot, so the result is
    // "name".
    const size_t end = extension > start && path[extension - 1] == L'.' ? extension - 1 : path.size();
    return path.substr(start, end > start ? end - start : 0);
}

}  // namespace

AssetSource ResolveAsset(const wchar_t* path) {
    AssetSource source;
    if (!path) return source;
    source.path = path;
    const Environment* environment = g_pEnvironment;
    // Without redirection, the named file itself is treated as scrambled.
    if (!environment || !environment->IsFileRedirect()) {
        source.scrambled = true;
        return source;
    }
    std::wstring copy;
    ReplaceExtension(path, copy, environment->GetRedirectExtension());
    if (const PathFilter filter = environment->GetPathFilter()) filter(copy);
    orv::RegularFileReader reader;
    std::string why;
    // Only whether the copy opens is tested here; ReadAsset reads it again by path.
    if (reader.Open(NativePath(copy.c_str()).c_str(), kLargestFile, why)) {
        source.path = copy;
        // When the copy cannot be opened, scrambled stays false and the original is read as plain
        // data.
        source.scrambled = true;
    } else if (Stem(copy) == Stem(path) && copy != path) {
        // A name the filter turned into another file's (a bare name has no
        // copy) is no copy of this one.
        source.refusedCopy = copy;
        source.refusedWhy = why;
    }
    return source;
}

std::wstring ResolveReadPath(const wchar_t* path) { return ResolveAsset(path).path; }

int ReadFileAsIs(const wchar_t* path, FileBytes& buffer, DWORD* size, std::string* why) {
    orv::PhaseTimer timer(orv::Phase::FileRead);
    // Zeroed first, so a failed read leaves size at 0.
    if (size) *size = 0;
    std::string reason;
    if (!orv::ReadRegularFile(path ? NativePath(path).c_str() : nullptr, kLargestFile, buffer, reason)) {
        if (why) *why = reason;
        return -1;
    }
    if (size) *size = static_cast<DWORD>(buffer.size());
    return 0;
}

int ReadWholeFile(const wchar_t* path, std::vector<BYTE>& buffer, DWORD* size) {
    FileBytes bytes;
    // Only the path is resolved; nothing is descrambled here, unlike ReadAsset.
    const int result = path ? ReadFileAsIs(ResolveReadPath(path).c_str(), bytes, size) : -1;
    if (!path && size) *size = 0;
    buffer.assign(bytes.begin(), bytes.end());
    return result;
}

void TellPlainFileRead(const AssetSource& source) {
    // Nothing is reported unless ResolveAsset refused a copy.
    if (source.refusedCopy.empty()) return;
    const std::string line = source.refusedWhy + "; " + WideToUtf8(source.path) + " is read as plain data instead";
    ReportFailure(source.refusedCopy.c_str(), line);
    MessageLogManager::Instance().Log(LogLevel::Warning, L"ReadAsset",
                                      Utf8ToWide(WideToUtf8(source.refusedCopy) + ": " + line).c_str());
}

namespace {

// The file a failed read of the source is told under, and why: a scrambled
// copy that could not be opened either is named with both reasons.
void DescribeAssetFailure(const AssetSource& source, const std::string& why, std::string& file, std::string& reason) {
    if (source.refusedCopy.empty()) {
        file = WideToUtf8(source.path);
        reason = why;
        return;
    }
    file = WideToUtf8(source.refusedCopy);
    reason = source.refusedWhy + "; " + WideToUtf8(source.path) + ": " + why;
}

}  // namespace

int ReadAsset(const wchar_t* path, DWORD key, FileBytes& buffer, std::string& file, std::string& why) {
    buffer.clear();
    const AssetSource source = ResolveAsset(path);
    DWORD size = 0;
    std::string reason;
    if (!path || ReadFileAsIs(source.path.c_str(), buffer, &size, &reason) < 0) {
        // A null path has no errno of its own, so the not-found text is used.
        if (!path) reason = std::strerror(ENOENT);
        DescribeAssetFailure(source, reason, file, why);
        return -1;
    }
    file = WideToUtf8(source.path);
    if (source.scrambled)
        XorBuffer(size, key, buffer.data(), size);
    else
        TellPlainFileRead(source);
    return 0;
}

int XorBuffer(DWORD length, DWORD key, BYTE* buffer, DWORD defaultLength) {
    orv::PhaseTimer timer(orv::Phase::Descramble);
    if (length == 0) length = defaultLength;
    if (!buffer) return 0;
    const DWORD words = length / 4;
    // Byte j of every word takes byte j of the key: two words at a time as
    // one little-endian 64-bit value.
    const BYTE keyBytes[8] = {BYTE(key), BYTE(key >> 8), BYTE(key >> 16), BYTE(key >> 24),
                              BYTE(key), BYTE(key >> 8), BYTE(key >> 16), BYTE(key >> 24)};
    uint64_t pair;
    // Both sides are copied in with memcpy, so the XOR is byte for byte whatever the host's byte
    // order, and unaligned buffers are fine.
    std::memcpy(&pair, keyBytes, sizeof pair);
    DWORD w = 0;
    for (; w + 2 <= words; w += 2) {
        uint64_t value;
        std::memcpy(&value, buffer + size_t(w) * 4, sizeof value);
        value ^= pair;
        std::memcpy(buffer + size_t(w) * 4, &value, sizeof value);
    }
    for (; w < words; ++w)
        for (int j = 0; j < 4; ++j) buffer[w * 4 + j] ^= keyBytes[j];
    const DWORD tail = length % 4;
    // Example: length 6 gives one word and a tail of 2, so bytes 4 and 5 take key >> 24 and key >>
    // 16.
    for (DWORD j = 0; j < tail; ++j) buffer[words * 4 + j] ^= static_cast<BYTE>(key >> (24 - 8 * j));
    return 0;
}

void XorFileSpan(DWORD fileSize, DWORD offset, DWORD length, DWORD key, BYTE* bytes) {
    if (!bytes) return;
    // Whole words of the file take the key byte of their position; the one
    // to three bytes after the last whole word take the key's bytes from the
    // highest down.
    const DWORD words = fileSize / 4 * 4;
    auto single = [&](DWORD i) {
        const DWORD at = offset + i;
        bytes[i] ^=
            at < words ? static_cast<BYTE>(key >> (8 * (at % 4))) : static_cast<BYTE>(key >> (24 - 8 * (at - words)));
    };
    DWORD i = 0;
    // Single bytes run until the file position reaches a word boundary, so the bulk call's key
    // bytes line up with whole words.
    for (; i < length && (offset + i) % 4 != 0; ++i) single(i);
    if (offset + i < words) {
        // Example: fileSize 10, offset 2, length 7: bytes 0 and 1 take key >> 16 and key >> 24,
        // bulk = min(5, 4) = 4 covers file bytes 4 to 7, and the last byte, file byte 8, is tail
        // byte 0 and takes key >> 24.
        const DWORD bulk = std::min(length - i, words - (offset + i)) / 4 * 4;
        // bulk can be 0 here; the default length is then 0 too, so nothing changes.
        XorBuffer(bulk, key, bytes + i, bulk);
        i += bulk;
    }
    for (; i < length; ++i) single(i);
}

}  // namespace Quorvex
