// A fresh game folder for a test process or a run: the data folders linked, so
// nothing large is copied, and Param.txt copied, so the settings file and the
// log written there meet no other run's.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// Makes the folder from the mkdtemp pattern and fills it from `home`, a game
// folder; a data folder `home` lacks is left out. Empty when no folder could
// be made.
inline std::filesystem::path MakeGameFolder(const std::filesystem::path& home, std::string pattern) {
    if (!mkdtemp(pattern.data())) return {};
    const std::filesystem::path dir = pattern;
    std::error_code error;
    for (const char* name : {"data", "data2"}) {
        const std::filesystem::path target = std::filesystem::canonical(home / name, error);
        if (!error) std::filesystem::create_directory_symlink(target, dir / name, error);
    }
    std::filesystem::copy_file(home / "Param.txt", dir / "Param.txt", error);
    return dir;
}

}  // namespace test_support
