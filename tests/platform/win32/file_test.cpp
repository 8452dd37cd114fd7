// Whole-file reads, existence tests and text lines through wide paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host/regular_file.h"
#include "platform/win32/win32.h"
#include "support/TempFolder.h"

namespace {

// Each test starts from a fresh temporary folder holding an empty file, a five-byte file with a
// non-ASCII name, and a subfolder with an 11-byte file.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write("empty.bin", "");
        // The length 5 is passed explicitly so that the embedded NUL and the 0xFF byte after it
        // are written too. A plain literal would stop at the NUL.
        Write("日本語.txt", std::string("abc\0\xFF", 5));
        std::filesystem::create_directory(folder_ + "/sub");
        // The file is 11 bytes long, and later tests check sizes and reads against that number.
        Write("sub/data.x", "xof 0303txt");
    }

    void Write(const std::string& name, const std::string& bytes) {
        // Binary mode writes the bytes unchanged. The temporary stream is flushed and closed at
        // the end of the statement.
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }
    // Names are joined in UTF-8 and then converted, so the non-ASCII name reaches the wide-path
    // calls as wide characters.
    std::wstring Path(const std::string& name) const { return Utf8ToWide(folder_ + "/" + name); }

    // The whole-file read as the engine's reader does it: open, size, read.
    // Answers 0, or -1 when the file cannot be opened, -4 when fewer bytes
    // arrive than the size promised.
    int ReadWhole(const std::wstring& path, std::vector<unsigned char>& data) {
        // OPEN_EXISTING never creates anything, so a missing name comes back as
        // INVALID_HANDLE_VALUE and ReadWhole answers -1.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return -1;
        const DWORD size = GetFileSize(file, nullptr);
        // assign replaces whatever the vector held, so a vector that came in as {1, 2, 3} leaves
        // empty for a zero-size file.
        data.assign(size, 0);
        DWORD read = 0;
        const BOOL ok = ReadFile(file, data.data(), size, &read, nullptr);
        // Once the open has succeeded, the handle is closed before any return, and the close
        // itself is checked.
        EXPECT_TRUE(CloseHandle(file));
        if (!ok) return -3;
        // A short read, where read is less than size, is reported as -4 rather than as success.
        return read == size ? 0 : -4;
    }

    test_support::TempFolder temp_;
    // This member is declared after temp_ because members initialise in declaration order, so the
    // folder exists when its path is taken.
    const std::string folder_ = temp_.path().string();
};

TEST_F(FileTest, ReadsWholeFilesAndRefusesWhatIsNotOne) {
    std::vector<unsigned char> data{1, 2, 3};
    // data starts non-empty so that the test proves ReadWhole empties it.
    EXPECT_EQ(0, ReadWhole(Path("empty.bin"), data));
    EXPECT_TRUE(data.empty());

    EXPECT_EQ(0, ReadWhole(Path("日本語.txt"), data));
    EXPECT_EQ((std::vector<unsigned char>{'a', 'b', 'c', 0, 0xFF}), data);

    // Windows separators reach the same file.
    std::wstring backslashed = Path("sub/data.x");
    // Only the last '/' is turned into '\\', which gives a path that mixes both separators.
    backslashed.replace(backslashed.rfind(L'/'), 1, L"\\");
    EXPECT_EQ(0, ReadWhole(backslashed, data));
    EXPECT_EQ(11u, data.size());

    EXPECT_EQ(-1, ReadWhole(Path("missing.png"), data));
    // A folder cannot be opened as a file to read, so it gets -1, the same as a missing name or an
    // empty path.
    EXPECT_EQ(-1, ReadWhole(Path("sub"), data));
    EXPECT_EQ(-1, ReadWhole(L"", data));
}

TEST_F(FileTest, ReadingPastTheEndStopsAtTheEnd) {
    HANDLE file = CreateFileW(Path("sub/data.x").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // high is preset to 99 so the test sees GetFileSize really write the high half, which is 0 for
    // an 11-byte file.
    DWORD high = 99;
    EXPECT_EQ(11u, GetFileSize(file, &high));
    EXPECT_EQ(0u, high);
    char buffer[64];
    DWORD read = 0;
    // The 64-byte buffer is larger than the file, so the first read succeeds and returns all 11
    // bytes.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(11u, read);
    // At end of file, ReadFile still succeeds but reports 0 bytes read.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(0u, read);
    EXPECT_TRUE(CloseHandle(file));
    // After CloseHandle the handle is stale, so a read fails and the size comes back as
    // INVALID_FILE_SIZE.
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(INVALID_FILE_SIZE, GetFileSize(file, nullptr));
}

TEST_F(FileTest, OnlyReadingIsOffered) {
    const std::wstring path = Path("new.txt");
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Creation disposition 2 is refused as well. The exists check below confirms that no file
    // appeared.
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, 2 /* create always */,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/new.txt"));
}

// Every file the game writes is opened this way: what is not a regular file
// is refused at once and left as it was, never waited on.
TEST_F(FileTest, WritingRefusesPipesDevicesAndFolders) {
    ASSERT_EQ(0, mkfifo((folder_ + "/pipe").c_str(), 0600));
    ASSERT_EQ(0, mkfifo((folder_ + "/read pipe").c_str(), 0600));
    // A reader on the pipe: the open succeeds, and only the check refuses it.
    const int reader = ::open((folder_ + "/read pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::filesystem::create_symlink("/dev/null", folder_ + "/device");
    const struct {
        const char* name;
        int error;
    } refused[] = {
        {"pipe", kNotRegularFileError},   {"read pipe", kNotRegularFileError},
        {"device", kNotRegularFileError}, {"sub", EISDIR},
        {"no-folder/new.txt", ENOENT},
    };
    for (const auto& c : refused)
        for (const wchar_t* mode : {L"wb", L"a"}) {
            // errno is cleared first so that a value left over from an earlier call cannot satisfy
            // the check.
            errno = 0;
            EXPECT_EQ(nullptr, _wfopen(Path(c.name).c_str(), mode)) << c.name;
            EXPECT_EQ(c.error, errno) << c.name;
        }
    char byte;
    // On an empty non-blocking FIFO, read gives 0 or -1. Either result shows that no byte arrived.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written to the pipe";
    ::close(reader);
    // Read-and-update mode is refused with EINVAL, and the file keeps all 11 of its bytes.
    EXPECT_EQ(nullptr, _wfopen(Path("sub/data.x").c_str(), L"r+"));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(std::filesystem::file_size(folder_ + "/sub/data.x"), 11u);
}

TEST_F(FileTest, WritingMakesEmptiesOrAppendsAndFollowsLinks) {
    std::filesystem::create_symlink(folder_ + "/sub/data.x", folder_ + "/link");
    const struct {
        const char* name;
        const wchar_t* mode;
        std::string before;  // "": no file before
        std::string after;
    } cases[] = {
        {"new.txt", L"wb", "", "added"},
        {"old.txt", L"w", "longer text before", "added"},
        {"log.txt", L"a", "kept ", "kept added"},
        {"link", L"wb", "", "added"},
    };
    for (const auto& c : cases) {
        // The "link" case writes nothing first, because its name already points at sub/data.x.
        if (!c.before.empty()) Write(c.name, c.before);
        FILE* file = _wfopen(Path(c.name).c_str(), c.mode);
        ASSERT_NE(nullptr, file) << c.name;
        // Every case writes the same five bytes, so "after" shows whether the mode truncated the
        // file or appended to it.
        EXPECT_EQ(5u, std::fwrite("added", 1, 5, file));
        EXPECT_EQ(0, std::fclose(file));
        std::ifstream in(folder_ + "/" + c.name, std::ios::binary);
        EXPECT_EQ(c.after, std::string(std::istreambuf_iterator<char>(in), {})) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ + "/link"));
    // The link itself survives, and its target has gone from 11 bytes to 5. So "wb" truncated the
    // file through the link rather than replacing the link.
    EXPECT_EQ(std::filesystem::file_size(folder_ + "/sub/data.x"), 5u) << "written through the link";
}

TEST_F(FileTest, AttributesTellFilesFoldersAndNothing) {
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesW(Path("日本語.txt").c_str()));
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesW(Path("empty.bin").c_str()));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(Path("sub").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Path("sub/none.code").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L""));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(nullptr));
}

TEST_F(FileTest, TextLinesReadAsWideTextInTextMode) {
    // The file starts with a UTF-8 byte order mark and mixes CRLF and LF line ends. The last line
    // has no end.
    Write("Param.txt",
          "\xEF\xBB\xBF"
          "FramePerSecond_Max = 60\r\n// 日本語のコメント\nJobThreadCnt 4");
    FILE* file = _wfopen(Path("Param.txt").c_str(), L"rt");
    ASSERT_NE(nullptr, file);
    std::wstring line;
    ASSERT_TRUE(ReadLineW(file, line));
    // The byte order mark is dropped, and text mode turns \r\n into \n.
    EXPECT_EQ(L"FramePerSecond_Max = 60\n", line);
    ASSERT_TRUE(ReadLineW(file, line));
    EXPECT_EQ(L"// 日本語のコメント\n", line);
    ASSERT_TRUE(ReadLineW(file, line));
    EXPECT_EQ(L"JobThreadCnt 4", line);
    EXPECT_FALSE(ReadLineW(file, line));
    // A failed read leaves line empty instead of holding the previous line.
    EXPECT_TRUE(line.empty());
    std::fclose(file);

    file = _wfopen(Path("empty.bin").c_str(), L"r");
    ASSERT_NE(nullptr, file);
    // An empty file yields no line at all.
    EXPECT_FALSE(ReadLineW(file, line));
    std::fclose(file);

    EXPECT_EQ(nullptr, _wfopen(Path("missing.txt").c_str(), L"rt"));
}

}  // namespace
