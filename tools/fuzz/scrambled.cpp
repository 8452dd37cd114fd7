// Scrambled asset files ("data2/*.code"): read and descrambled with the asset
// key, then handed to the reader their content names.
#include <cstring>
#include <vector>

#include "engine/assets/devices/SoundManager.h"
#include "engine/core/Utility.h"
#include "fuzz_support.h"
#include "game/app/LoadTaskFactory.h"
#include "xfile_import.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::StartDevice(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file reader takes only a path, so the input passes through this process's scratch file.
    const std::string path = fuzz::WriteScratch("code", data, size);
    std::vector<BYTE> bytes;
    DWORD length = 0;
    // A negative result means the scratch file could not be read, and the input is dropped.
    if (Quorvex::ReadWholeFile(fuzz::Wide(path).c_str(), bytes, &length) < 0) return 0;
    // Descrambled in place with the asset key before any header is checked.
    Quorvex::XorBuffer(length, LoadTaskFactory::AssetKey, bytes.data(), length);
    // The first four descrambled bytes choose the reader: "xof " the .x pass, "RIFF" the wave
    // parser, anything else the image decoder.
    if (length >= 4 && std::memcmp(bytes.data(), "xof ", 4) == 0) {
        fuzz::ScanAndImport(bytes.data(), length);
    } else if (length >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        Quorvex::WaveData wave;
        // Only the first length bytes of the buffer are copied.
        wave.image.assign(bytes.begin(), bytes.begin() + length);
        Quorvex::ParseWave(L"fuzz.code", wave);
    } else {
        fuzz::LoadTexture(bytes.data(), length);
    }
    return 0;
}
