// Reading existing files through wide paths.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/regular_file.h"
#include "platform/win32/services_internal.h"

namespace {

// Owns the descriptor returned by OpenRegularFile. The handle table holds it through a shared
// pointer, so the descriptor is closed only when the last holder, the table or a caller of
// FindHandleAs, lets go.
struct FileObject final : win32_internal::KernelObject {
    explicit FileObject(int descriptor) : fd(descriptor) {}
    ~FileObject() override { ::close(fd); }
    const int fd;
};

}  // namespace

// Converts to UTF-8 and turns every backslash into a slash, so L"saves\\slot1.dat" becomes
// "saves/slot1.dat"; a null path gives an empty string, which no open or stat will find.
std::string NativePath(const wchar_t* path) {
    if (!path) return std::string();
    std::string native = WideToUtf8(path);
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    return native;
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD, HANDLE) {
    // Only opening an existing file for reading is served; any other access or creation mode, a
    // null path or an empty path answers INVALID_HANDLE_VALUE without touching the disk.
    if (!path || !*path || access != GENERIC_READ || creation != OPEN_EXISTING) return INVALID_HANDLE_VALUE;
    // Windows refuses to open a folder as a file; a pipe or device is refused
    // too, so that no reader can hang on it.
    const int fd = OpenRegularFile(NativePath(path).c_str());
    if (fd < 0) return INVALID_HANDLE_VALUE;
    return win32_internal::RegisterHandle(std::make_shared<FileObject>(fd));
}

DWORD GetFileSize(HANDLE file, LPDWORD high) {
    const auto object = win32_internal::FindHandleAs<FileObject>(file);
    struct stat info;
    // The size comes from fstat on the open descriptor, so it reflects the file as it is now, not
    // as it was when opened.
    if (!object || ::fstat(object->fd, &info) != 0 || info.st_size < 0) return INVALID_FILE_SIZE;
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    // With `high`, a size of 0x100000005 answers 5 and sets *high to 1; without it, a size above
    // 32 bits fails rather than being silently cut.
    if (high)
        *high = static_cast<DWORD>(size >> 32);
    else if (size > 0xFFFFFFFFu)
        return INVALID_FILE_SIZE;
    return static_cast<DWORD>(size);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    if (read) *read = 0;
    const auto object = win32_internal::FindHandleAs<FileObject>(file);
    // Overlapped reads are refused; a null buffer is accepted only for a zero-byte read.
    if (!object || overlapped || (!buffer && toRead > 0)) return FALSE;
    auto* out = static_cast<unsigned char*>(buffer);
    DWORD done = 0;
    // Loops until `toRead` bytes arrive or end of file, retrying reads cut short by a signal. A
    // TRUE result with *read below `toRead` means end of file; on an error *read still counts the
    // bytes that arrived before it.
    while (done < toRead) {
        const ssize_t n = ::read(object->fd, out + done, toRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (read) *read = done;
            return FALSE;
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    if (!path || !*path) return INVALID_FILE_ATTRIBUTES;
    struct stat info;
    if (::stat(NativePath(path).c_str(), &info) != 0) return INVALID_FILE_ATTRIBUTES;
    // Only folders are told apart; any other existing path, whatever its kind, reports
    // FILE_ATTRIBUTE_NORMAL.
    return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    // Text and binary mode are the same here; a ", ccs=" suffix is dropped.
    std::string narrowMode;
    // Stops at the first comma and drops 't', spaces and non-ASCII characters, so L"rt, ccs=UTF-8"
    // becomes "r"; a 'b' is kept but only the first letter decides.
    for (; *mode && *mode != L','; ++mode) {
        if (*mode != L't' && *mode != L' ' && *mode < 0x80) narrowMode.push_back(static_cast<char>(*mode));
    }
    // Only reading, writing and appending are offered ("r", "w", "a").
    const char kind = narrowMode.empty() ? 'r' : narrowMode[0];
    if (narrowMode.find('+') != std::string::npos || (kind != 'r' && kind != 'w' && kind != 'a')) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string native = NativePath(path);
    const int fd =
        kind == 'r' ? OpenRegularFile(native.c_str()) : OpenRegularFileForWriting(native.c_str(), kind == 'a');
    if (fd < 0) return nullptr;
    // The stdio mode is rebuilt from the kind alone, always binary, since the descriptor was
    // already opened for that kind.
    FILE* file = ::fdopen(fd, kind == 'r' ? "rb" : kind == 'w' ? "wb" : "ab");
    if (!file) {
        // The descriptor is closed, but errno from fdopen is restored so the caller sees why it
        // failed rather than a close result.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

bool ReadLineW(FILE* file, std::wstring& line) {
    line.clear();
    if (!file) return false;
    // A byte order mark is only stripped when this line begins at position zero of the file, so a
    // BOM-like sequence later in the file is kept as text.
    const bool atStart = std::ftell(file) == 0;
    char* buffer = nullptr;
    size_t capacity = 0;
    // getline grows its own buffer, so lines of any length are read whole; the buffer is freed on
    // both the success and the failure path.
    const ssize_t n = ::getline(&buffer, &capacity, file);
    // At end of file or on a read error the answer is false and `line` is left empty.
    if (n < 0) {
        std::free(buffer);
        return false;
    }
    std::string_view bytes(buffer, static_cast<size_t>(n));
    if (atStart && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const bool crlf = bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n";
    if (crlf) bytes.remove_suffix(2);
    line = Utf8ToWide(bytes);
    // A "\r\n" ending becomes a single L'\n', so callers see the same ending for both styles; a
    // last line without a newline comes back without one.
    if (crlf) line.push_back(L'\n');
    std::free(buffer);
    return true;
}
