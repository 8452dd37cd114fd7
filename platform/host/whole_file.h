// Reading a whole file that comes from outside: only a regular file (or a
// link to one) is read; a FIFO, a device or a folder is refused without
// waiting for a writer, and a file larger than the caller takes before
// anything is read. Failures are answered in words.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <new>
#include <string>

namespace orv {

// What a name holds when it is not a regular file, in words ("a FIFO, not a
// regular file").
const char* FileKindText(mode_t mode);

// One regular file, opened and then read once from its start.
class RegularFileReader {
public:
    RegularFileReader() = default;
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // Opens `path`, a regular file of at most `limit` bytes: false with why.
    bool Open(const char* path, size_t limit, std::string& why);
    // The file's size when it was opened.
    size_t Size() const { return m_size; }
    // Reads up to `size` bytes into `into`: false with why. `done` is what
    // was read, less than asked when the file was shortened meanwhile.
    bool Read(void* into, size_t size, size_t& done, std::string& why);

private:
    int m_fd = -1;
    size_t m_size = 0;
};

// The whole content of `path` (a regular file of at most `limit` bytes) in
// `bytes`, any byte container with resize and data: false with why, and
// `bytes` left empty.
template <class Bytes>
bool ReadRegularFile(const char* path, size_t limit, Bytes& bytes, std::string& why) {
    bytes.clear();
    RegularFileReader file;
    if (!file.Open(path, limit, why)) return false;
    try {
        bytes.resize(file.Size());
    } catch (const std::bad_alloc&) {
        why = "not enough memory to read it";
        return false;
    }
    size_t done = 0;
    if (!file.Read(bytes.data(), bytes.size(), done, why)) {
        // Nothing of a failed read is handed over.
        Bytes().swap(bytes);
        return false;
    }
    bytes.resize(done);
    return true;
}

}  // namespace orv
