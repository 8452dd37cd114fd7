// Normal maps from height images.
#include <algorithm>
#include <cmath>

#include "platform/d3dx9/texture.h"
#include "platform/d3dx9/texture_image.h"

using orv::d3dx9::Image;

namespace {

// Averages the channels selected in `channel`; luminance counts as one more channel, weighted from
// red, green and blue. With RED|LUMINANCE and the pixel (1, 0, 0), the sum is 1 + 0.2125 over a
// count of 2, giving 0.60625. With no channel bit set the count is 0 and the height is 0, though
// the caller rejects that case first.
float HeightOf(const float* p, DWORD channel) {
    float sum = 0.0f;
    int count = 0;
    if (channel & D3DX_CHANNEL_RED) sum += p[0], ++count;
    if (channel & D3DX_CHANNEL_GREEN) sum += p[1], ++count;
    if (channel & D3DX_CHANNEL_BLUE) sum += p[2], ++count;
    if (channel & D3DX_CHANNEL_ALPHA) sum += p[3], ++count;
    if (channel & D3DX_CHANNEL_LUMINANCE) sum += 0.2125f * p[0] + 0.7154f * p[1] + 0.0721f * p[2], ++count;
    return count ? sum / float(count) : 0.0f;
}

// A texel index outside 0..size-1 continued by wrapping or mirroring.
long Edge(long i, long size, bool mirror) {
    // With one texel every neighbour is the texel itself.
    if (size == 1) return 0;
    // Mirroring repeats the edge texel: for size 4, index -1 becomes 7 in the period of 8 and maps
    // to 0, and index 4 maps to 3. Wrapping instead sends -1 to 3.
    if (mirror) {
        const long period = 2 * size;
        // Adding the period after the first modulo turns the negative remainders of a negative
        // index into positive ones.
        i = ((i % period) + period) % period;
        return i < size ? i : period - 1 - i;
    }
    return ((i % size) + size) % size;
}

}  // namespace

HRESULT WINAPI D3DXComputeNormalMap(LPDIRECT3DTEXTURE9 pTexture, LPDIRECT3DTEXTURE9 pSrcTexture, const PALETTEENTRY*,
                                    DWORD Flags, DWORD Channel, FLOAT Amplitude) {
    if (!pTexture || !pSrcTexture || !std::isfinite(Amplitude)) return D3DERR_INVALIDCALL;
    if (!(Channel &
          (D3DX_CHANNEL_RED | D3DX_CHANNEL_GREEN | D3DX_CHANNEL_BLUE | D3DX_CHANNEL_ALPHA | D3DX_CHANNEL_LUMINANCE)))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    HRESULT hr = pTexture->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    Image source;
    // Only level 0 of the source is read. A source of another size is stretched linearly to the
    // destination's size, so heights line up texel for texel.
    if (!orv::d3dx9::ReadLevel(pSrcTexture, 0, source)) return D3DERR_INVALIDCALL;
    if (source.width != desc.Width || source.height != desc.Height)
        source = orv::d3dx9::Resample(source, desc.Width, desc.Height, D3DX_FILTER_LINEAR);

    const long w = static_cast<long>(desc.Width), h = static_cast<long>(desc.Height);
    std::vector<float> height(size_t(w) * h);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) height[size_t(y) * w + x] = HeightOf(source.At(UINT(x), UINT(y)), Channel);
    const bool mirrorU = (Flags & D3DX_NORMALMAP_MIRROR_U) != 0;
    const bool mirrorV = (Flags & D3DX_NORMALMAP_MIRROR_V) != 0;
    const float sign = (Flags & D3DX_NORMALMAP_INVERTSIGN) ? -1.0f : 1.0f;
    // Each column's and row's neighbours, continued past the edges once here.
    auto neighbours = [](long size, bool mirror, std::vector<size_t>& before, std::vector<size_t>& after) {
        before.resize(size_t(size));
        after.resize(size_t(size));
        for (long i = 0; i < size; ++i) {
            before[size_t(i)] = size_t(Edge(i - 1, size, mirror));
            after[size_t(i)] = size_t(Edge(i + 1, size, mirror));
        }
    };
    std::vector<size_t> left, right, up, down;
    neighbours(w, mirrorU, left, right);
    neighbours(h, mirrorV, up, down);

    Image normals;
    normals.width = desc.Width;
    normals.height = desc.Height;
    normals.rgba.resize(size_t(w) * h * 4);
    for (long y = 0; y < h; ++y) {
        const float* row = &height[size_t(y) * w];
        const float* above = &height[up[size_t(y)] * w];
        const float* below = &height[down[size_t(y)] * w];
        for (long x = 0; x < w; ++x) {
            // The slope is the central difference, half the step between the two neighbours, times
            // Amplitude. With a left height of 0.2, a right height of 0.6 and Amplitude 2, du is
            // 0.4.
            const float du = (row[right[size_t(x)]] - row[left[size_t(x)]]) * 0.5f * Amplitude;
            const float dv = (below[x] - above[x]) * 0.5f * Amplitude;
            float n[3] = {-du * sign, -dv * sign, 1.0f};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            float* out = normals.At(UINT(x), UINT(y));
            // Each normal component is mapped from -1..1 into 0..1. With du 0.4 and dv 0, the
            // normal (-0.4, 0, 1) has a length of about 1.077, so red is about 0.314, green is 0.5
            // and blue is about 0.964.
            for (int c = 0; c < 3; ++c) out[c] = n[c] / length * 0.5f + 0.5f;
            // Occlusion: how much of the sky the texel sees, from its tilt.
            out[3] = (Flags & D3DX_NORMALMAP_COMPUTE_OCCLUSION) ? n[2] / length : 1.0f;
        }
    }
    hr = orv::d3dx9::WriteLevel(pTexture, 0, normals);
    if (FAILED(hr)) return hr;
    // Only level 0 is computed; every lower level is box-filtered down from it.
    return orv::d3dx9::FilterLevels(pTexture, 0, D3DX_FILTER_BOX);
}
