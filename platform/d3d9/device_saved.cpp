// Taking the device's drawing state and putting it back (SavedDeviceState).
#include "platform/d3d9/device_impl.h"

namespace orv::d3d9 {

namespace {

// The sampler states saved for each stage. Stage s, state i is packed at s * 7 + i in
// Held::samplerStates.
constexpr D3DSAMPLERSTATETYPE kSamplerStates[] = {D3DSAMP_ADDRESSU,    D3DSAMP_ADDRESSV,  D3DSAMP_ADDRESSW,
                                                  D3DSAMP_BORDERCOLOR, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER,
                                                  D3DSAMP_MIPFILTER};
// Ties the size of Held's array to this list: adding a state here without growing the array fails
// to compile.
static_assert(std::size(kSamplerStates) * kStages ==
              std::tuple_size_v<decltype(SavedDeviceState::Held::samplerStates)>);

// Takes a reference, so a saved object stays alive whatever is bound between Save and Restore;
// null passes through. The destructor of SavedDeviceState drops these references.
template <class T>
T* Held(T* object) {
    if (object) object->AddRef();
    return object;
}

}  // namespace

void DeviceImpl::Save(SavedDeviceState::Held& held) {
    held.renderStates = renderStates_;
    for (UINT stage = 0; stage < kStages; ++stage) {
        for (size_t i = 0; i < std::size(kSamplerStates); ++i)
            GetSamplerState(stage, kSamplerStates[i], &held.samplerStates[stage * std::size(kSamplerStates) + i]);
        held.textures[stage] = Held<IDirect3DBaseTexture9>(textures_[stage]);
    }
    for (UINT stream = 0; stream < kStreams; ++stream)
        held.streams[stream] = {Held<IDirect3DVertexBuffer9>(streams_[stream].buffer), streams_[stream].offset,
                                streams_[stream].stride};
    held.indices = Held<IDirect3DIndexBuffer9>(indices_);
    held.declaration = Held<IDirect3DVertexDeclaration9>(declaration_);
    held.fvf = fvf_;
    held.target = Held<IDirect3DSurface9>(renderTarget_);
    held.depth = Held<IDirect3DSurface9>(depthStencil_);
    held.viewport = viewport_;
    // Only the user program, its key and its variants are kept; the device's own program is chosen
    // again from the render states at the next draw.
    held.program = userProgram_;
    held.key = userKey_;
    held.variants = userVariants_;
}

void DeviceImpl::Restore(const SavedDeviceState::Held& held) {
    MakeCurrent();
    // Targets first: setting one resets the viewport, and the colour mask
    // follows the target's format.
    if (held.target) SetRenderTarget(0, held.target);
    // A null held depth surface unbinds depth, while a null target is skipped because it is not
    // set at all.
    SetDepthStencilSurface(held.depth);
    // The viewport is written after the targets, because setting a target resets it.
    viewport_ = held.viewport;
    ApplyViewport();
    renderStates_ = held.renderStates;
    // All render states are applied again, not just those that changed; states that
    // ApplyRenderState does not handle cost nothing.
    for (DWORD state = 0; state < kRenderStates; ++state) ApplyRenderState(state);
    for (UINT stage = 0; stage < kStages; ++stage) {
        for (size_t i = 0; i < std::size(kSamplerStates); ++i)
            SetSamplerState(stage, kSamplerStates[i], held.samplerStates[stage * std::size(kSamplerStates) + i]);
        SetTexture(stage, held.textures[stage]);
    }
    for (UINT stream = 0; stream < kStreams; ++stream) {
        const auto& s = held.streams[stream];
        SetStreamSource(stream, s.buffer, s.offset, s.stride);
    }
    SetIndices(held.indices);
    // A held declaration, or no FVF at all, goes through SetVertexDeclaration, where null clears
    // the declaration. SetFVF ignores 0, so it could not clear it.
    if (held.declaration || !held.fvf)
        SetVertexDeclaration(held.declaration);
    else
        SetFVF(held.fvf);
    UseProgram(held.program, held.key, held.variants);
}

SavedDeviceState::SavedDeviceState(IDirect3DDevice9* device) : device_(device), held_(std::make_unique<Held>()) {
    // Only this implementation's devices are saved; for any other device, device_ is null and the
    // destructor does nothing.
    if (auto* impl = dynamic_cast<DeviceImpl*>(device_)) {
        device_->AddRef();
        impl->Save(*held_);
    } else {
        device_ = nullptr;
    }
}

SavedDeviceState::~SavedDeviceState() {
    if (!device_) return;
    // Restore runs before the saved references are released, so every restored object is bound
    // again while this state still holds it.
    static_cast<DeviceImpl*>(device_)->Restore(*held_);
    for (IDirect3DBaseTexture9* texture : held_->textures) SAFE_RELEASE(texture);
    for (auto& stream : held_->streams) SAFE_RELEASE(stream.buffer);
    SAFE_RELEASE(held_->indices);
    SAFE_RELEASE(held_->declaration);
    SAFE_RELEASE(held_->target);
    SAFE_RELEASE(held_->depth);
    // The device reference taken in the constructor is released last, after every object that
    // belongs to it.
    device_->Release();
}

}  // namespace orv::d3d9
