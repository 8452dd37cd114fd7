// Settings for Mesa's software rasterizer, the one the game meets on a machine
// without a graphics card. Read once, when the GL driver starts: set them
// before SDL's video starts. Other drivers ignore them.
#pragma once
#include <cstdlib>

namespace orv {

// Trilinear filtering blends two mip levels only near the change of level and
// filters bilinearly in one elsewhere ("brilinear"): the forest's ground and
// trees, the heaviest frame, cost 5 to 8 % less (small sprites a little more),
// and the picture moves by a fraction of a level on average. A value the user
// set is left as it is.
inline void SetSoftwareRasterizerOptions() { ::setenv("GALLIVM_PERF", "brilinear", 0); }

}  // namespace orv
