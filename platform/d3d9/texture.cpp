// Textures: a GL texture with every level allocated up front (so a sampler
// with a mip filter never meets an incomplete texture), or, in system memory,
// only the bytes.
#include <algorithm>
#include <memory>
#include <new>

#include "platform/d3d9/device_impl.h"
#include "platform/d3d9/memory_use.h"

namespace orv::d3d9 {

namespace {

// Counts halvings of the larger side down to 1. For example, 256x64 halves through 256, 128, 64,
// 32, 16, 8, 4 and 2, which gives 9 levels.
UINT FullChain(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1) ++levels;
    return levels;
}

void BindForTransfer(GLuint name) {
    // The transfer unit stays active afterwards, so the stages' own units keep their bindings.
    glActiveTexture(kTransferUnit);
    glBindTexture(GL_TEXTURE_2D, name);
}

// Render-target textures are counted as targets, all others as textures, in both the constructor's
// and the destructor's accounting.
DeviceMemoryKind HeldKind(DWORD usage) {
    return (usage & D3DUSAGE_RENDERTARGET) ? DeviceMemoryKind::Targets : DeviceMemoryKind::Textures;
}

}  // namespace

TextureImpl::TextureImpl(DeviceImpl* device, DWORD usage, const FormatInfo* format, D3DPOOL pool)
    : Resource(device), usage_(usage), format_(format), pool_(pool) {}

TextureImpl::~TextureImpl() {
    // heldBytes_ is still zero if Allocate failed before counting, so a failed creation subtracts
    // nothing.
    CountDeviceMemory(HeldKind(usage_), -heldBytes_);
    if (name_) {
        Owner()->MakeCurrent();
        glDeleteTextures(1, &name_);
    }
}

HRESULT TextureImpl::Create(DeviceImpl* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                            D3DPOOL pool, TextureImpl** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const FormatInfo* info = FindFormat(format);
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    const UINT maxSize = static_cast<UINT>(device->MaxTextureSize());
    if (!info || info->depth || (usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if (renderTarget && (!info->renderTarget || pool != D3DPOOL_DEFAULT)) return D3DERR_INVALIDCALL;
    if (width == 0 || height == 0 || width > maxSize || height > maxSize) return D3DERR_INVALIDCALL;
    const UINT fullChain = FullChain(width, height);
    // Zero levels asks for the full chain; more than the full chain is rejected.
    if (levels == 0) levels = fullChain;
    if (levels > fullChain) return D3DERR_INVALIDCALL;

    device->MakeCurrent();
    auto* created = new TextureImpl(device, usage, info, pool);
    const HRESULT hr = created->Allocate(width, height, levels);
    if (FAILED(hr)) {
        // Release drops the only reference and the device's hold; with no bindings it deletes the
        // object, whose destructor frees any GL name made.
        created->Release();
        return hr;
    }
    device->FinishIfLoader();
    *texture = created;
    return D3D_OK;
}

HRESULT TextureImpl::Allocate(UINT width, UINT height, UINT levels) {
    try {
        levels_.resize(levels);
        for (UINT i = 0; i < levels; ++i) {
            // Each level halves with a floor of 1. For example, a 100x30 texture at level 5 gives
            // 100>>5 = 3 and 30>>5 = 0, so the level is 3x1.
            levels_[i].width = std::max(1u, width >> i);
            levels_[i].height = std::max(1u, height >> i);
            // A render target's contents come from drawing, so they are read
            // back when it is locked.
            levels_[i].written = (usage_ & D3DUSAGE_RENDERTARGET) != 0;
            // System-memory levels keep their bytes for their whole life and never get a GL name.
            if (pool_ == D3DPOOL_SYSTEMMEM)
                levels_[i].bytes = std::make_unique<uint8_t[]>(size_t(levels_[i].width) * levels_[i].height *
                                                               format_->bytesPerPixel);
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (pool_ == D3DPOOL_SYSTEMMEM) return D3D_OK;

    // Stale errors are drained so the check after the glTexImage2D calls sees only this
    // allocation.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &name_);
    BindForTransfer(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // MAX_LEVEL stops at the last allocated level, so a partial chain is still complete for mip
    // filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format_->swizzle);
    const GLenum storage = TextureStorageFormat(*format_, (usage_ & D3DUSAGE_RENDERTARGET) != 0);
    for (UINT i = 0; i < levels; ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(storage),
                     static_cast<GLsizei>(levels_[i].width), static_cast<GLsizei>(levels_[i].height), 0,
                     format_->pixelFormat, format_->pixelType, nullptr);
    const GLenum error = glGetError();
    if (error == GL_OUT_OF_MEMORY) return D3DERR_OUTOFVIDEOMEMORY;
    if (error != GL_NO_ERROR) {
        LogError("texture: %ux%u format %d could not be allocated (GL error 0x%x)", width, height,
                 static_cast<int>(format_->format), error);
        return D3DERR_INVALIDCALL;
    }
    // Memory is counted only after GL accepted every level, so a failed allocation leaves no count
    // to undo.
    for (const Level& level : levels_) heldBytes_ += int64_t(level.width) * level.height * format_->bytesPerPixel;
    CountDeviceMemory(HeldKind(usage_), heldBytes_);
    return D3D_OK;
}

HRESULT TextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
    *desc = {format_->format,      D3DRTYPE_SURFACE,     usage_, pool_, D3DMULTISAMPLE_NONE, 0,
             levels_[level].width, levels_[level].height};
    return D3D_OK;
}

HRESULT TextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    // The level's surface is made on first request and cached. Its AddRef goes to the texture, so
    // each returned pointer holds the texture.
    if (!l.surface) l.surface.reset(new SurfaceImpl(this, level, l.width, l.height));
    l.surface->AddRef();
    *surface = l.surface.get();
    return D3D_OK;
}

HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!lockedRect || level >= levels_.size()) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    // A level takes only one lock at a time; a second lock before UnlockRect fails.
    if (l.locked) return D3DERR_INVALIDCALL;
    const RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(l.width), static_cast<LONG>(l.height)};
    // Empty or inverted rects and rects outside the level are rejected; a null rect means the
    // whole level.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > static_cast<LONG>(l.width) ||
        r.bottom > static_cast<LONG>(l.height))
        return D3DERR_INVALIDCALL;
    // The buffer always holds the whole level with tight rows. For example, a 64-wide level at 4
    // bytes gives pitch 256, and a rect at left 8, top 2 starts 2*256 + 8*4 = 544 bytes in.
    const size_t pitch = size_t(l.width) * format_->bytesPerPixel;
    if (pool_ != D3DPOOL_SYSTEMMEM) {
        // A discarding lock skips the read-back even for written levels, since the caller
        // overwrites them.
        const bool readBack = l.written && !(flags & D3DLOCK_DISCARD);
        try {
            // Bytes that the read-back or a discarding caller overwrites
            // whole are not cleared first; a level never written starts
            // transparent black.
            if (readBack || (flags & D3DLOCK_DISCARD))
                l.bytes = std::make_unique_for_overwrite<uint8_t[]>(pitch * l.height);
            else
                l.bytes = std::make_unique<uint8_t[]>(pitch * l.height);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // glGetTexImage fills the whole level, not just the rect, so the tight pitch above matches
        // its rows.
        if (readBack) {
            Owner()->MakeCurrent();
            BindForTransfer(name_);
            glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), format_->pixelFormat, format_->pixelType,
                          l.bytes.get());
        }
    }
    l.locked = true;
    l.rect = r;
    l.flags = flags;
    lockedRect->Pitch = static_cast<INT>(pitch);
    lockedRect->pBits = l.bytes.get() + size_t(r.top) * pitch + size_t(r.left) * format_->bytesPerPixel;
    return D3D_OK;
}

HRESULT TextureImpl::UnlockRect(UINT level) {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    l.locked = false;
    // System-memory bytes stay as the level's only copy, so there is nothing to upload or free.
    if (pool_ == D3DPOOL_SYSTEMMEM) return D3D_OK;
    HRESULT hr = D3D_OK;
    if (!(l.flags & D3DLOCK_READONLY)) {
        // The rect's first texel within the tight level buffer; Upload reads rows one level width
        // apart from there.
        const size_t offset = (size_t(l.rect.top) * l.width + size_t(l.rect.left)) * format_->bytesPerPixel;
        hr = Upload(level, l.rect, l.bytes.get() + offset, l.width);
    }
    // The bytes exist only between lock and unlock for GL-backed levels, and the upload result is
    // still returned after they are freed.
    l.bytes.reset();
    return hr;
}

HRESULT TextureImpl::WriteLevel(UINT level, const uint8_t* bytes, size_t pitch) {
    if (level >= levels_.size() || !bytes || levels_[level].locked) return D3DERR_INVALIDCALL;
    if (pool_ == D3DPOOL_SYSTEMMEM) return E_NOTIMPL;
    const Level& l = levels_[level];
    // GL takes the row length in texels, so the pitch must be a whole number of texels. For
    // example, pitch 272 at 4 bytes gives 68 texels, and it must be at least the level's width.
    if (pitch % format_->bytesPerPixel || pitch < size_t(l.width) * format_->bytesPerPixel) return D3DERR_INVALIDCALL;
    return Upload(level, RECT{0, 0, static_cast<LONG>(l.width), static_cast<LONG>(l.height)}, bytes,
                  pitch / format_->bytesPerPixel);
}

HRESULT TextureImpl::Upload(UINT level, const RECT& rect, const uint8_t* bytes, size_t rowTexels) {
    Level& l = levels_[level];
    DeviceImpl* device = Owner();
    device->MakeCurrent();
    // If BeforeWriting fails, the upload is abandoned and the level's written flag stays
    // unchanged.
    if (!device->BeforeWriting(l.surface.get())) return D3DERR_OUTOFVIDEOMEMORY;
    BindForTransfer(name_);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowTexels));
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, format_->pixelFormat, format_->pixelType, bytes);
    // The row length is reset so later uploads elsewhere read tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Once set, a later non-discarding lock reads the level back from GL instead of starting from
    // zeroes.
    l.written = true;
    device->FinishIfLoader();
    return D3D_OK;
}

}  // namespace orv::d3d9
