// Surfaces: texture levels, the back buffer and depth buffers.
#include "platform/d3d9/device_impl.h"
#include "platform/d3d9/memory_use.h"

namespace orv::d3d9 {

// A level of a texture: it shares the texture's count, so it starts with no reference and takes no
// hold on the device, and its AddRef and Release forward to the texture. The texture's Level owns
// this object and deletes it with the level.
SurfaceImpl::SurfaceImpl(TextureImpl* texture, UINT level, UINT width, UINT height)
    : Resource(texture->Owner(), true),
      kind_(Kind::TextureLevel),
      texture_(texture),
      level_(level),
      width_(width),
      height_(height),
      format_(&texture->Format()) {}

// Implicit surfaces share the device's count and so take no device reference here; Standalone ones
// start with one reference that holds the device.
SurfaceImpl::SurfaceImpl(DeviceImpl* device, Kind kind, UINT width, UINT height, const FormatInfo* format)
    : Resource(device, kind == Kind::Implicit), kind_(kind), width_(width), height_(height), format_(format) {}

SurfaceImpl::~SurfaceImpl() {
    // heldBytes_ stays zero unless a Standalone surface got its storage, so for other kinds this
    // subtracts nothing.
    CountDeviceMemory(DeviceMemoryKind::Targets, -heldBytes_);
    if (renderbuffer_) {
        Owner()->MakeCurrent();
        glDeleteRenderbuffers(1, &renderbuffer_);
    }
}

HRESULT SurfaceImpl::CreateRenderbuffer(DeviceImpl* device, Kind kind, UINT width, UINT height, D3DFORMAT format,
                                        SurfaceImpl** surface, bool storageLater) {
    *surface = nullptr;
    const FormatInfo* info = FindFormat(format);
    const UINT maxSize = static_cast<UINT>(device->MaxTextureSize());
    // A zero or oversized side is rejected before any object or GL storage exists.
    if (!info || width == 0 || height == 0 || width > maxSize || height > maxSize) return D3DERR_INVALIDCALL;
    auto* created = new SurfaceImpl(device, kind, width, height, info);
    const HRESULT hr = storageLater ? D3D_OK : created->MakeStorage();
    // A Standalone surface holds a device reference, which Release gives back; with no bindings,
    // Release also deletes the object. An Implicit one took none, so it is deleted directly.
    if (FAILED(hr)) {
        if (kind == Kind::Standalone)
            created->Release();
        else
            delete created;
        return hr;
    }
    *surface = created;
    return D3D_OK;
}

HRESULT SurfaceImpl::MakeStorage() {
    Owner()->MakeCurrent();
    // Pending errors are drained so that the glGetError below reports only this allocation.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint made = 0;
    glGenRenderbuffers(1, &made);
    glBindRenderbuffer(GL_RENDERBUFFER, made);
    glRenderbufferStorage(GL_RENDERBUFFER, format_->internalFormat, static_cast<GLsizei>(width_),
                          static_cast<GLsizei>(height_));
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        LogError("surface: %ux%u format %d could not be allocated (GL error 0x%x)", width_, height_,
                 static_cast<int>(format_->format), error);
        glDeleteRenderbuffers(1, &made);
        // Only GL_OUT_OF_MEMORY becomes the video-memory error; any other GL error counts as a bad
        // request.
        return error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
    }
    renderbuffer_ = made;
    if (kind_ == Kind::Standalone) {
        // For example, 256x128 at 4 bytes per pixel counts 131072 bytes; the destructor subtracts
        // the same amount.
        heldBytes_ = int64_t(width_) * height_ * format_->bytesPerPixel;
        CountDeviceMemory(DeviceMemoryKind::Targets, heldBytes_);
    }
    return D3D_OK;
}

// Each kind adds to the count that keeps it alive: the texture's, the device's or its own.
ULONG SurfaceImpl::AddRef() {
    switch (kind_) {
    case Kind::TextureLevel: return texture_->AddRef();
    case Kind::Implicit: return owner_->AddRef();
    default: return Resource::AddRef();
    }
}

ULONG SurfaceImpl::Release() {
    switch (kind_) {
    case Kind::TextureLevel: return texture_->Release();
    case Kind::Implicit: return owner_->Release();
    default: return Resource::Release();
    }
}

// An Implicit surface lives as long as the device, so binding it keeps no hold.
void SurfaceImpl::Bind() {
    if (kind_ == Kind::TextureLevel)
        texture_->Bind();
    else if (kind_ == Kind::Standalone)
        Resource::Bind();
}

void SurfaceImpl::Unbind() {
    if (kind_ == Kind::TextureLevel)
        texture_->Unbind();
    else if (kind_ == Kind::Standalone)
        Resource::Unbind();
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    if (kind_ == Kind::TextureLevel) return texture_->GetLevelDesc(level_, desc);
    // Renderbuffers report DEFAULT pool and a usage taken from whether the format is depth.
    const DWORD usage = format_->depth ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET;
    *desc = {format_->format, D3DRTYPE_SURFACE, usage, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, width_, height_};
    return D3D_OK;
}

HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    // Renderbuffers have no processor-side bytes, so only texture levels can be locked.
    if (kind_ != Kind::TextureLevel) return D3DERR_INVALIDCALL;
    return texture_->LockRect(level_, lockedRect, rect, flags);
}

HRESULT SurfaceImpl::UnlockRect() {
    if (kind_ != Kind::TextureLevel) return D3DERR_INVALIDCALL;
    return texture_->UnlockRect(level_);
}

bool SurfaceImpl::IsRenderTarget() const {
    // A level follows its texture's usage; a renderbuffer is a colour target whenever its format
    // is not depth.
    if (kind_ == Kind::TextureLevel) return (texture_->Usage() & D3DUSAGE_RENDERTARGET) != 0;
    return !format_->depth;
}

void SurfaceImpl::Attach(GLenum framebuffer, GLenum attachment) const {
    // A texture level attaches its mip level of the texture's GL name; other kinds attach their
    // renderbuffer.
    if (kind_ == Kind::TextureLevel)
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, texture_->Name(), static_cast<GLint>(level_));
    else
        glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, renderbuffer_);
}

}  // namespace orv::d3d9
