// The device: its contexts, targets, frame, resource creation and the
// platform extensions.
//
// Every colour and depth surface is an off-screen GL object whose first row is
// the top of the picture, as in Direct3D: orv_ToClip turns clip-space y over,
// and glClipControl gives Direct3D's 0..1 depth range. Only Present turns the
// picture over once more, into the window's bottom-up framebuffer.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "platform/d3d9/device_impl.h"
#include "platform/d3d9/gl_internal.h"
#include "platform/win32/services.h"

namespace orv::d3d9 {

// The layer's own failures: no log file holds them, so they always reach the
// terminal, as one printable line whatever bytes a file or its name held.
void LogLine(const char* source, std::string_view text) {
    // With a file being worked on, the line is headed "orvalis: " and that file's name instead of
    // the source, so every fault found in one file reads alike whichever call logged it.
    const std::string* file = FailureSubject::Current();
    const std::string head = file ? "orvalis: " + *file : std::string(source);
    // The filter runs over the joined line, so the file name and the message text are both made
    // printable.
    const std::string line = PrintableText(head + ": " + std::string(text));
    if (file) {
        // A file several resources share is told of once.
        static std::mutex lock;
        // The set is shared by every caller in the process and only grows, so the mutex guards it;
        // lines logged without a file are never held back.
        static std::set<std::string> told;
        const std::lock_guard<std::mutex> hold(lock);
        // insert answers false in second for a line already in the set, and that repeat is
        // dropped.
        if (!told.insert(line).second) return;
    }
    // Only this call writes to standard error, and it is reached for every line logged without a
    // file and for the first copy of each line logged with one.
    WriteStandardErrorLine(line);
}

// vsnprintf stops at 1023 characters plus the terminator, so a longer message is cut short rather
// than overrunning the buffer.
void LogLineV(const char* source, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    LogLine(source, text);
}

// Every error logged through here carries the source "d3d9" unless a file is being worked on.
void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogLineV("d3d9", format, args);
    va_end(args);
}

namespace {

// The GL driver is loaded behind SDL's back and unloaded when the last context
// goes. Keeping every library that is loaded once a context exists for the
// rest of the process means no driver code runs unloaded at exit, and the
// driver's own caches stay reachable instead of showing as leaks.
int PinLibrary(dl_phdr_info* info, size_t, void*) {
    // RTLD_NOLOAD only takes a handle on a library already loaded and never loads a new one, and
    // RTLD_NODELETE keeps it loaded after any later dlclose; the entry with an empty name is
    // skipped, and returning 0 keeps the walk going over every library.
    if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// The resource-creating calls: the answer is cleared first, and no resource
// is shared between processes here.
template <class Impl, class Interface, class... Args>
HRESULT CreateResource(Interface** answer, HANDLE* shared, Args... args) {
    // The answer is cleared before the shared check, so a caller that passes a shared handle still
    // sees null.
    if (!answer) return D3DERR_INVALIDCALL;
    *answer = nullptr;
    if (shared) return D3DERR_INVALIDCALL;
    // created starts null, so a Create that fails before writing it leaves the answer null too.
    Impl* created = nullptr;
    // Whatever Create left in created becomes the answer, and its result is passed on unchanged.
    const HRESULT hr = Impl::Create(args..., &created);
    *answer = created;
    return hr;
}

}  // namespace

// The reference taken here on the Direct3D object is the one the destructor releases last.
DeviceImpl::DeviceImpl(Direct3D9Impl* d3d, const D3DPRESENT_PARAMETERS& params) : d3d_(d3d), params_(params) {
    d3d_->AddRef();
}

DeviceImpl::~DeviceImpl() {
    // GL objects are only deleted when the main context exists; MakeCurrent comes first so every
    // delete below reaches that context.
    if (context_) {
        MakeCurrent();
        // Each binding is set to null through Rebind so the device drops what it held on textures,
        // buffers, the declaration and surfaces while the context that owns their GL objects is
        // still alive.
        for (auto& texture : textures_) Rebind(texture, static_cast<TextureImpl*>(nullptr));
        for (auto& stream : streams_) Rebind(stream.buffer, static_cast<VertexBufferImpl*>(nullptr));
        Rebind(indices_, static_cast<IndexBufferImpl*>(nullptr));
        Rebind(declaration_, static_cast<DeclarationImpl*>(nullptr));
        Rebind(renderTarget_, static_cast<SurfaceImpl*>(nullptr));
        Rebind(depthStencil_, static_cast<SurfaceImpl*>(nullptr));
        Rebind(copiedTarget_, static_cast<SurfaceImpl*>(nullptr));
        // The implicit back buffer and depth surface are deleted directly rather than released.
        delete backBuffer_;
        delete autoDepth_;
        for (auto& sampler : samplers_) glDeleteSamplers(1, &sampler.name);
        for (const auto& [key, program] : fixedPrograms_) glDeleteProgram(program.name);
        glDeleteBuffers(1, &upBuffer_);
        glDeleteFramebuffers(1, &drawFramebuffer_);
        glDeleteFramebuffers(1, &readFramebuffer_);
        glDeleteFramebuffers(2, copyFramebuffers_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteQueries(3, countQueries_);
    }
    // The loader context is deleted before the main context, and the windows after both contexts.
    if (SDL_GLContext loader = loaderContext_.load()) SDL_GL_DeleteContext(loader);
    if (loaderWindow_) SDL_DestroyWindow(loaderWindow_);
    if (context_) SDL_GL_DeleteContext(context_);
    // A window the device made fullscreen is put back to windowed before its own window, if it
    // made one, is destroyed.
    if (madeFullscreen_) SDL_SetWindowFullscreen(window_, 0);
    if (ownWindow_) SDL_DestroyWindow(ownWindow_);
    d3d_->Release();
}

// The interface id is not checked: any request is answered with this device and one more
// reference.
HRESULT DeviceImpl::QueryInterface(REFIID, void** object) {
    if (!object) return E_POINTER;
    *object = this;
    AddRef();
    return S_OK;
}

ULONG DeviceImpl::Release() {
    // The count after the decrement is returned, and the object deletes itself when it reaches
    // zero.
    const ULONG count = --refs_;
    if (count == 0) delete this;
    return count;
}

HRESULT DeviceImpl::Initialize(SDL_Window* window) {
    // Without a window from the caller, the device makes a hidden one of the back buffer's size
    // and owns it.
    if (!window) {
        ownWindow_ = SDL_CreateWindow(
            "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, static_cast<int>(params_.BackBufferWidth),
            static_cast<int>(params_.BackBufferHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!ownWindow_) {
            LogError("no window for the device: %s", SDL_GetError());
            return D3DERR_NOTAVAILABLE;
        }
        window = ownWindow_;
    }
    window_ = window;
    // The contexts come first, since every GL call below needs the main context current.
    HRESULT hr = CreateContexts(window);
    if (FAILED(hr)) return hr;

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    // The size is also kept in a static of Direct3D9Impl, shared by all devices.
    Direct3D9Impl::lastMaxTextureSize = maxTextureSize_;
    // Depth from 0 to 1 as in Direct3D, with no remapping in the shaders.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // y is turned over in clip space, so Direct3D's clockwise front faces
    // reach GL counter-clockwise.
    glFrontFace(GL_CCW);
    // One vertex array object is made and stays bound for the device's life, as a core-profile
    // context cannot draw without one.
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenFramebuffers(1, &drawFramebuffer_);
    glGenFramebuffers(1, &readFramebuffer_);
    glGenBuffers(1, &upBuffer_);
    // Rows of any byte width are packed and unpacked with no padding between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Inputs a layout leaves out: white diffuse, no specular, no fog.
    glVertexAttrib4f(ORV_COLOR0, 1.f, 1.f, 1.f, 1.f);
    glVertexAttrib4f(ORV_COLOR1, 0.f, 0.f, 0.f, 1.f);

    // The variant of the default states (table fog and alpha test off), built now
    // so that a device that cannot draw fails here.
    if (!ChooseVariant()) return D3DERR_NOTAVAILABLE;

    // A frame drawn elsewhere and copied whole into the back buffer never
    // needs the back buffer's storage (see StretchRect).
    hr = SurfaceImpl::CreateRenderbuffer(this, SurfaceImpl::Kind::Implicit, params_.BackBufferWidth,
                                         params_.BackBufferHeight, params_.BackBufferFormat, &backBuffer_, true);
    if (FAILED(hr)) return hr;
    // The read framebuffer and its read buffer are set once here; later reads only attach a
    // surface to it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Without an automatic depth surface, depthStencil_ stays null and draws have no depth
    // attachment.
    if (params_.EnableAutoDepthStencil) {
        hr = SurfaceImpl::CreateRenderbuffer(this, SurfaceImpl::Kind::Implicit, params_.BackBufferWidth,
                                             params_.BackBufferHeight, params_.AutoDepthStencilFormat, &autoDepth_);
        if (FAILED(hr)) return hr;
    }
    // Both targets start as the implicit surfaces; their attachment happens later in
    // PrepareTargets.
    renderTarget_ = backBuffer_;
    depthStencil_ = autoDepth_;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);

    // One sampler object per stage, bound to that stage's unit, so sampler states are kept apart
    // from the textures.
    for (UINT i = 0; i < kStages; ++i) {
        glGenSamplers(1, &samplers_[i].name);
        glBindSampler(i, samplers_[i].name);
        ApplySampler(i);
    }
    // The first viewport covers the whole back buffer with depth 0 to 1.
    viewport_ = {0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.f, 1.f};
    ApplyViewport();
    ApplyDefaultStates();

    // Only a full-screen device asks for desktop fullscreen, and madeFullscreen_ records success
    // so the destructor undoes it.
    if (!params_.Windowed && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
        madeFullscreen_ = true;
    return D3D_OK;
}

HRESULT DeviceImpl::CreateContexts(SDL_Window* window) {
    // A 3.3 core context is requested; the version check below still rejects what the driver
    // actually returns if lower.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // Sharing is turned off while the main context is made, so it shares with nothing that happens
    // to be current, and turned on again for the loader context made after it.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    context_ = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    if (!context_) {
        LogError("no OpenGL 3.3 context: %s", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    SDL_GL_MakeCurrent(window, context_);
    // The walk runs once the context exists, as only then is the driver loaded and pinned with it.
    dl_iterate_phdr(PinLibrary, nullptr);
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Clip control is core from GL 4.5; below that it needs the extension.
    const bool clipControl =
        major > 4 || (major == 4 && minor >= 5) || SDL_GL_ExtensionSupported("GL_ARB_clip_control");
    // Major and minor are folded into one number: 3.2 gives 32 and fails, 4.1 gives 41 and passes
    // if clip control is there.
    if (major * 10 + minor < 33 || !clipControl) {
        LogError("OpenGL %d.%d%s is not enough (3.3 with clip control needed)", major, minor,
                 clipControl ? "" : " without clip control");
        return D3DERR_NOTAVAILABLE;
    }
    // Immediate presentation swaps without waiting for vertical sync; every other interval waits
    // for one.
    SDL_GL_SetSwapInterval(params_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    // The loader's context shares the objects; its window only gives it
    // something to be current on, as one window cannot be current on two
    // threads at once.
    loaderWindow_ = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // A device whose loader window or context could not be made still succeeds, and its work then
    // runs on the main context.
    PrepareLoaderContext();
    return D3D_OK;
}

bool DeviceImpl::PrepareLoaderContext() {
    // Once made, the loader context is kept; later calls only answer true.
    if (loaderContext_.load()) return true;
    if (!loaderWindow_) return false;
    // The main context is made current first so the new context shares its objects.
    MakeCurrent();
    // SDL shares a new context's objects with the calling thread's current one.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext made = SDL_GL_CreateContext(loaderWindow_);
    if (!made) LogError("no loader context: %s", SDL_GetError());
    // Creating a context makes it current, so the main context is made current again on this
    // thread.
    SDL_GL_MakeCurrent(window_, context_);
    // The context is published only after the main context is current again, so no other thread
    // can take it half made.
    loaderContext_ = made;
    return made != nullptr;
}

bool DeviceImpl::DropLoaderContext() {
    SDL_GLContext loader = loaderContext_.load();
    // exchange claims the loader flag: if another thread holds the loader context, or there is
    // none, nothing is dropped.
    if (!loader || loaderInUse_.exchange(true)) return false;
    // The stored context is cleared before deleting it, and the flag stays set meanwhile, so
    // MakeLoaderContextCurrent cannot take it.
    loaderContext_ = nullptr;
    SDL_GL_DeleteContext(loader);
    // Deleting may have left no context current on this thread.
    SDL_GL_MakeCurrent(window_, context_);
    loaderInUse_ = false;
    return true;
}

// A thread on which the loader context is current keeps it, so the same calls work on the loading
// thread; any other context is replaced by the main one.
void DeviceImpl::MakeCurrent() {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    SDL_GLContext loader = loaderContext_.load();
    if (current != context_ && (!loader || current != loader)) SDL_GL_MakeCurrent(window_, context_);
}

void DeviceImpl::FinishIfLoader() {
    SDL_GLContext loader = loaderContext_.load();
    // On the loader context the work is finished before the objects it wrote are used from the
    // main context; on the main context nothing waits.
    if (loader && SDL_GL_GetCurrentContext() == loader) glFinish();
}

bool DeviceImpl::MakeLoaderContextCurrent() {
    // Only one thread holds the loader context at a time: exchange answers true while another
    // holds it.
    if (loaderInUse_.exchange(true)) return false;
    SDL_GLContext loader = loaderContext_.load();  // none once dropped
    // On failure, or once the context has been dropped, the flag is cleared again so a later call
    // can try.
    if (!loader || SDL_GL_MakeCurrent(loaderWindow_, loader) != 0) {
        if (loader) LogError("loader context not made current: %s", SDL_GetError());
        loaderInUse_ = false;
        return false;
    }
    // Pixel storage state belongs to each context, so the loader context gets the same packing as
    // the main one.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return true;
}

void DeviceImpl::ReleaseLoaderContext() {
    SDL_GLContext loader = loaderContext_.load();
    // Only the thread on which the loader context is current releases it; any other call does
    // nothing.
    if (!loader || SDL_GL_GetCurrentContext() != loader) return;
    // Uploads are finished before the loader context is let go, so the main context never draws
    // with half-written objects.
    glFinish();
    SDL_GL_MakeCurrent(loaderWindow_, nullptr);
    loaderInUse_ = false;
}

HRESULT DeviceImpl::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    // The caps come from the shared fill, with this device's largest texture size.
    Direct3D9Impl::FillCaps(*caps, maxTextureSize_);
    return D3D_OK;
}

HRESULT DeviceImpl::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Only swap chain 0, back buffer 0 and a mono buffer exist.
    if (swapChain != 0 || backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *surface = backBuffer_;
    return D3D_OK;
}

HRESULT DeviceImpl::BeginScene() {
    // Only the pairing is checked: a second BeginScene, or EndScene outside a scene, fails.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT DeviceImpl::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT DeviceImpl::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const RGNDATA* dirtyRegion) {
    // Present takes no rectangles, window override or dirty region.
    if (sourceRect || destRect || destWindowOverride || dirtyRegion) return D3DERR_INVALIDCALL;
    MakeCurrent();
    if (presentHook_) {
        // The copy keeps the callable alive if it replaces presentHook_ while running.
        const std::function<void()> hook = presentHook_;  // the hook may replace itself
        hook();
        // The hook may leave another context current, so the main context is made current again
        // before copying.
        MakeCurrent();
    }
    CopyToWindow();
    SDL_GL_SwapWindow(window_);
    // Once presented, a recorded target may be forgotten by BeforeWriting under a discarding swap.
    copiedTargetPresented_ = true;
    return D3D_OK;
}

void DeviceImpl::CopyToWindow() {
    // The whole back buffer is blitted; nothing is copied when the back buffer cannot be given
    // storage.
    if (BindBackBufferForReading())
        BlitToWindow(static_cast<GLint>(params_.BackBufferWidth), static_cast<GLint>(params_.BackBufferHeight));
}

void DeviceImpl::PrepareFirstPresent() {
    MakeCurrent();
    // Once there is a picture, from a recorded target or the back buffer's own storage, the first
    // present is just a real copy.
    if (copiedTarget_ || backBuffer_->HasStorage()) {
        CopyToWindow();
        return;
    }
    // The driver prepares its code for this copy by format, filter, scale and
    // whether each side is a power of two, and copies under about 200 pixels
    // a side take another way: a stand-in up to 256 pixels a side does.
    auto side = [](UINT length) { return GLint(std::min<UINT>(length, (length & (length - 1)) == 0 ? 256 : 255)); };
    const GLint width = side(params_.BackBufferWidth), height = side(params_.BackBufferHeight);
    const FormatInfo& format = backBuffer_->Format();
    GLuint standIn = 0;
    glGenTextures(1, &standIn);
    glActiveTexture(kTransferUnit);
    glBindTexture(GL_TEXTURE_2D, standIn);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The texture has the back buffer's format and no data; only the shape of the copy matters.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), width, height, 0, format.pixelFormat,
                 format.pixelType, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, standIn, 0);
    // BlitToWindow scales by width over the back buffer's width, so a 255-wide texture for a 1920
    // back buffer covers 255/1920 of the shown width.
    BlitToWindow(width, height);
    // The texture is detached from the read framebuffer before it is deleted.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glDeleteTextures(1, &standIn);
}

void DeviceImpl::BlitToWindow(GLint width, GLint height) {
    const auto backWidth = static_cast<GLint>(params_.BackBufferWidth);
    const auto backHeight = static_cast<GLint>(params_.BackBufferHeight);
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(window_, &windowWidth, &windowHeight);
    // The picture keeps its shape in a window of another shape: black borders.
    const RECT shown = CentredFit(backWidth, backHeight, windowWidth, windowHeight);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLint shownWidth = shown.right - shown.left, shownHeight = shown.bottom - shown.top;
    // A source of another size than the back buffer's keeps the same scale.
    const auto toWidth = static_cast<GLint>(int64_t(width) * shownWidth / backWidth);
    const auto toHeight = static_cast<GLint>(int64_t(height) * shownHeight / backHeight);
    // Black only where the picture leaves some of the window uncovered: a
    // clear of the whole window costs the software rasterizer a pass.
    if (toWidth != windowWidth || toHeight != windowHeight) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The clear opened all colour channels; ApplyColorMask puts back the render states' mask.
        ApplyColorMask();
    }
    // The destination runs from windowHeight - top down to windowHeight - top - toHeight, so the
    // top-first picture lands upright in the bottom-up window: 1140 down to 60 in the example;
    // unscaled copies use nearest filtering.
    if (toWidth > 0 && toHeight > 0)
        glBlitFramebuffer(0, 0, width, height, shown.left, windowHeight - shown.top, shown.left + toWidth,
                          windowHeight - shown.top - toHeight, GL_COLOR_BUFFER_BIT,
                          shownWidth == backWidth && shownHeight == backHeight ? GL_NEAREST : GL_LINEAR);
    // Later draws expect the device's draw framebuffer bound again.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
}

bool DeviceImpl::BeforeWriting(const SurfaceImpl* surface) {
    // Writing to the back buffer needs its storage and any recorded picture copied into it.
    if (surface == backBuffer_) return MakeBackBufferReal();
    // Surfaces other than the back buffer and the recorded target are written as they are.
    if (!copiedTarget_ || surface != copiedTarget_) return true;
    // A discarding swap leaves the back buffer undefined once presented, so
    // the picture need not outlive its source.
    if (copiedTargetPresented_ && params_.SwapEffect == D3DSWAPEFFECT_DISCARD) {
        Rebind(copiedTarget_, static_cast<SurfaceImpl*>(nullptr));
        return true;
    }
    // Otherwise the recorded picture is copied into the back buffer before its source changes.
    return MakeBackBufferReal();
}

bool DeviceImpl::MakeBackBufferReal() {
    // The back buffer's storage is made only when first needed.
    if (!backBuffer_->HasStorage()) {
        if (FAILED(backBuffer_->MakeStorage())) return false;
        targetsDirty_ = true;  // the draw framebuffer may hold it without storage
    }
    if (copiedTarget_) {
        // The recorded target always has the back buffer's size (StretchRect records nothing
        // else), so the copy is one to one.
        CopySurface(copiedTarget_, backBuffer_, GL_NEAREST);
        Rebind(copiedTarget_, static_cast<SurfaceImpl*>(nullptr));
    }
    return true;
}

bool DeviceImpl::BindBackBufferForReading() {
    // A recorded target is read where it lies; only without one does the back buffer need storage.
    if (!copiedTarget_ && !MakeBackBufferReal()) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    (copiedTarget_ ? copiedTarget_ : backBuffer_)->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    return true;
}

void DeviceImpl::BeginPixelCount() {
    MakeCurrent();
    // The queries are made on first use; the fragment count query exists only with the pipeline
    // statistics extension, so countQueries_[1] stays 0 without it.
    if (!countQueries_[0]) {
        glGenQueries(1, &countQueries_[0]);
        if (SDL_GL_ExtensionSupported("GL_ARB_pipeline_statistics_query")) glGenQueries(1, &countQueries_[1]);
        glGenQueries(1, &countQueries_[2]);
    }
    glBeginQuery(GL_SAMPLES_PASSED, countQueries_[0]);
    if (countQueries_[1]) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, countQueries_[1]);
    glBeginQuery(GL_PRIMITIVES_GENERATED, countQueries_[2]);
    // The draw count is measured as a difference from this value.
    countDrawsFrom_ = draws_;
}

PixelCount DeviceImpl::EndPixelCount() {
    MakeCurrent();
    PixelCount count;
    // Without a Begin ever made, the count comes back as default values.
    if (!countQueries_[0]) return count;
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 value = 0;
    // GL_QUERY_RESULT waits until the GPU has finished the counted work.
    glGetQueryObjectui64v(countQueries_[0], GL_QUERY_RESULT, &value);
    count.written = value;
    // Without the extension, shaded keeps its default.
    if (countQueries_[1]) {
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
        glGetQueryObjectui64v(countQueries_[1], GL_QUERY_RESULT, &value);
        count.shaded = static_cast<int64_t>(value);
    }
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glGetQueryObjectui64v(countQueries_[2], GL_QUERY_RESULT, &value);
    count.triangles = value;
    count.draws = draws_ - countDrawsFrom_;
    return count;
}

bool DeviceImpl::ReadBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height) {
    MakeCurrent();
    width = static_cast<int>(backBuffer_->Width());
    height = static_cast<int>(backBuffer_->Height());
    rgba.assign(size_t(width) * height * 4, 0);
    // Old GL errors are drained first, so the final check sees only this read.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!BindBackBufferForReading()) return false;
    // Rows come out first row first, which for these top-first surfaces is the top of the picture.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // A format with no alpha reads back opaque: every fourth byte is set to 255.
    if (backBuffer_->Format().swizzle[3] == GL_ONE)
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return glGetError() == GL_NO_ERROR;
}

// Composed from the back buffer rather than read from the window's own
// buffer, which an offscreen window may keep at the size it was created with.
bool DeviceImpl::ReadWindow(std::vector<uint8_t>& rgba, int& width, int& height) {
    // The picture is scaled to the window the same way BlitToWindow shows it, with black opaque
    // borders.
    std::vector<uint8_t> picture;
    int pictureWidth = 0, pictureHeight = 0;
    if (!ReadBackBuffer(picture, pictureWidth, pictureHeight)) return false;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (width <= 0 || height <= 0) return false;
    rgba.assign(size_t(width) * height * 4, 0);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    const RECT shown = CentredFit(pictureWidth, pictureHeight, width, height);
    const int shownWidth = shown.right - shown.left, shownHeight = shown.bottom - shown.top;
    for (int y = 0; y < shownHeight; ++y) {
        // Nearest pixel scaling: a 640x480 picture in a 1280x720 window shows 960 wide from x 160,
        // and row y reads source row y * 480 / 720.
        const int sy = static_cast<int>(int64_t(y) * pictureHeight / shownHeight);
        for (int x = 0; x < shownWidth; ++x) {
            const int sx = static_cast<int>(int64_t(x) * pictureWidth / shownWidth);
            const uint8_t* from = &picture[(size_t(sy) * pictureWidth + sx) * 4];
            std::copy(from, from + 4, &rgba[(size_t(shown.top + y) * width + shown.left + x) * 4]);
        }
    }
    return true;
}

HRESULT DeviceImpl::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    // A rectangle count needs rectangles; depth or stencil clears need a depth surface, and
    // stencil clears a format with stencil.
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !depthStencil_->Format().stencil) return D3DERR_INVALIDCALL;
    MakeCurrent();
    if (!PrepareTargets()) return D3DERR_INVALIDCALL;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        // A target without alpha keeps alpha 1, so blending with the
        // destination's alpha sees 1 as Direct3D does.
        const bool alpha = renderTarget_->Format().swizzle[3] != GL_ONE;
        // Masks are opened so the clear writes every channel whatever the render states set.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(((color >> 16) & 0xFF) / 255.f, ((color >> 8) & 0xFF) / 255.f, (color & 0xFF) / 255.f,
                     alpha ? (color >> 24) / 255.f : 1.f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glDepthMask(GL_TRUE);
        // Depth is clamped to 0..1 and stencil to its low 8 bits.
        glClearDepth(z < 0.f ? 0.f : z > 1.f ? 1.f : z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask) {
        const LONG left = static_cast<LONG>(viewport_.X), top = static_cast<LONG>(viewport_.Y);
        const LONG right = left + static_cast<LONG>(viewport_.Width),
                   bottom = top + static_cast<LONG>(viewport_.Height);
        // Each rectangle is cut to the viewport and cleared through the scissor; an empty cut is
        // skipped. The rectangles need no flipping, as row 0 is the top of every surface.
        auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
            x1 = std::max(x1, left), y1 = std::max(y1, top), x2 = std::min(x2, right), y2 = std::min(y2, bottom);
            if (x1 >= x2 || y1 >= y2) return;
            glScissor(x1, y1, x2 - x1, y2 - y1);
            glClear(mask);
        };
        glEnable(GL_SCISSOR_TEST);
        // Without rectangles, the whole viewport is cleared.
        if (count == 0) clearRect(left, top, right, bottom);
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
        glDisable(GL_SCISSOR_TEST);
    }
    // The colour and depth masks go back to what the render states ask.
    ApplyColorMask();
    glDepthMask(renderStates_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    return D3D_OK;
}

HRESULT DeviceImpl::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    auto* from = dynamic_cast<SurfaceImpl*>(source);
    auto* to = dynamic_cast<SurfaceImpl*>(dest);
    // Only whole surfaces are copied: no rectangles, and a surface never onto itself.
    if (!from || !to || from == to || sourceRect || destRect) return D3DERR_INVALIDCALL;
    if (!from->IsRenderTarget() || !to->IsRenderTarget() || from->Format().format != to->Format().format)
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    // A target of the back buffer's size copied into it is only recorded:
    // Present shows it from where it lies.
    if (to == backBuffer_ && from->Width() == to->Width() && from->Height() == to->Height()) {
        Rebind(copiedTarget_, from);
        copiedTargetPresented_ = false;
        return D3D_OK;
    }
    // Copying from the back buffer needs its picture, recorded or drawn, in its own storage first.
    if (from == backBuffer_ && !MakeBackBufferReal()) return D3DERR_OUTOFVIDEOMEMORY;
    if (!BeforeWriting(to)) return D3DERR_OUTOFVIDEOMEMORY;
    // None and point filtering copy nearest; every other filter copies linearly.
    const bool linear = filter != D3DTEXF_NONE && filter != D3DTEXF_POINT;
    CopySurface(from, to, linear ? GL_LINEAR : GL_NEAREST);
    return D3D_OK;
}

void DeviceImpl::CopySurface(SurfaceImpl* from, SurfaceImpl* to, GLenum filter) {
    // Two framebuffers of their own are made on first use, so the device's read and draw
    // framebuffers keep their attachments.
    if (!copyFramebuffers_[0]) glGenFramebuffers(2, copyFramebuffers_);
    // Both surfaces lie top row first, so the copy keeps the rows in order and
    // the driver can copy the memory instead of drawing.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFramebuffers_[0]);
    from->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffers_[1]);
    to->Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Whole source onto whole destination, scaled when sizes differ.
    glBlitFramebuffer(0, 0, GLint(from->Width()), GLint(from->Height()), 0, 0, GLint(to->Width()),
                      GLint(to->Height()), GL_COLOR_BUFFER_BIT, filter);
    ApplyColorMask();
    // The device's own framebuffers are bound again for later reads and draws.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
}

HRESULT DeviceImpl::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE* shared) {
    return CreateResource<TextureImpl>(texture, shared, this, width, height, levels, usage, format, pool);
}

HRESULT DeviceImpl::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
    return CreateResource<VertexBufferImpl>(buffer, shared, this, length, usage, fvf, pool);
}

HRESULT DeviceImpl::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
    return CreateResource<IndexBufferImpl>(buffer, shared, this, length, usage, format, pool);
}

HRESULT DeviceImpl::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD, BOOL,
                                              IDirect3DSurface9** surface, HANDLE* shared) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const FormatInfo* info = FindFormat(format);
    // Only depth formats without multisampling are made; the discard and lockable arguments are
    // not used.
    if (shared || !info || !info->depth || multiSample != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    SurfaceImpl* created = nullptr;
    const HRESULT hr =
        SurfaceImpl::CreateRenderbuffer(this, SurfaceImpl::Kind::Standalone, width, height, format, &created);
    *surface = created;
    return hr;
}

HRESULT DeviceImpl::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    DeclarationImpl* created = nullptr;
    // The answer is set to whatever Create leaves, even on failure.
    const HRESULT hr = DeclarationImpl::Create(this, elements, &created);
    *declaration = created;
    return hr;
}

HRESULT DeviceImpl::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    SurfaceImpl* target = Own<SurfaceImpl>(this, surface);
    // Only target 0, and only a surface Own answers for that is a render target.
    if (index != 0 || !target || !target->IsRenderTarget()) return D3DERR_INVALIDCALL;
    MakeCurrent();
    Rebind(renderTarget_, target);
    // The new target is attached at the next PrepareTargets, and the viewport is reset to cover
    // all of it.
    targetsDirty_ = true;
    viewport_ = {0, 0, target->Width(), target->Height(), 0.f, 1.f};
    ApplyViewport();
    ApplyColorMask();
    return D3D_OK;
}

HRESULT DeviceImpl::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index != 0) return D3DERR_INVALIDCALL;
    renderTarget_->AddRef();
    *surface = renderTarget_;
    return D3D_OK;
}

HRESULT DeviceImpl::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    SurfaceImpl* depth = Own<SurfaceImpl>(this, surface);
    // A null surface is allowed and leaves the device with no depth surface.
    if (surface && (!depth || !depth->IsDepth())) return D3DERR_INVALIDCALL;
    MakeCurrent();
    Rebind(depthStencil_, depth);
    targetsDirty_ = true;
    return D3D_OK;
}

HRESULT DeviceImpl::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depthStencil_;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

HRESULT DeviceImpl::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport || viewport->Width == 0 || viewport->Height == 0) return D3DERR_INVALIDCALL;
    // The sums are taken in 64 bits, so X 0xFFFFFFFF with Width 2 cannot wrap to 1 and pass.
    if (uint64_t(viewport->X) + viewport->Width > renderTarget_->Width() ||
        uint64_t(viewport->Y) + viewport->Height > renderTarget_->Height())
        return D3DERR_INVALIDCALL;
    // Written as a negation so a NaN depth fails too: each comparison with NaN is false.
    if (!(viewport->MinZ >= 0.f && viewport->MaxZ <= 1.f && viewport->MinZ <= viewport->MaxZ))
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    viewport_ = *viewport;
    ApplyViewport();
    return D3D_OK;
}

HRESULT DeviceImpl::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

void DeviceImpl::ApplyViewport() {
    // X and Y go to GL unchanged, as row 0 of every target is its top.
    glViewport(static_cast<GLint>(viewport_.X), static_cast<GLint>(viewport_.Y),
               static_cast<GLsizei>(viewport_.Width), static_cast<GLsizei>(viewport_.Height));
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
}

bool DeviceImpl::PrepareTargets() {
    // Drawing into the back buffer, or into the target its picture is
    // recorded from, needs that picture in the back buffer first.
    if (!BeforeWriting(renderTarget_)) return false;
    // Unchanged targets answer the completeness found last time, without checking again.
    if (!targetsDirty_) return targetsComplete_;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    renderTarget_->Attach(GL_COLOR_ATTACHMENT0);
    // The depth and stencil points are cleared first, so no old depth surface stays attached, and
    // a depth-only surface attaches at the depth point alone.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depthStencil_)
        depthStencil_->Attach(depthStencil_->Format().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    targetsComplete_ = status == GL_FRAMEBUFFER_COMPLETE;
    // The failure is logged once per change of targets, and every draw until then is refused.
    if (!targetsComplete_) LogError("the render target and depth surface cannot be drawn to (0x%x)", status);
    targetsDirty_ = false;
    return targetsComplete_;
}

void DeviceImpl::UseProgram(GLuint program, FragmentKey key, ProgramVariants* variants) {
    userProgram_ = program;
    userKey_ = key;
    // Variants are kept only with a program; program 0 returns to the fixed-function programs.
    userVariants_ = program ? variants : nullptr;
    if (program) {
        MakeCurrent();
        // The built-in locations are queried at once, which needs a context current.
        userLocations_ = QueryBuiltins(program);
    }
}

FragmentKey DeviceImpl::CurrentFragmentKey() const {
    const auto& rs = renderStates_;
    // The key depends only on fog and alpha test states.
    return FragmentKeyOf(rs[D3DRS_FOGENABLE], rs[D3DRS_FOGTABLEMODE], rs[D3DRS_ALPHATESTENABLE], rs[D3DRS_ALPHAFUNC]);
}

bool DeviceImpl::ChooseVariant() {
    const FragmentKey key = CurrentFragmentKey();
    if (userProgram_) {
        // A user program without variants is used for every key; with variants, it changes only
        // when the key does.
        if (!userVariants_ || key == userKey_) return true;
        const GLuint program = userVariants_->Variant(key);
        if (!program) return false;
        UseProgram(program, key, userVariants_);
        return true;
    }
    // The fixed-function program for the current key is found in fixedPrograms_ and built only
    // once per key.
    if (fixedProgram_ && key == fixedKey_) return true;
    auto found = fixedPrograms_.find(key);
    if (found == fixedPrograms_.end()) {
        const GLuint program = BuildFixedFunctionProgram(key);
        if (!program) return false;
        found = fixedPrograms_.emplace(key, FixedProgram{program, QueryBuiltins(program)}).first;
        // The program is bound so its texture uniform can be set to unit 0 when built.
        glUseProgram(program);
        glUniform1i(found->second.locations.texture, 0);
    }
    fixedKey_ = key;
    fixedProgram_ = found->second.name;
    fixedLocations_ = found->second.locations;
    return true;
}

// ---- Extensions ----------------------------------------------------------------

namespace {
// Devices not made by this layer give null, so each extension below does nothing or answers false
// for them.
DeviceImpl* Impl(IDirect3DDevice9* device) { return dynamic_cast<DeviceImpl*>(device); }
}  // namespace

void SetPresentHook(IDirect3DDevice9* device, std::function<void()> hook) {
    if (DeviceImpl* impl = Impl(device)) impl->SetPresentHook(std::move(hook));
}

bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<uint8_t>& rgba, int& width, int& height) {
    DeviceImpl* impl = Impl(device);
    return impl && impl->ReadBackBuffer(rgba, width, height);
}

bool ReadWindow(IDirect3DDevice9* device, std::vector<uint8_t>& rgba, int& width, int& height) {
    DeviceImpl* impl = Impl(device);
    return impl && impl->ReadWindow(rgba, width, height);
}

RECT CentredFit(int width, int height, int areaWidth, int areaHeight) {
    // Any zero or negative size gives an empty rectangle.
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return RECT{0, 0, 0, 0};
    // Whole pixels, the fitted side rounded to the nearest; the exact shape
    // when it fits exactly.
    int64_t w = areaWidth, h = areaHeight;
    // Shapes are compared by cross products in 64 bits: a wider area narrows the width, otherwise
    // the height is cut.
    if (int64_t(areaWidth) * height > int64_t(areaHeight) * width)
        w = (int64_t(areaHeight) * width * 2 + height) / (2 * int64_t(height));
    else
        h = (int64_t(areaWidth) * height * 2 + width) / (2 * int64_t(width));
    // A very thin fit still keeps one pixel a side.
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
    // The picture is centred: 1200 - 1080 leaves 60 rows above, so the result is {0, 60, 1920,
    // 1140}.
    const LONG left = static_cast<LONG>((areaWidth - w) / 2), top = static_cast<LONG>((areaHeight - h) / 2);
    return RECT{left, top, static_cast<LONG>(left + w), static_cast<LONG>(top + h)};
}

void PrepareFirstPresent(IDirect3DDevice9* device) {
    if (DeviceImpl* impl = Impl(device)) impl->PrepareFirstPresent();
}

void Finish(IDirect3DDevice9* device) {
    if (DeviceImpl* impl = Impl(device)) {
        impl->MakeCurrent();
        // All GL work of the device is finished before this returns.
        glFinish();
    }
}

void BeginPixelCount(IDirect3DDevice9* device) {
    if (DeviceImpl* impl = Impl(device)) impl->BeginPixelCount();
}

PixelCount EndPixelCount(IDirect3DDevice9* device) {
    DeviceImpl* impl = Impl(device);
    return impl ? impl->EndPixelCount() : PixelCount{};
}

bool MakeLoaderContextCurrent(IDirect3DDevice9* device) {
    DeviceImpl* impl = Impl(device);
    return impl && impl->MakeLoaderContextCurrent();
}

void ReleaseLoaderContext(IDirect3DDevice9* device) {
    if (DeviceImpl* impl = Impl(device)) impl->ReleaseLoaderContext();
}

bool PrepareLoaderContext(IDirect3DDevice9* device) {
    DeviceImpl* impl = Impl(device);
    return impl && impl->PrepareLoaderContext();
}

bool DropLoaderContext(IDirect3DDevice9* device) {
    DeviceImpl* impl = Impl(device);
    return impl && impl->DropLoaderContext();
}

bool HasLoaderContext(IDirect3DDevice9* device) {
    DeviceImpl* impl = Impl(device);
    return impl && impl->HasLoaderContext();
}

void MakeCurrent(IDirect3DDevice9* device) {
    if (DeviceImpl* impl = Impl(device)) impl->MakeCurrent();
}

void UseProgram(IDirect3DDevice9* device, unsigned program, FragmentKey key, ProgramVariants* variants) {
    if (DeviceImpl* impl = Impl(device)) impl->UseProgram(program, key, variants);
}

FragmentKey CurrentFragmentKey(IDirect3DDevice9* device) {
    DeviceImpl* impl = Impl(device);
    // Devices not made by this layer answer kAnyStates.
    return impl ? impl->CurrentFragmentKey() : kAnyStates;
}

HRESULT WriteTextureLevel(IDirect3DTexture9* texture, UINT level, const void* bytes, size_t pitch) {
    auto* impl = dynamic_cast<TextureImpl*>(texture);
    // Textures not made by this layer answer E_NOTIMPL.
    return impl ? impl->WriteLevel(level, static_cast<const uint8_t*>(bytes), pitch) : E_NOTIMPL;
}

unsigned TextureName(IDirect3DBaseTexture9* texture) {
    auto* impl = dynamic_cast<TextureImpl*>(texture);
    // Textures not made by this layer have no GL name and answer 0.
    return impl ? impl->Name() : 0;
}

}  // namespace orv::d3d9
