/*
 * Draws one zero-area triangle for each entry of a draw table into a small off-screen target. Each
 * draw uses that entry's effect, technique and pass, together with its vertex layout and its
 * depth, blend and sampler states, so each combination has been used once on the device before the
 * frame that needs it. FirstFrameDraws hands out the built-in table for the title's first frame.
 * WarmUpFirstFrame takes any such table, creates the scratch textures, surfaces and declarations,
 * points the device at the target, draws each entry and then calls PrepareFirstPresent. It answers
 * how many entries were drawn.
 */
#include "game/app/FirstFrameWarmUp.h"

#include <iterator>

#include "engine/assets/shaders/RenderTargetSet.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "platform/d3d9/device.h"
#include "platform/d3dx9/d3dx9.h"

using namespace Quorvex;

namespace {

using V = WarmUpVertices;
using T = WarmUpTexture;

// A value-initialised stage, used for the sampler stage a draw does not read.
constexpr WarmUpStage kNone{};
// The filters each draw of the title reads with: the sea's normal map linear
// within its top level, the rest linear throughout, except the sky, which the
// 3D sprites' effect reads with the device's point filters between blended
// levels.
constexpr WarmUpStage kLinearOneLevel{T::Mipmapped, D3DTEXF_LINEAR, D3DTEXF_NONE};
constexpr WarmUpStage kLinearMips{T::Mipmapped, D3DTEXF_LINEAR, D3DTEXF_LINEAR};
constexpr WarmUpStage kPointBlendedLevels{T::Mipmapped, D3DTEXF_POINT, D3DTEXF_LINEAR};
// A single-level render-target texture, as the copies read.
constexpr WarmUpStage kLinearTarget{T::Single, D3DTEXF_LINEAR, D3DTEXF_LINEAR};

// What the title's first frame draws: the sky and the smoke (3D sprites), the
// sea, the player's model, the 2D sprites and the copies and fills of the
// root scene. The post passes' effects are loaded with the title, later.
const WarmUpDraw kFirstFrame[] = {
    {"Spr3DDefaultShader",
     "Tech0",
     0,
     V::PosNormalTex,
     true,
     false,
     D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA,
     {kPointBlendedLevels, kNone}},
    {"Spr3DDefaultShader",
     "Tech0",
     0,
     V::PosNormalTex,
     true,
     false,
     D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA,
     {kLinearMips, kNone}},
    {"Spr3DDefaultShader",
     "Tech0",
     0,
     V::PosColorTex,
     true,
     false,
     D3DBLEND_SRCALPHA,
     D3DBLEND_ONE,
     {kLinearMips, kNone}},
    {"WideWater",
     "Tech_Wide_BumpMap",
     0,
     V::PosNormalTangentTex,
     true,
     true,
     D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA,
     {kNone, kLinearOneLevel}},
    {"MeshDefaultShader",
     "Tech_Normal",
     0,
     V::PosNormalTex,
     true,
     true,
     D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA,
     {kLinearMips, kNone}},
    {"Sprite2D",
     "Tech0",
     0,
     V::PosColorTex,
     false,
     false,
     D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA,
     {kLinearMips, kNone}},
    {"CopyTexture", "Tech0", 0, V::PosTex, false, false, D3DBLEND_ONE, D3DBLEND_ZERO, {kLinearTarget, kNone}},
    {"CopyTexture", "Tech0", 0, V::PosTex, false, false, D3DBLEND_ONE, D3DBLEND_ZERO, {kNone, kNone}},
};

// Side length in pixels of the square render target and depth buffer.
constexpr UINT kTargetSize = 8;
// Twelve floats are 48 bytes per vertex; the largest layout below needs 44, so the zeroed buffer
// in Draw covers every stride.
constexpr UINT kFloatsPerVertex = 12;  // room for the largest layout

// Each layout with its elements at the offsets the meshes and sprites use.
const D3DVERTEXELEMENT9* Elements(WarmUpVertices vertices) {
    // The four layouts below have strides of 20, 32, 24 and 44 bytes.
    static const D3DVERTEXELEMENT9 posTex[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    static const D3DVERTEXELEMENT9 posNormalTex[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    static const D3DVERTEXELEMENT9 posColorTex[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    static const D3DVERTEXELEMENT9 posNormalTangentTex[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    // Scratch builds declarations[i] from layout i, and Draw indexes them by the same cast, so the
    // enum values must run 0 to 3 in step with these cases.
    switch (vertices) {
    case V::PosTex: return posTex;
    case V::PosNormalTex: return posNormalTex;
    case V::PosColorTex: return posColorTex;
    case V::PosNormalTangentTex: return posNormalTangentTex;
    }
    // Any other value falls back to position and texture coordinate.
    return posTex;
}

// The objects the draws use, released at the end.
struct Scratch {
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* targetSurface = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DTexture9* mipmapped = nullptr;
    IDirect3DTexture9* single = nullptr;
    IDirect3DVertexDeclaration9* declarations[4] = {};

    // Runs on every return path of WarmUpFirstFrame, including a failed Create, releasing whatever
    // was made.
    ~Scratch() {
        for (IDirect3DVertexDeclaration9*& declaration : declarations) SAFE_RELEASE(declaration);
        SAFE_RELEASE(single);
        SAFE_RELEASE(mipmapped);
        SAFE_RELEASE(depth);
        SAFE_RELEASE(targetSurface);
        SAFE_RELEASE(target);
    }

    bool Create(IDirect3DDevice9* device) {
        D3DSURFACE_DESC back{};
        // Both render targets take the back buffer's format.
        if (FAILED(RenderTargetSet::GetBackBufferDesc(device, &back))) return false;
        if (FAILED(device->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, back.Format,
                                         D3DPOOL_DEFAULT, &target, nullptr)) ||
            FAILED(target->GetSurfaceLevel(0, &targetSurface)))
            return false;
        // A depth buffer of the format the frame draws with, when it has one.
        IDirect3DSurface9* current = nullptr;
        // GetDepthStencilSurface hands back a reference, which is released once its description is
        // read. Without a current depth surface, depth stays null and the draws run with no depth
        // buffer.
        if (SUCCEEDED(device->GetDepthStencilSurface(&current)) && current) {
            D3DSURFACE_DESC desc{};
            const HRESULT hr = current->GetDesc(&desc);
            current->Release();
            if (FAILED(hr) ||
                FAILED(device->CreateDepthStencilSurface(kTargetSize, kTargetSize, desc.Format, D3DMULTISAMPLE_NONE,
                                                         0, TRUE, &depth, nullptr)))
                return false;
        }
        // The title's textures are power-of-two images with mipmaps, and
        // render targets of the screen's size with one level.
        if (FAILED(device->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mipmapped, nullptr)) ||
            FAILED(device->CreateTexture(3, 3, 1, D3DUSAGE_RENDERTARGET, back.Format, D3DPOOL_DEFAULT, &single,
                                         nullptr)))
            return false;
        for (size_t i = 0; i < std::size(declarations); ++i)
            if (FAILED(device->CreateVertexDeclaration(Elements(static_cast<WarmUpVertices>(i)), &declarations[i])))
                return false;
        return true;
    }

    IDirect3DTexture9* TextureFor(WarmUpTexture kind) const {
        // Any other kind binds no texture to the stage.
        return kind == T::Mipmapped ? mipmapped : kind == T::Single ? single : nullptr;
    }
};

void SetStage(IDirect3DDevice9* device, DWORD stage, const WarmUpStage& use, const Scratch& scratch) {
    // Minification and magnification share one filter, and U and V share one address mode.
    device->SetSamplerState(stage, D3DSAMP_MINFILTER, use.filter);
    device->SetSamplerState(stage, D3DSAMP_MAGFILTER, use.filter);
    device->SetSamplerState(stage, D3DSAMP_MIPFILTER, use.mip);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSU, use.address);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSV, use.address);
    device->SetTexture(stage, scratch.TextureFor(use.texture));
}

// One triangle with the pass, its states set after the pass's own.
bool Draw(IDirect3DDevice9* device, ID3DXEffect* effect, const WarmUpDraw& draw, const Scratch& scratch) {
    // The effect's current technique is saved here and restored at the end, whether or not the
    // triangle was drawn.
    D3DXHANDLE technique = effect->GetTechniqueByName(draw.technique);
    if (!technique) return false;
    D3DXHANDLE previous = effect->GetCurrentTechnique();
    if (FAILED(effect->SetTechnique(technique))) return false;
    bool drawn = false;
    UINT passes = 0;
    if (SUCCEEDED(effect->Begin(&passes, 0))) {
        // A pass index beyond the technique's pass count draws nothing, but End still runs.
        if (draw.pass < passes && SUCCEEDED(effect->BeginPass(draw.pass))) {
            // Set after BeginPass so these states override whatever the pass set.
            device->SetRenderState(D3DRS_ZENABLE, draw.depthTest ? D3DZB_TRUE : D3DZB_FALSE);
            device->SetRenderState(D3DRS_ZWRITEENABLE, draw.depthWrite);
            device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLEND, draw.source);
            device->SetRenderState(D3DRS_DESTBLEND, draw.destination);
            device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
            device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
            for (DWORD stage = 0; stage < std::size(draw.stages); ++stage)
                SetStage(device, stage, draw.stages[stage], scratch);
            device->SetVertexDeclaration(scratch.declarations[static_cast<size_t>(draw.vertices)]);
            // All-zero vertices put the triangle at a single point, so it covers no pixels; the
            // stride comes from the layout, not from this buffer.
            const float vertices[3 * kFloatsPerVertex] = {};
            const UINT stride = D3DXGetDeclVertexSize(Elements(draw.vertices), 0);
            drawn = SUCCEEDED(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, stride));
            effect->EndPass();
        }
        effect->End();
    }
    effect->SetTechnique(previous);
    return drawn;
}

}  // namespace

const WarmUpDraw* FirstFrameDraws(size_t* count) {
    // count may be null when only the table is wanted.
    if (count) *count = std::size(kFirstFrame);
    return kFirstFrame;
}

int WarmUpFirstFrame(IDirect3DDevice9* device, ShaderManager* shaders, const WarmUpDraw* draws, size_t count) {
    // Answers 0 for null inputs and for any failure in creating the scratch objects or binding the
    // target.
    if (!device || !shaders || !draws) return 0;
    // Constructed before any device state changes and lives until the function returns, on every
    // path.
    orv::d3d9::SavedDeviceState saved(device);
    Scratch scratch;
    if (!scratch.Create(device)) return 0;
    if (FAILED(device->SetRenderTarget(0, scratch.targetSurface)) ||
        FAILED(device->SetDepthStencilSurface(scratch.depth)))
        return 0;
    int drawn = 0;
    for (size_t i = 0; i < count; ++i) {
        ShaderAdapter* shader = shaders->GetShader(draws[i].shader);
        ID3DXEffect* effect = shader ? shader->GetEffect() : nullptr;
        // Entries whose shader or effect is not found are skipped and not counted.
        if (effect && Draw(device, effect, draws[i], scratch)) ++drawn;
    }
    // Reached only when setup succeeded, after every entry has been tried.
    orv::d3d9::PrepareFirstPresent(device);
    return drawn;
}
