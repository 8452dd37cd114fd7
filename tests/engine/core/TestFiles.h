// Scratch folders and file helpers for the core tests.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TempFolder.h"

namespace core_test {

// A fresh folder under the system's temporary directory, removed at the end.
class TempDir : public test_support::TempFolder {
public:
    std::wstring Wide(const std::string& name) const { return (path() / name).wstring(); }
};

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace core_test
