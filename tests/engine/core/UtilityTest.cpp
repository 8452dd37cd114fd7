/*
 * Tests the free helpers of Utility: quaternion, angle and direction maths checked against D3DX,
 * random numbers, the XOR scrambler, digit counting and number formatting, extension handling that
 * respects Shift-JIS double-byte characters, text conversion, and file reading. File reading
 * depends on the global g_pEnvironment, whose redirect flag, path filter and redirect extension
 * decide whether a path is read as given or from a copy with another folder and extension. The
 * file tests therefore install their own Environment and restore the previous pointer before
 * releasing theirs. The asset tests also change the working directory, because the filters rewrite
 * relative paths.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "engine/core/Environment.h"
#include "engine/core/FileBytes.h"
#include "engine/core/Utility.h"

using namespace Quorvex;

namespace {

// Normalising first lets callers pass non-unit axes such as (1,2,3).
D3DXQUATERNION AxisAngle(D3DXVECTOR3 axis, float angle) {
    D3DXQUATERNION q;
    D3DXVec3Normalize(&axis, &axis);
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

// The reference is D3DXVec3TransformNormal with the rotation matrix of the same quaternion, within
// 1e-4 per component.
TEST(Utility, RotateByQuaternionMatchesTheRotationMatrix) {
    const D3DXQUATERNION rotations[] = {
        AxisAngle(D3DXVECTOR3(0, 1, 0), 1.5707964f), AxisAngle(D3DXVECTOR3(1, 0, 0), 0.3f),
        AxisAngle(D3DXVECTOR3(0, 0, 1), -2.0f),      AxisAngle(D3DXVECTOR3(1, 2, 3), 2.5f),
        YawPitchRollQuaternion(0.7f, -0.4f, 1.1f),
    };
    const D3DXVECTOR3 vectors[] = {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(-3, 4, 12)};
    for (const D3DXQUATERNION& q : rotations) {
        D3DXMATRIX m;
        D3DXMatrixRotationQuaternion(&m, &q);
        for (const D3DXVECTOR3& v : vectors) {
            D3DXVECTOR3 expected;
            D3DXVec3TransformNormal(&expected, &v, &m);
            const D3DXVECTOR3 got = RotateByQuaternion(v, q);
            EXPECT_NEAR(got.x, expected.x, 1e-4f);
            EXPECT_NEAR(got.y, expected.y, 1e-4f);
            EXPECT_NEAR(got.z, expected.z, 1e-4f);
        }
    }
    // A zero vector must stay exactly zero, not merely near it.
    const D3DXVECTOR3 zero = RotateByQuaternion(D3DXVECTOR3(0, 0, 0), rotations[3]);
    EXPECT_EQ(zero, D3DXVECTOR3(0, 0, 0));
}

TEST(Utility, RandomFractionStaysBelowOne) {
    // kTop is 2^30 − 1 = 1073741823. As a float, kTop / 2^30 = 1 − 2^-30 rounds to exactly 1.0
    // with a 24-bit mantissa, so values near the top show that RandomFraction still stays below 1.
    constexpr int kTop = (1 << 30) - 1;
    for (int value : {kTop, kTop - 1, kTop - 31, kTop - 32, kTop - 64, 1 << 29, 1, 0}) {
        const float f = RandomFraction(value);
        EXPECT_GE(f, 0.0f) << value;
        EXPECT_LT(f, 1.0f) << value;
    }
    EXPECT_EQ(RandomFraction(0), 0.0f);
    // 2^29 maps to exactly one half, so the scale is 2^30.
    EXPECT_EQ(RandomFraction(1 << 29), 0.5f);

    // A fixed seed makes the 200000 draws the same on every run.
    CrtSrand(0);
    int highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int r = RandomInt();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 1 << 30);
        highest = std::max(highest, r);
        const float f = RandomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The highest draw passing 2^29 shows that RandomInt reaches the upper half of [0, 2^30).
    EXPECT_GT(highest, 1 << 29) << "both halves are drawn";
}

TEST(Utility, XorBufferTailsAndInvolution) {
    constexpr DWORD kKey = 0xA1B2C3D4u;
    // Whole 4-byte words take the key's bytes lowest first. A tail of 1 to 3 bytes takes them
    // highest first: for length 6, bytes 0–3 become D4 C3 B2 A1 and bytes 4–5 become A1 B2, and
    // the rest stay 0.
    const BYTE lowToHigh[4] = {0xD4, 0xC3, 0xB2, 0xA1};
    const BYTE tail[3] = {0xA1, 0xB2, 0xC3};  // highest byte first
    for (DWORD length = 0; length <= 23; ++length) {
        std::vector<BYTE> data(24, 0);
        XorBuffer(length, kKey, data.data(), 0);
        for (DWORD i = 0; i < 24; ++i) {
            BYTE expected = 0;
            // length / 4 * 4 is the end of the last whole word: 6 gives 4.
            if (i < length / 4 * 4)
                expected = lowToHigh[i % 4];
            else if (i < length)
                expected = tail[i - length / 4 * 4];
            EXPECT_EQ(data[i], expected) << "length " << length << " byte " << i;
        }
    }
    std::vector<BYTE> a(6, 0), b(6, 0);
    XorBuffer(6, kKey, a.data(), 0);
    // A length of 0 uses the fourth argument instead, so (0, …, 6) must match (6, …, 0).
    XorBuffer(0, kKey, b.data(), 6);
    EXPECT_EQ(a, b) << "length 0 means the default length";

    std::vector<BYTE> data;
    for (int i = 0; i < 23; ++i) data.push_back(static_cast<BYTE>(i * 37 + 5));
    const std::vector<BYTE> original = data;
    XorBuffer(23, kKey, data.data(), 0);
    EXPECT_NE(data, original);
    // XOR with the same key twice restores the data.
    XorBuffer(23, kKey, data.data(), 0);
    EXPECT_EQ(data, original);
}

TEST(Utility, DigitsAndNumberTexts) {
    struct Count {
        int64_t n;
        int digits;
    };
    // The minus sign counts as a digit: -7 gives 2, INT_MIN gives 11.
    for (const Count c : {Count{0, 1}, Count{9, 1}, Count{10, 2}, Count{999, 3}, Count{1000, 4}, Count{-7, 2},
                          Count{-10, 3}, Count{INT_MAX, 10}, Count{INT_MIN, 11}}) {
        EXPECT_EQ(DigitCount(static_cast<int>(c.n)), c.digits) << c.n;
    }
    for (const Count c : {Count{999999999999999LL, 15}, Count{1000000000000000LL, 16}, Count{9999999999999999LL, 16},
                          Count{INT64_MAX, 19}, Count{INT64_MIN, 20}, Count{-1, 2}}) {
        EXPECT_EQ(DigitCount64(c.n), c.digits) << c.n;
    }

    struct Digit {
        int64_t n;
        int k;
        int digit;
    };
    // DigitAt(n, k) is the k-th decimal digit counted from the right, starting at 0. It returns -1
    // past the top digit, and also for -5 at position 1.
    for (const Digit d : {Digit{1234, 0, 4}, Digit{1234, 3, 1}, Digit{1234, 4, -1}, Digit{0, 0, 0}, Digit{0, 1, -1},
                          Digit{9000000000000000000LL, 18, 9}, Digit{-5, 1, -1}}) {
        EXPECT_EQ(DigitAt(d.n, d.k), d.digit) << d.n << " k " << d.k;
    }

    // The first argument is a minimum width padded with spaces on the left; a width of 0, or one
    // narrower than the number, gives the digits alone.
    EXPECT_EQ(FormatInt(8, 42), "      42");
    EXPECT_EQ(FormatInt(0, -7), "-7");
    EXPECT_EQ(FormatInt(2, 12345), "12345");
    EXPECT_EQ(FormatInt64(-9000000000LL), "-9000000000");
    // Floats are written with six decimals.
    EXPECT_EQ(FormatFloat(1.5f), "1.500000");
    EXPECT_EQ(FormatFloat(-0.25f), "-0.250000");
}

TEST(Utility, AnglesAndDirections) {
    // WrapAngle maps into [0, 2π): -0.5 becomes 2π − 0.5 = 5.7831855, and 7 becomes 7 − 2π.
    EXPECT_NEAR(WrapAngle(-0.5f), 5.7831855f, 1e-5f);
    EXPECT_NEAR(WrapAngle(7.0f), 7.0f - 6.2831855f, 1e-5f);
    // In float arithmetic -1e-9 + 2π rounds to 2π itself, which lies outside the range, so this
    // case needs extra handling.
    const float tiny = WrapAngle(-1e-9f);
    EXPECT_GE(tiny, 0.0f);
    EXPECT_LT(tiny, 6.2831855f);

    // Straight up gives pitch −π/2 in x; +x gives yaw π/2 in y and no roll.
    const D3DXVECTOR3 up = DirectionToAngles(D3DXVECTOR3(0, 1, 0));
    EXPECT_NEAR(up.x, -1.5707964f, 1e-6f);
    const D3DXVECTOR3 right = DirectionToAngles(D3DXVECTOR3(1, 0, 0));
    EXPECT_NEAR(right.y, 1.5707964f, 1e-6f);
    EXPECT_EQ(right.z, 0.0f);

    // The quaternion of a direction turns +z onto that direction.
    const D3DXVECTOR3 direction(1, -1, 2);
    const D3DXVECTOR3 turned = RotateByQuaternion(D3DXVECTOR3(0, 0, 1), YawPitchRollQuaternion(direction));
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &direction);
    EXPECT_NEAR(turned.x, unit.x, 1e-5f);
    EXPECT_NEAR(turned.y, unit.y, 1e-5f);
    EXPECT_NEAR(turned.z, unit.z, 1e-5f);

    D3DXVECTOR3 v(1, 0, 0);
    RotateY(v, 1.5707964f);  // row-vector convention: +x turns to -z
    EXPECT_NEAR(v.z, -1.0f, 1e-6f);
    // Length of (3,4,12): √(9 + 16 + 144) = 13.
    EXPECT_FLOAT_EQ(VectorLength(D3DXVECTOR3(3, 4, 12)), 13.0f);
}

TEST(Utility, ExtensionsRespectFolderSeparatorsAndDoubleByteCharacters) {
    struct Case {
        std::wstring path;
        std::wstring replaced;  // with "code"
    };
    // A '.' counts only after the last '\' or '/'. The new extension replaces the text after that
    // dot, or is appended without a dot when there is none: "./data/mesh" becomes
    // "./data/meshcode" because its only dot comes before a '/'.
    const Case cases[] = {
        {L"./data/texture/sky.png", L"./data/texture/sky.code"},
        {L"data.v2\\mesh", L"data.v2\\meshcode"},
        {L"./data/mesh", L"./data/meshcode"},
        {L"a.b.c", L"a.b.code"},
        {L"noext", L"noextcode"},
        // 0x95 0x5C is one Shift-JIS character: its '\' is no separator.
        {std::wstring(L"dir.x\x95\\name"), std::wstring(L"dir.code")},
        {L"", L"code"},
    };
    for (const Case& c : cases) {
        std::wstring out;
        ReplaceExtension(c.path.c_str(), out, L"code");
        EXPECT_EQ(out, c.replaced) << testing::PrintToString(c.path);
    }
    // "dir.v\\file" has 10 characters, so the missing extension is reported as the string's end.
    EXPECT_EQ(FindExtension(L"dir.v\\file"), 10u) << "a '.' before the last '\\' is no extension";

    const std::wstring text = L"a\x95\\\x81\x81\x7F";
    // 1 marks a lead byte and 2 its trail byte. The second 0x81 is a trail because it follows a
    // lead, even though 0x81 could lead by itself.
    const int states[] = {0, 1, 2, 1, 2, 0};
    for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(IsDbcsLeadState(text.c_str(), i), states[i]) << i;
}

TEST(Utility, TextConversions) {
    EXPECT_EQ(NarrowToWide("\xE6\x97\xA5 x"), L"\u65E5 x");
    EXPECT_EQ(NarrowToWide(""), L"");
    EXPECT_EQ(NarrowToWide(nullptr), L"");
    // The result always has length 1024: the text followed by NUL padding, or the text cut to
    // 1024.
    const std::wstring fixed = NarrowToWide1024("trace");
    EXPECT_EQ(fixed.size(), 1024u);
    EXPECT_EQ(std::wstring(fixed.c_str()), L"trace");
    EXPECT_EQ(NarrowToWide1024(std::string(2000, 'a').c_str()).size(), 1024u);
}

// A path filter of the kind the resource table installs.
void ToData2(std::wstring& path) {
    if (path.rfind(L"./data/", 0) == 0) path.replace(0, 7, L"./data2/");
}

TEST(Utility, ReadWholeFileWithAndWithoutRedirection) {
    core_test::TempDir dir;
    dir.Write("plain.png", "PLAIN");
    dir.Write("empty.bin", "");
    dir.Write("plain.code", "SCRAMBLED");
    std::filesystem::create_directories(dir.path() / "folder.code");
    dir.Write("folder.png", "FOLDER");

    Environment* env = new Environment();
    env->AddRef();
    Environment* previous = g_pEnvironment;
    g_pEnvironment = env;

    auto read = [&](const std::string& name, int expectResult, const std::string& expectBytes) {
        // The buffer and size are pre-filled, so every read, even a failed one, must overwrite
        // both.
        std::vector<BYTE> buffer(3, 0xEE);
        DWORD size = 12345;
        EXPECT_EQ(ReadWholeFile(dir.Wide(name).c_str(), buffer, &size), expectResult) << name;
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expectBytes) << name;
        EXPECT_EQ(size, expectBytes.size()) << name;
    };
    read("plain.png", 0, "PLAIN");
    read("empty.bin", 0, "");
    read("missing.png", -1, "");

    // With redirection on, x.png is read from x.code in the same folder when that file exists.
    env->SetFileRedirect(true);
    read("plain.png", 0, "SCRAMBLED");
    read("empty.bin", 0, "") /* no empty.code: the file itself */;
    // folder.code is a directory, so the read falls back to folder.png.
    read("folder.png", 0, "FOLDER") /* a folder named like the copy is not read */;
    FileBytes asIs;
    EXPECT_EQ(ReadFileAsIs(dir.Wide("plain.png").c_str(), asIs), 0);
    EXPECT_EQ(std::string(asIs.begin(), asIs.end()), "PLAIN") << "the path as given, redirection on or not";

    // Through the path filter: ./data/x.png is read from ./data2/x.code.
    std::filesystem::current_path(dir.path());
    dir.Write("data/x.png", "DATA");
    dir.Write("data2/x.code", "DATA2");
    env->SetPathFilter(&ToData2);
    std::vector<BYTE> buffer;
    // The filter runs before the extension swap, so ./data/x.png is looked for as ./data2/x.code.
    EXPECT_EQ(ReadWholeFile(L"./data/x.png", buffer), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "DATA2");
    env->SetRedirectExtension(L"none");
    // After the redirect extension is changed to "none", the read falls back to the plain
    // ./data/x.png.
    EXPECT_EQ(ReadWholeFile(L"./data/x.png", buffer), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "DATA");
    // Moves out of the scratch folder before TempDir removes it.
    std::filesystem::current_path(std::filesystem::temp_directory_path());

    // Restores the global before releasing, so g_pEnvironment never points at a released object.
    g_pEnvironment = previous;
    env->Release();
}

// The resource table's filter: the first seven characters become "./data2/".
void ReplaceTopFolder(std::wstring& path) { path.replace(0, std::min<size_t>(7, path.size()), L"./data2/"); }

// A scrambled copy is descrambled; a plain file read in place of a copy that
// is missing or cannot be read is never; a failure names the copy and the
// plain file.
TEST(Utility, ReadAssetDescramblesOnlyAScrambledCopy) {
    core_test::TempDir dir;
    // XOR with 0x20 in every byte turns the case of letters.
    constexpr DWORD kKey = 0x20202020;
    dir.Write("data/both.png", "plain");
    // XOR with 0x20 makes "copyx" read as "COPYX", which shows that the copy was descrambled.
    dir.Write("data2/both.code", "copyx");
    dir.Write("data/plain.png", "plain");
    dir.Write("data/fifo.png", "plain");
    // A FIFO in the copy's place would hang the test if ReadAsset waited on it; the expected
    // result is the plain file instead.
    ASSERT_EQ(0, mkfifo((dir.path() / "data2/fifo.code").c_str(), 0600));
    dir.Write("data/folder.png", "plain");
    std::filesystem::create_directories(dir.path() / "data2/folder.code");

    Environment* env = new Environment();
    env->AddRef();
    Environment* previous = g_pEnvironment;
    g_pEnvironment = env;
    env->SetFileRedirect(true);
    env->SetPathFilter(&ReplaceTopFolder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    const struct {
        const wchar_t* path;
        int result;
        std::string bytes, file, why;
    } cases[] = {
        {L"./data/both.png", 0, "COPYX", "./data2/both.code", ""},
        {L"./data/plain.png", 0, "plain", "./data/plain.png", ""},
        {L"./data/fifo.png", 0, "plain", "./data/fifo.png", ""},
        {L"./data/folder.png", 0, "plain", "./data/folder.png", ""},
        {L"./data/none.png", -1, "", "./data2/none.code",
         "No such file or directory; ./data/none.png: No such file or directory"},
        // The filter makes no copy of a bare name: only the name is told.
        {L"bare.png", -1, "", "bare.png", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        // Pre-filled so that success must replace the contents and failure must leave them empty.
        FileBytes bytes(3, 0xEE);
        std::string file, why;
        EXPECT_EQ(ReadAsset(c.path, kKey, bytes, file, why), c.result);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        EXPECT_EQ(file, c.file);
        if (c.result < 0) {
            EXPECT_EQ(why, c.why);
        }
    }
    // Without the redirection the key says the path is scrambled.
    env->SetFileRedirect(false);
    FileBytes bytes;
    std::string file, why;
    // "plain" XOR 0x20 gives "PLAIN".
    EXPECT_EQ(ReadAsset(L"./data/plain.png", kKey, bytes, file, why), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PLAIN");

    std::filesystem::current_path(before);
    g_pEnvironment = previous;
    env->Release();
}

TEST(Utility, SetTwoColorParamWritesEachColourAsARGBBytes) {
    BYTE start[4] = {}, end[4] = {};
    // Each 0xAARRGGBB colour is written most significant byte first: 0x80FF4010 becomes 80 FF 40
    // 10.
    SetTwoColorParam(start, end, 0x80FF4010, 0x01020304);
    EXPECT_EQ(std::vector<BYTE>(start, start + 4), (std::vector<BYTE>{0x80, 0xFF, 0x40, 0x10}));
    EXPECT_EQ(std::vector<BYTE>(end, end + 4), (std::vector<BYTE>{0x01, 0x02, 0x03, 0x04}));
}

TEST(Utility, ReleaseObjectSetReleasesEachOnce) {
    // Release counts calls and deletes nothing, so stack objects can be passed in.
    struct Counted : IUnknown {
        int* releases;
        explicit Counted(int* r) : releases(r) {}
        HRESULT QueryInterface(REFIID, void**) override { return S_OK; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return ++*releases, 0; }
    };
    int releases = 0;
    Counted a(&releases), b(&releases);
    std::set<Counted*> set = {&a, &b};
    ReleaseObjectSet(set);
    // Each object is released exactly once, and the set is left empty afterwards.
    EXPECT_EQ(releases, 2);
    EXPECT_TRUE(set.empty());
}

}  // namespace
