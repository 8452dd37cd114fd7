// The title's first frame, prepared ahead: the software rasterizer compiles its
// code for each combination of program, vertex format, blend and depth states,
// kinds of texture and target format at the first draw that uses it, which
// would make the first frame slow. One draw of each combination the title's
// first frame makes with the effects loaded at start-up, into a small target of
// its own, and the copy into the window a present makes, move that work to
// start-up's wait for the loader.
#pragma once
#include <cstddef>

#include "platform/d3d9/d3d9.h"

namespace Quorvex {
class ShaderManager;
}

// The vertices of a draw, as the title's meshes and sprites lay them out.
enum class WarmUpVertices { PosTex, PosNormalTex, PosColorTex, PosNormalTangentTex };
// What a stage holds: nothing, a power-of-two texture with its mipmaps, or a
// single-level texture of another size (a render target).
enum class WarmUpTexture { None, Mipmapped, Single };
// A stage's filtering: `filter` within a level (point or linear), `mip`
// between levels (none, the nearest or linear), as the draw reads them once
// its effect's pass has set its own.
struct WarmUpStage {
    WarmUpTexture texture = WarmUpTexture::None;
    D3DTEXTUREFILTERTYPE filter = D3DTEXF_POINT;
    D3DTEXTUREFILTERTYPE mip = D3DTEXF_NONE;
    D3DTEXTUREADDRESS address = D3DTADDRESS_WRAP;
};

struct WarmUpDraw {
    const char* shader;  // name in the shader manager
    const char* technique;
    UINT pass;
    WarmUpVertices vertices;
    bool depthTest, depthWrite;
    D3DBLEND source, destination;  // alpha blending is on
    WarmUpStage stages[2];
};

// The combinations of the title's first frame.
const WarmUpDraw* FirstFrameDraws(size_t* count);

// Draws each combination once with the shader manager's effects (a shader not
// registered is skipped) into a target of the back buffer's format; the
// device's states, bindings and targets, the effects' techniques and every
// picture are as they were afterwards; then the present's copy is made without
// a present. Answers the number of draws made.
int WarmUpFirstFrame(IDirect3DDevice9* device, Quorvex::ShaderManager* shaders, const WarmUpDraw* draws,
                     size_t count);
