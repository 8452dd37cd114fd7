// Image files as textures.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::StartDevice(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each input is decoded straight from memory as one image file.
    fuzz::LoadTexture(data, size);
    return 0;
}
