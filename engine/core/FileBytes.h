// File contents in a buffer that is not zero-filled before the file is read
// into it.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/win32/win32.h"

namespace Quorvex {

// An allocator whose resize leaves new elements default-initialised, so a
// buffer about to be filled is not cleared first.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using FileBytes = std::vector<BYTE, UninitializedAllocator<BYTE>>;

// Where the bytes of an asset file come from. With the environment's
// redirection on, its scrambled copy (the path with the redirect extension,
// through the path filter) when that copy can be opened; else the path itself,
// whose bytes are then plain. With the redirection off, the path, scrambled or
// not as the caller's key says.
struct AssetSource {
    std::wstring path;
    bool scrambled = false;  // descrambled with the asset key once read
    // The scrambled copy of this file that could not be opened, and why
    // (empty when there was none to look for or it was read).
    std::wstring refusedCopy;
    std::string refusedWhy;
};
AssetSource ResolveAsset(const wchar_t* path);
// The file an asset is read from: ResolveAsset(path).path.
std::wstring ResolveReadPath(const wchar_t* path);

// Reads exactly the path given, whatever the redirection says: 0, or -1
// with the buffer left empty and why (when asked) in words.
int ReadFileAsIs(const wchar_t* path, FileBytes& buffer, DWORD* size = nullptr, std::string* why = nullptr);

// Reads an asset file whole into plain bytes: a scrambled copy is descrambled
// with the key, the plain file read in its place never is (and that the copy
// could not be read is told once). `file` is the file read, or the one a
// failure is told under (the scrambled copy, when neither could be read), and
// `why` the reason of a failure. 0, or -1 with the buffer empty.
int ReadAsset(const wchar_t* path, DWORD key, FileBytes& buffer, std::string& file, std::string& why);
// Tells once that the source's scrambled copy could not be opened and the
// plain file was read in its place (nothing when there was no such copy).
void TellPlainFileRead(const AssetSource& source);

}  // namespace Quorvex
