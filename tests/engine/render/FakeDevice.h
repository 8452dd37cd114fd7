// A Direct3D 9 device that records what the render pipeline asks of it:
// buffer locks with their bytes, draws with their arguments, render states.
// No window, no GL.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/Primitive.h"
#include "engine/assets/shaders/ShaderAdapter.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/ReferCounter.h"
#include "platform/d3d9/d3d9.h"

namespace render_test {

// Declared ahead because FakeBuffer keeps a FakeDevice pointer, and FakeBuffer::GetDevice is
// defined at the end of the file, where FakeDevice is complete and can be AddRef'd.
class FakeDevice;

// A buffer keeping its bytes; every lock and unlock is journaled.
template <class Interface, class Desc, D3DRESOURCETYPE Type>
class FakeBuffer : public Interface, public Quorvex::ReferCounter {
public:
    // The buffer holds no reference to the device. Its bytes are zero-filled to the requested
    // length and are never resized.
    FakeBuffer(FakeDevice* device, UINT length) : device_(device), bytes(length) {}
    QUORVEX_IUNKNOWN_BY_REFER_COUNTER
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** out) override;
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return Type; }
    // A lock past the end fails and is not journaled. For example, with length 16, offset 8 and
    // size 8 pass (8 + 8 = 16), but offset 8 and size 12 give 20 > 16 and return E_FAIL. A passing
    // lock hands out a pointer straight into bytes, so writes land where draws later read them.
    HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        if (failLocks || offset + size > bytes.size()) return E_FAIL;
        locks.push_back({offset, size, flags});
        *data = bytes.data() + offset;
        return S_OK;
    }
    // Counts only. It does not check that a lock is open, so tests compare unlocks against
    // locks.size() themselves.
    HRESULT STDMETHODCALLTYPE Unlock() override {
        ++unlocks;
        return S_OK;
    }
    // Every field but Size is left zeroed, so a caller reading the format or usage here gets
    // zeros, not what was passed at creation.
    HRESULT STDMETHODCALLTYPE GetDesc(Desc* desc) override {
        *desc = Desc{};
        desc->Size = static_cast<UINT>(bytes.size());
        return S_OK;
    }

    // One entry per successful Lock, in call order, with the arguments as given.
    struct LockCall {
        UINT offset, size;
        DWORD flags;
    };
    FakeDevice* device_;
    std::vector<BYTE> bytes;
    std::vector<LockCall> locks;
    int unlocks = 0;
    // When set, every Lock fails before anything is journaled, so a caller's failure path can be
    // driven.
    bool failLocks = false;
};
typedef FakeBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER> FakeVertexBuffer;
typedef FakeBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER> FakeIndexBuffer;

class FakeDeclaration : public IDirect3DVertexDeclaration9, public Quorvex::ReferCounter {
public:
    QUORVEX_IUNKNOWN_BY_REFER_COUNTER
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    // Reports zero elements and writes nothing into the element array.
    HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9*, UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
};

class FakeDevice : public IDirect3DDevice9, public Quorvex::ReferCounter {
public:
    QUORVEX_IUNKNOWN_BY_REFER_COUNTER

    struct Draw {
        INT base;
        UINT minIndex, vertices, startIndex, primitives;
        DWORD sourceBlend, destinationBlend;  // at the time of the draw
        // The vertices the draw reads, as bound at the time of the draw.
        std::vector<BYTE> vertexBytes;
        std::vector<WORD> indices;
    };

    // On success only MaxTextureWidth and MaxTextureHeight are non-zero. Every other cap reads as
    // zero or unsupported.
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override {
        if (failCaps) return E_FAIL;
        *caps = D3DCAPS9{};
        caps->MaxTextureWidth = caps->MaxTextureHeight = 4096;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE BeginScene() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndScene() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**,
                                            HANDLE*) override {
        return E_NOTIMPL;
    }
    // Usage and FVF are recorded only when creation succeeds, so after a failure they still hold
    // the previous buffer's values.
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL,
                                                 IDirect3DVertexBuffer9** out, HANDLE*) override {
        if (failVertexBuffer || length == 0) return E_FAIL;
        vertexBufferUsage = usage;
        vertexBufferFvf = fvf;
        auto* buffer = new FakeVertexBuffer(this, length);
        buffer->AddRef();  // the caller's
        buffer->AddRef();  // the journal's
        vertexBuffers.push_back(buffer);
        *out = buffer;
        return S_OK;
    }
    // Same ownership as vertex buffers, one reference for the caller and one for the journal.
    // Format and usage are ignored, and no switch makes it fail except a zero length.
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9** out,
                                                HANDLE*) override {
        if (length == 0) return E_FAIL;
        auto* buffer = new FakeIndexBuffer(this, length);
        buffer->AddRef();
        buffer->AddRef();
        indexBuffers.push_back(buffer);
        *out = buffer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                                        IDirect3DSurface9**, HANDLE*) override {
        return E_NOTIMPL;
    }
    // The declaration is not journaled, so the caller's reference is its only one.
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9*,
                                                      IDirect3DVertexDeclaration9** out) override {
        auto* declaration = new FakeDeclaration();
        declaration->AddRef();
        *out = declaration;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD, IDirect3DSurface9*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD, IDirect3DSurface9**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9**) override { return E_NOTIMPL; }
    // Until this is called, GetViewport returns the 1280×720 default from viewport_.
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override {
        viewport_ = *viewport;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) override {
        *viewport = viewport_;
        return S_OK;
    }
    // states keeps every call in order, repeats included. current keeps only the last value per
    // state and is what draws read their blend factors from.
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        states.push_back({state, value});
        current[state] = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD, IDirect3DBaseTexture9*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD, IDirect3DBaseTexture9**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFVF(DWORD*) override { return E_NOTIMPL; }
    // The cast presumes a buffer made by this device. The stream number and offset are dropped, so
    // only the last call counts, and nothing is AddRef'd. The stride set here is the one
    // DrawIndexedPrimitive uses to find vertices.
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT, IDirect3DVertexBuffer9* buffer, UINT, UINT stride) override {
        stream_ = static_cast<FakeVertexBuffer*>(buffer);
        stride_ = stride;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* buffer) override {
        indices_ = static_cast<FakeIndexBuffer*>(buffer);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT base, UINT minIndex, UINT vertices,
                                                   UINT startIndex, UINT primitives) override {
        // current[] inserts a zero for a blend state that was never set, so a draw before any
        // SetRenderState records 0 for both factors.
        Draw draw{base, minIndex, vertices, startIndex, primitives, current[D3DRS_SRCBLEND], current[D3DRS_DESTBLEND],
                  {},   {}};
        // Every draw is journaled, but its data is copied only when both a stream and indices are
        // bound.
        if (keepDrawData && stream_ && indices_) {
            const WORD* all = reinterpret_cast<const WORD*>(indices_->bytes.data());
            // Indices are read as 16-bit values, primitives × 3 of them, as a triangle list,
            // whatever the primitive type or index format. minIndex and vertices play no part.
            for (UINT i = 0; i < primitives * 3; ++i) {
                const WORD index = all[startIndex + i];
                draw.indices.push_back(index);
                // For example, with base 4, index 2 and stride 24, the vertex starts at byte (4 +
                // 2) × 24 = 144 and its 24 bytes are appended. A repeated index appends its vertex
                // again.
                const BYTE* v = stream_->bytes.data() + (base + index) * stride_;
                draw.vertexBytes.insert(draw.vertexBytes.end(), v, v + stride_);
            }
        }
        draws.push_back(std::move(draw));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return S_OK; }

    // Only the journal's references are given back. A buffer the code under test still holds
    // outlives the device.
    ~FakeDevice() override {
        for (auto* b : vertexBuffers) b->Release();
        for (auto* b : indexBuffers) b->Release();
    }

    // Turn this off for draws whose indices or vertices lie outside the fake buffers, or when only
    // the count matters.
    bool keepDrawData = true;  // off: draws are counted, their data not copied
    bool failCaps = false;
    // Only vertex buffer creation has a failure switch.
    bool failVertexBuffer = false;
    DWORD vertexBufferUsage = 0;
    DWORD vertexBufferFvf = 0;
    std::vector<FakeVertexBuffer*> vertexBuffers;  // one reference each
    std::vector<FakeIndexBuffer*> indexBuffers;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states;
    // Keyed by state, holding the last value set.
    std::map<D3DRENDERSTATETYPE, DWORD> current;
    std::vector<Draw> draws;

private:
    D3DVIEWPORT9 viewport_{0, 0, 1280, 720, 0.0f, 1.0f};
    // Not owned: each is the last buffer bound, with no reference taken.
    FakeVertexBuffer* stream_ = nullptr;
    FakeIndexBuffer* indices_ = nullptr;
    // Used until SetStreamSource sets a stride.
    UINT stride_ = 24;
};

// An effect that draws every subset of what it is given and notes what the
// primitive showed it.
class FakeShader : public Quorvex::ShaderAdapter {
public:
    // Passes a null first argument to ShaderAdapter and sets the name the manager registers it
    // under.
    FakeShader(Quorvex::ShaderManager* manager, const char* name) : ShaderAdapter(nullptr, manager) { m_name = name; }
    // Loads nothing and reports success.
    int LoadShader() override { return 0; }
    // The two int arguments are ignored. The material is read from subset 0 only, and left null
    // when the primitive has no subsets. Subsets are then drawn in index order, which is what puts
    // draws into the device journal.
    int Apply(Quorvex::IPrimitive* primitive, int, int) override {
        ++applies;
        lastTextureSet = primitive->GetSubsetCount() > 0 ? primitive->GetMaterial(0) : nullptr;
        lastVertexColour = primitive->UsesVertexColour();
        for (int i = 0; i < primitive->GetSubsetCount(); ++i) primitive->DrawSubset(i);
        return 0;
    }
    int applies = 0;
    Quorvex::MaterialUnit* lastTextureSet = nullptr;
    BYTE lastVertexColour = 0;
};

// A shader manager on the fake device with fake 3D and 2D sprite effects.
inline Quorvex::ShaderManager* NewFakeShaderManager(IDirect3DDevice9* device, FakeShader** sprite3D = nullptr) {
    // The AddRef gives the caller the reference it must Release.
    auto* shaders = new Quorvex::ShaderManager();
    shaders->AddRef();
    shaders->SetDevice(device);
    // The sprite3D pointer, if given, is set only for the 3D shader. Comparing through std::string
    // compares the text, not the literal's address.
    for (const char* name : {"Spr3DDefaultShader", "Sprite2D"}) {
        auto* shader = new FakeShader(shaders, name);
        shader->AddRef();
        shaders->AddShader(shader);
        if (sprite3D && std::string(name) == "Spr3DDefaultShader") *sprite3D = shader;
        // Drops the local reference once the shader is registered.
        shader->Release();
    }
    return shaders;
}

// Defined here because the device must be a complete type to AddRef. Each call adds one reference
// that the caller must release.
template <class Interface, class Desc, D3DRESOURCETYPE Type>
HRESULT FakeBuffer<Interface, Desc, Type>::GetDevice(IDirect3DDevice9** out) {
    *out = device_;
    device_->AddRef();
    return S_OK;
}

}  // namespace render_test
