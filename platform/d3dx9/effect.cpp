// The effect runtime: programs per pass built from a parsed effect file,
// parameters kept on the CPU and uploaded at BeginPass and CommitChanges.
#include "platform/d3dx9/effect.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d3d9/gl_internal.h"
#include "platform/d3dx9/effect_format.h"
#include "platform/d3dx9/effect_refcounted.h"
#include "platform/host/phase_timer.h"

namespace {

using orv::d3dx9::fx::EffectDesc;
using orv::d3dx9::fx::ParamDecl;
using orv::d3dx9::fx::ParamType;
using orv::d3dx9::fx::StateAssign;

// Maps a parameter declaration to the GLSL type of its uniform. Bool, int and texture map
// directly. A float with 4 rows is always mat4, whatever its column count; otherwise cols 1 to 4
// index the table, so rows 1, cols 3 gives "vec3". The index is cols - 1, so cols must lie between
// 1 and 4.
const char* GlslType(const ParamDecl& p) {
    switch (p.type) {
    case ParamType::Bool: return "bool";
    case ParamType::Int: return "int";
    case ParamType::Texture: return "sampler2D";
    // Floats leave the switch so that their shape, not their type, picks the GLSL name.
    case ParamType::Float: break;
    }
    if (p.rows == 4) return "mat4";
    static const char* const kVec[] = {"float", "vec2", "vec3", "vec4"};
    return kVec[p.cols - 1];
}

// How a source value becomes a parameter component.
enum class Source { Float, Int };

using orv::d3d9::FragmentKey;

// A linked program, shared by every effect of one device built from the same
// sources for the same fragment key (a file made into an effect twice links
// once: each program holds megabytes in the driver). Its uniforms hold the
// values of the effect that uploaded last. A program never drawn with can be
// let go (name 0) and is linked again from its sources when a pass first
// draws with it; each link is counted, so the effects using it know to look
// its uniforms up again. A pass's program for other render states than the
// default is made unlinked and linked at its first draw with them.
struct SharedProgram {
    // The GL program name; 0 while the program is unlinked or has been let go.
    GLuint name = 0;
    // The effect whose values the uniforms hold. Upload swaps itself in and compares the old
    // value, so an effect finds out when another effect uploaded in between.
    std::atomic<const void*> uploader{nullptr};
    IDirect3DDevice9* device = nullptr;  // not counted: the effects using it hold it
    std::string vertexSource, fragmentSource;
    // The fragment key the fragment source is compiled with when the program is linked again.
    FragmentKey key = orv::d3d9::kStatesOff;
    // Set by Linked at every draw. From then on LetGo refuses to delete the program.
    bool drawn = false;
    // Counts links of this program. Each effect's Program keeps its own copy and compares the two
    // to learn whether its uniform locations are stale. It starts at 1 while a new Program starts
    // at 0, so a fresh Program always looks its uniforms up.
    unsigned links = 1;
};

// Links made so far: all, and those for other states than the default.
std::atomic<int> g_links{0}, g_variantLinks{0};

// Called after every successful link, in ProgramFor and in Linked, so relinks and variant links
// are counted too.
void CountLink(FragmentKey key) {
    ++g_links;
    if (key != orv::d3d9::kStatesOff) ++g_variantLinks;
}

// Guards only the table below; the fields of each SharedProgram are not protected by it.
std::mutex g_programsLock;
// Holds weak references, so the table never keeps a program alive; the effects that use a program
// own it.
std::map<std::string, std::weak_ptr<SharedProgram>> g_programs;  // by device and sources

// The device whose effects let go of their undrawn programs when made.
std::atomic<IDirect3DDevice9*> g_letGoWhenMade{nullptr};

// Deletes the program unless it was drawn with or is let go already.
bool LetGo(SharedProgram& program, IDirect3DDevice9* device) {
    // Refuses a program of another device, one that has been drawn with, or one already let go.
    // ReleaseUndrawnEffectPrograms counts only the true results.
    if (program.device != device || program.drawn || !program.name) return false;
    // The device's context must be current before the GL delete.
    orv::d3d9::MakeCurrent(device);
    glDeleteProgram(program.name);
    program.name = 0;
    return true;
}

// Returns null both when the key is absent and when its entry has expired, because lock() yields
// an empty pointer for an expired entry.
std::shared_ptr<SharedProgram> FindProgram(const std::string& key) {
    std::lock_guard<std::mutex> lock(g_programsLock);
    const auto found = g_programs.find(key);
    return found == g_programs.end() ? nullptr : found->second.lock();
}

// Takes a linked program into the table; it is deleted with its last user.
std::shared_ptr<SharedProgram> ShareProgram(const std::string& key, GLuint name, IDirect3DDevice9* device,
                                            std::string vertexSource, std::string fragmentSource,
                                            FragmentKey fragmentKey) {
    // The deleter removes the table entry only if it has expired. If a live program has been
    // stored under the same key meanwhile, that entry stays.
    std::shared_ptr<SharedProgram> shared(new SharedProgram, [key](SharedProgram* p) {
        {
            std::lock_guard<std::mutex> lock(g_programsLock);
            const auto found = g_programs.find(key);
            if (found != g_programs.end() && found->second.expired()) g_programs.erase(found);
        }
        // GL silently ignores a delete of name 0, so a program that was let go or never linked
        // needs no check here.
        glDeleteProgram(p->name);
        delete p;
    });
    shared->name = name;
    shared->device = device;
    shared->vertexSource = std::move(vertexSource);
    shared->fragmentSource = std::move(fragmentSource);
    shared->key = fragmentKey;
    std::lock_guard<std::mutex> lock(g_programsLock);
    // Overwrites any entry under the key, expired or not.
    g_programs[key] = shared;
    return shared;
}

// Keeps every parameter as CPU words with a version number. Each pass maps to a Program, one per
// vertex and fragment block pair and fragment key, backed by a SharedProgram. Begin, BeginPass,
// CommitChanges, EndPass and End must be called in that nesting. Handles are addresses inside
// handles_, one char per parameter followed by one per technique.
class Effect final : public orv::d3dx9::RefCounted<ID3DXEffect>, public orv::d3d9::ProgramVariants {
public:
    // Parameter decl pointers point into desc_.params, which is not changed after construction, so
    // they stay valid for the effect's life. The device reference is released in the destructor.
    Effect(IDirect3DDevice9* device, EffectDesc desc) : device_(device), desc_(std::move(desc)) {
        device_->AddRef();
        params_.resize(desc_.params.size());
        for (size_t i = 0; i < params_.size(); ++i) {
            params_[i].decl = &desc_.params[i];
            params_[i].data = desc_.params[i].init;
        }
        // With 3 parameters and 2 techniques there are 5 handles: indices 0 to 2 are parameters
        // and 3 to 4 are techniques.
        handleCount_ = params_.size() + desc_.techniques.size();
        handles_ = std::make_unique<char[]>(handleCount_ + 1);  // zeroed: reads as ""
    }

    ~Effect() override {
        // An effect destroyed between Begin and End first unbinds its program from the device.
        if (begun_) orv::d3d9::UseProgram(device_, 0);
        for (Param& p : params_) SAFE_RELEASE(p.texture);
        // Dropping the Programs may run the SharedProgram deleter, which calls glDeleteProgram, so
        // this must happen before the device is released below.
        programs_.clear();  // while the device, and so the context, lives
        // After a successful Build shaders_ is empty; it still holds shaders only when Build
        // stopped partway.
        for (auto& [block, shader] : shaders_) glDeleteShader(shader);
        device_->Release();
    }

    // Compiles and links every pass; false with the reason in `error`.
    bool Build(const D3DXMACRO* defines, std::string& error) {
        // The header is prepended to every block and is part of SharedKey, so the same file built
        // with different defines links separate programs. For example {"N", "4"} gives "#define N
        // 4".
        header_ = "";
        for (const D3DXMACRO* d = defines; d && d->Name; ++d) {
            std::string value = d->Definition ? d->Definition : "";
            // Newlines become spaces so each define stays a single preprocessor line.
            std::replace(value.begin(), value.end(), '\n', ' ');
            header_ += std::string("#define ") + d->Name + " " + value + "\n";
        }
        for (const ParamDecl& p : desc_.params) {
            header_ += std::string("uniform ") + GlslType(p) + " " + p.name;
            // An array of three vec4 named w gives "uniform vec4 w[3];".
            if (p.count > 0) header_ += "[" + std::to_string(p.count) + "]";
            header_ += ";\n";
        }
        for (const auto& s : desc_.samplers) header_ += "uniform sampler2D " + s.name + ";\n";
        // The #line directive makes compile errors report the effect file's own line numbers.
        for (const auto& c : desc_.common) header_ += "#line " + std::to_string(c.line) + "\n" + c.code + "\n";

        techniques_.resize(desc_.techniques.size());
        for (size_t t = 0; t < desc_.techniques.size(); ++t) {
            const auto& tech = desc_.techniques[t];
            for (const auto& pass : tech.passes) {
                std::string where = "technique " + tech.name + ", pass " +
                                    (pass.name.empty() ? std::string("(unnamed)") : pass.name) + ": ";
                // A pass whose block pair is already built reuses that Program. Any failure ends
                // the whole build, with the error prefixed by the technique and pass.
                int program = ProgramFor(pass.vertex, pass.fragment, where, error);
                if (program < 0) return false;
                techniques_[t].passes.push_back({program, &pass.states});
            }
        }
        // The programs are linked: a program let go is built again from its
        // sources, so the compiled shaders are not kept.
        for (auto& [block, shader] : shaders_) glDeleteShader(shader);
        // Cleared so the destructor does not delete these shaders a second time.
        shaders_.clear();
        return true;
    }

    // Handles
    D3DXHANDLE STDMETHODCALLTYPE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override {
        // Any non-null parent gives null. A parameter's handle is the address of its char in
        // handles_.
        if (parent || !name) return nullptr;  // no structures here: only top-level names
        for (size_t i = 0; i < params_.size(); ++i)
            if (params_[i].decl->name == name) return &handles_[i];
        return nullptr;
    }
    D3DXHANDLE STDMETHODCALLTYPE GetTechniqueByName(LPCSTR name) override {
        if (!name) return nullptr;
        for (size_t t = 0; t < desc_.techniques.size(); ++t)
            if (desc_.techniques[t].name == name) return &handles_[params_.size() + t];
        return nullptr;
    }
    HRESULT STDMETHODCALLTYPE SetTechnique(D3DXHANDLE h) override {
        int t = TechniqueIndex(h);
        // Changing the technique between Begin and End is refused.
        if (t < 0 || begun_) return D3DERR_INVALIDCALL;
        technique_ = t;
        return S_OK;
    }
    D3DXHANDLE STDMETHODCALLTYPE GetCurrentTechnique() override {
        // technique_ starts at 0, so the first technique is current until SetTechnique changes it.
        return desc_.techniques.empty() ? nullptr : &handles_[params_.size() + technique_];
    }

    // Values
    HRESULT STDMETHODCALLTYPE SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes) override {
        Param* p = Find(h);
        // The byte count is checked against the stored words times 4. A shorter write replaces
        // only the leading bytes, and float bits are copied without conversion.
        if (!p || !data || p->decl->type == ParamType::Texture || bytes > p->data.size() * 4)
            return D3DERR_INVALIDCALL;
        std::memcpy(p->data.data(), data, bytes);
        // Bool words are forced to 0 or 1 after the raw copy, so 7 is stored as 1.
        if (p->decl->type == ParamType::Bool)
            for (uint32_t& w : p->data) w = w != 0;
        // The new version makes the next Upload send this parameter to each program that uses it.
        Touch(*p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(D3DXHANDLE h, LPVOID data, UINT bytes) override {
        Param* p = Find(h);
        if (!p || !data) return D3DERR_INVALIDCALL;
        // A texture is returned as its pointer, with a reference added for the caller.
        if (p->decl->type == ParamType::Texture) {
            if (bytes < sizeof(void*)) return D3DERR_INVALIDCALL;
            std::memcpy(data, &p->texture, sizeof(void*));
            if (p->texture) p->texture->AddRef();
            return S_OK;
        }
        // Copies the smaller of the request and the stored size, and succeeds even when the
        // request is larger.
        std::memcpy(data, p->data.data(), std::min<size_t>(bytes, p->data.size() * 4));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetBool(D3DXHANDLE h, BOOL b) override {
        int32_t v = b;
        // BOOL travels as an Int source; WriteRaw converts it to the parameter's type.
        return Write(h, &v, Source::Int, 1);
    }
    HRESULT STDMETHODCALLTYPE GetBool(D3DXHANDLE h, BOOL* b) override {
        int32_t n;
        // A float parameter of 0.5 goes through ToInt as 0, so GetBool reports FALSE.
        if (!b || FAILED(ReadInt(h, n))) return D3DERR_INVALIDCALL;
        *b = n != 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetInt(D3DXHANDLE h, INT n) override {
        int32_t v = n;
        return Write(h, &v, Source::Int, 1);
    }
    HRESULT STDMETHODCALLTYPE GetInt(D3DXHANDLE h, INT* n) override {
        int32_t v;
        if (!n || FAILED(ReadInt(h, v))) return D3DERR_INVALIDCALL;
        *n = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetIntArray(D3DXHANDLE h, const INT* n, UINT count) override {
        return Write(h, n, Source::Int, count);
    }
    HRESULT STDMETHODCALLTYPE SetFloat(D3DXHANDLE h, FLOAT f) override { return Write(h, &f, Source::Float, 1); }
    HRESULT STDMETHODCALLTYPE GetFloat(D3DXHANDLE h, FLOAT* f) override {
        if (!f) return D3DERR_INVALIDCALL;
        // Int and Bool parameters come back converted to float.
        return Read(h, f, 1);
    }
    HRESULT STDMETHODCALLTYPE SetFloatArray(D3DXHANDLE h, const FLOAT* f, UINT count) override {
        return Write(h, f, Source::Float, count);
    }
    // A vector fills as many components as one element of the parameter has.
    HRESULT STDMETHODCALLTYPE SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override {
        // The single vector is treated as an array of one element.
        return SetVectorArray(h, v, 1);
    }
    HRESULT STDMETHODCALLTYPE GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override {
        if (!v) return D3DERR_INVALIDCALL;
        *v = D3DXVECTOR4();
        Param* p = Find(h);
        // Only one-row parameters qualify; matrices are refused.
        if (!p || p->decl->rows != 1) return D3DERR_INVALIDCALL;
        return Read(h, &v->x, std::min(4, p->decl->cols));
    }
    HRESULT STDMETHODCALLTYPE SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) override {
        Param* p = Find(h);
        // For a vec2 array of 3, writing two vectors fills words 0-1 from the x and y of the first
        // vector and words 2-3 from the second.
        if (!p || !v || p->decl->rows != 1 || count > static_cast<UINT>(p->decl->Elements()))
            return D3DERR_INVALIDCALL;
        int cols = p->decl->cols;
        for (UINT i = 0; i < count; ++i) WriteRaw(*p, &v[i].x, Source::Float, cols, i * cols);
        Touch(*p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) override {
        return SetMatrixArray(h, m, 1);
    }
    HRESULT STDMETHODCALLTYPE GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override {
        Param* p = Find(h);
        if (!p || !m || p->decl->rows != 4) return D3DERR_INVALIDCALL;
        // Reads the 16 floats in memory order, starting at _11.
        return Read(h, &m->_11, 16);
    }
    HRESULT STDMETHODCALLTYPE SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override {
        Param* p = Find(h);
        if (!p || !m || p->decl->rows != 4 || count > static_cast<UINT>(p->decl->Elements()))
            return D3DERR_INVALIDCALL;
        // Each matrix takes 16 words at offset i * 16; Upload sends them with GL's transpose flag
        // set.
        for (UINT i = 0; i < count; ++i) WriteRaw(*p, &m[i]._11, Source::Float, 16, i * 16);
        Touch(*p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9 texture) override {
        Param* p = Find(h);
        if (!p || p->decl->type != ParamType::Texture) return D3DERR_INVALIDCALL;
        // The new texture is referenced before the old one is released, so setting the same
        // texture again does not free it in between.
        if (texture) texture->AddRef();
        SAFE_RELEASE(p->texture);
        p->texture = texture;
        Touch(*p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9* texture) override {
        Param* p = Find(h);
        if (!p || !texture || p->decl->type != ParamType::Texture) return D3DERR_INVALIDCALL;
        *texture = p->texture;
        if (p->texture) p->texture->AddRef();
        return S_OK;
    }

    // Passes
    HRESULT STDMETHODCALLTYPE Begin(UINT* passes, DWORD flags) override {
        // Nested Begin calls and effects without techniques are refused. pass_ = -1 means no pass
        // is open.
        if (begun_ || desc_.techniques.empty()) return D3DERR_INVALIDCALL;
        begun_ = true;
        pass_ = -1;
        saved_.clear();
        const Technique& tech = techniques_[technique_];
        if (passes) *passes = static_cast<UINT>(tech.passes.size());
        // Render states are saved unless DONOTSAVESTATE is given. Sampler states are saved only if
        // DONOTSAVESAMPLERSTATE is not also given. End restores whatever was saved.
        if (!(flags & D3DXFX_DONOTSAVESTATE)) SaveStates(tech, !(flags & D3DXFX_DONOTSAVESAMPLERSTATE));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginPass(UINT index) override {
        // Refused while another pass is open or when the index is past the technique's passes.
        if (!begun_ || pass_ >= 0 || index >= techniques_[technique_].passes.size()) return D3DERR_INVALIDCALL;
        const Technique& tech = techniques_[technique_];
        const Pass& pass = tech.passes[index];
        // The pass's states may turn fog or the alpha test on or off.
        for (const StateAssign& s : *pass.states)
            device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), s.value);
        // The key is read after the pass's states are applied, so a pass that turns fog on draws
        // with the fog variant.
        const FragmentKey key = orv::d3d9::CurrentFragmentKey(device_);
        // VariantOf may append to programs_, so the reference below is taken only after it
        // returns.
        const int variant = VariantOf(pass.program, key);
        Program& program = programs_[variant];
        // On failure pass_ stays -1, so no pass is open, but the render states set above remain.
        if (!Linked(program)) return E_FAIL;
        pass_ = static_cast<int>(index);
        current_ = variant;
        for (const SamplerUse& use : program.samplers)
            for (const StateAssign& s : *use.states)
                device_->SetSamplerState(use.stage, static_cast<D3DSAMPLERSTATETYPE>(s.state), s.value);
        // Passing this lets the device call Variant when it later draws under other render states.
        orv::d3d9::UseProgram(device_, program.shared->name, key, this);
        Upload(program);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CommitChanges() override {
        if (!begun_ || pass_ < 0) return D3DERR_INVALIDCALL;
        // Uploads to current_, which Variant may have moved to another variant since BeginPass.
        Upload(programs_[current_]);
        return S_OK;
    }

    // The device draws the pass last begun under other render states.
    unsigned Variant(FragmentKey key) override {
        // current_ is set by BeginPass and never reset, so it is -1 only before the first
        // BeginPass. A 0 result means there is no program to draw with.
        if (current_ < 0) return 0;
        const int variant = VariantOf(current_, key);
        Program& program = programs_[variant];
        if (!Linked(program)) return 0;
        // Follows the switch, so CommitChanges uploads to the program now drawn with.
        current_ = variant;
        Upload(program);
        return program.shared->name;
    }
    HRESULT STDMETHODCALLTYPE EndPass() override {
        if (!begun_ || pass_ < 0) return D3DERR_INVALIDCALL;
        // Closing a pass restores nothing; only End restores the saved states.
        pass_ = -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE End() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        pass_ = -1;
        begun_ = false;
        // Writes back the values recorded at Begin, in reverse order of saving.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->sampler)
                device_->SetSamplerState(it->stage, static_cast<D3DSAMPLERSTATETYPE>(it->state), it->value);
            else
                device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(it->state), it->value);
        }
        saved_.clear();
        // Leaves the device without the effect's program.
        orv::d3d9::UseProgram(device_, 0);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = device_;
        device_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnLostDevice() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnResetDevice() override { return S_OK; }

    // See orv::d3dx9::LetGoUndrawnProgramsWhenMade.
    void LetGoUndrawnPrograms() {
        // Programs that were drawn with, that belong to another device or that are already let go
        // are skipped. A program let go here is also let go for the other effects sharing it;
        // Linked builds it again at its next draw.
        for (Program& program : programs_) LetGo(*program.shared, device_);
    }

private:
    struct Param {
        const ParamDecl* decl = nullptr;
        std::vector<uint32_t> data;  // float, int or BOOL words
        IDirect3DBaseTexture9* texture = nullptr;
        // Starts at 1 while uploaded entries start at 0, so the first Upload sends every
        // parameter.
        uint64_t version = 1;
    };
    // A sampler uniform a program uses and the stage it reads.
    struct SamplerUse {
        // An index into params_.
        int param = -1;  // texture parameter; -1 for a device sampler
        DWORD stage = 0;
        const std::vector<StateAssign>* states = nullptr;
    };
    struct Program {
        std::shared_ptr<SharedProgram> shared;
        // When this differs from shared->links, the locations and samplers are stale and
        // AssignSamplers runs again.
        unsigned links = 0;  // the shared program's link the locations below belong to
        int vertex = -1, fragment = -1;
        FragmentKey key = orv::d3d9::kStatesOff;
        std::vector<GLint> locations;    // per parameter; -1 when the program does not use it
        std::vector<uint64_t> uploaded;  // parameter version last uploaded
        std::vector<SamplerUse> samplers;
    };
    struct Pass {
        // The index in programs_ of the pass's program for the default key.
        int program;
        const std::vector<StateAssign>* states;
    };
    struct Technique {
        std::vector<Pass> passes;
    };
    struct Saved {
        bool sampler;
        DWORD stage;
        uint32_t state;
        DWORD value;
    };

    // std::less is used because comparing unrelated pointers with < is unspecified, while
    // std::less gives a total order. The terminating char lies outside the range, so its address
    // is not a handle.
    bool IsHandle(D3DXHANDLE h) const {
        std::less<const char*> less;
        return !less(h, handles_.get()) && less(h, handles_.get() + handleCount_);
    }

    // Accepts a handle or a technique name. A parameter handle gives -1.
    int TechniqueIndex(D3DXHANDLE h) const {
        if (!h) return -1;
        if (IsHandle(h)) {
            size_t i = static_cast<size_t>(h - handles_.get());
            return i >= params_.size() ? static_cast<int>(i - params_.size()) : -1;
        }
        for (size_t t = 0; t < desc_.techniques.size(); ++t)
            if (desc_.techniques[t].name == h) return static_cast<int>(t);
        return -1;
    }

    // Accepts a handle or a parameter name. A technique handle gives null.
    Param* Find(D3DXHANDLE h) {
        if (!h) return nullptr;
        if (IsHandle(h)) {
            size_t i = static_cast<size_t>(h - handles_.get());
            return i < params_.size() ? &params_[i] : nullptr;
        }
        for (Param& p : params_)
            if (p.decl->name == h) return &p;
        return nullptr;
    }

    // Every touch takes a fresh number, so each change is uploaded once per program.
    void Touch(Param& p) { p.version = ++versionCounter_; }

    // Float to int as a C cast, but defined for every value: out-of-range
    // values saturate and NaN gives 0.
    static int32_t ToInt(float f) {
        // NaN is the only value that is not equal to itself.
        if (f != f) return 0;
        // Both limits are powers of two that float holds exactly. So 3e9 gives INT32_MAX, and -2.7
        // truncates to -2.
        if (f <= -2147483648.0f) return INT32_MIN;
        if (f >= 2147483648.0f) return INT32_MAX;
        return static_cast<int32_t>(f);
    }

    // Converts each source component to the stored type: float to Int through ToInt, anything to
    // Bool as nonzero equals 1, and Int to Float by value (7 becomes 7.0f). Components past the
    // end of data are dropped silently.
    static void WriteRaw(Param& p, const void* src, Source source, size_t count, size_t offset) {
        for (size_t i = 0; i < count && offset + i < p.data.size(); ++i) {
            uint32_t word = 0;
            if (source == Source::Float) {
                float f;
                // The copy through memcpy reads the value without relying on the source's
                // alignment or type.
                std::memcpy(&f, static_cast<const float*>(src) + i, 4);
                if (p.decl->type == ParamType::Float)
                    std::memcpy(&word, &f, 4);
                else if (p.decl->type == ParamType::Int)
                    word = static_cast<uint32_t>(ToInt(f));
                else
                    word = f != 0.f;
            } else {
                int32_t n;
                std::memcpy(&n, static_cast<const int32_t*>(src) + i, 4);
                float f = static_cast<float>(n);
                if (p.decl->type == ParamType::Float)
                    std::memcpy(&word, &f, 4);
                else if (p.decl->type == ParamType::Int)
                    word = static_cast<uint32_t>(n);
                else
                    word = n != 0;
            }
            p.data[offset + i] = word;
        }
    }

    // Writes `count` components; refuses more than the parameter holds.
    HRESULT Write(D3DXHANDLE h, const void* src, Source source, size_t count) {
        Param* p = Find(h);
        // SetFloatArray with 5 floats on a float4 fails, while 3 floats write the first three
        // words.
        if (!p || !src || p->decl->type == ParamType::Texture || count > p->data.size()) return D3DERR_INVALIDCALL;
        WriteRaw(*p, src, source, count, 0);
        Touch(*p);
        return S_OK;
    }

    // Reads the first `count` components as floats (missing ones stay as they are).
    HRESULT Read(D3DXHANDLE h, float* out, size_t count) {
        Param* p = Find(h);
        if (!p || p->decl->type == ParamType::Texture) return D3DERR_INVALIDCALL;
        // Int and Bool words are read as signed and converted, so a word of -1 gives -1.0f.
        for (size_t i = 0; i < count && i < p->data.size(); ++i) {
            if (p->decl->type == ParamType::Float)
                std::memcpy(&out[i], &p->data[i], 4);
            else
                out[i] = static_cast<float>(static_cast<int32_t>(p->data[i]));
        }
        return S_OK;
    }

    // Reads word 0 only. Float values go through ToInt, so they truncate and saturate.
    HRESULT ReadInt(D3DXHANDLE h, int32_t& out) {
        Param* p = Find(h);
        if (!p || p->decl->type == ParamType::Texture) return D3DERR_INVALIDCALL;
        if (p->decl->type != ParamType::Float) {
            out = static_cast<int32_t>(p->data[0]);
        } else {
            float f;
            std::memcpy(&f, &p->data[0], 4);
            out = ToInt(f);
        }
        return S_OK;
    }

    GLuint ShaderFor(int block, std::string& error) {
        auto found = shaders_.find(block);
        if (found != shaders_.end()) return found->second;
        const auto& b = desc_.blocks[block];
        bool vertex = b.stage == orv::d3dx9::fx::Stage::Vertex;
        const std::string body = BlockSource(block);
        std::string log;
        const GLuint shader =
            orv::d3d9::CompileShader(vertex ? orv::d3d9::GlslStage::Vertex : orv::d3d9::GlslStage::Fragment,
                                     {header_.c_str(), body.c_str()}, &log, orv::d3d9::kStatesOff);
        if (!shader) {
            error = std::string(vertex ? "vertex" : "fragment") + " shader" +
                    (b.name.empty() ? std::string() : " " + b.name) + " (line " + std::to_string(b.line) +
                    "): " + log;
            return 0;
        }
        shaders_[block] = shader;
        return shader;
    }

    // A block's text as it follows the header in its shader.
    std::string BlockSource(int block) const {
        const auto& b = desc_.blocks[block];
        return "#line " + std::to_string(b.line) + "\n" + b.code + "\n";
    }

    // The name programs are shared by.
    std::string SharedKey(int vertex, int fragment, FragmentKey key) const {
        // The parts are separated by NUL characters so that neighbouring parts cannot run together
        // into another key. The same file made twice, on one device and with the same defines,
        // gives the same key and so one program.
        return std::to_string(reinterpret_cast<uintptr_t>(device_)) + '\0' + std::to_string(key) + '\0' + header_ +
               '\0' + BlockSource(vertex) + '\0' + BlockSource(fragment);
    }

    // The index of the program `of`'s pass draws with under `key`: made
    // (unlinked, until Linked) at the pass's first draw with the key.
    int VariantOf(int of, FragmentKey key) {
        // For the default key this finds the pass's own program, since that program was made with
        // kStatesOff.
        const int vertex = programs_[of].vertex, fragment = programs_[of].fragment;
        for (size_t i = 0; i < programs_.size(); ++i)
            if (programs_[i].vertex == vertex && programs_[i].fragment == fragment && programs_[i].key == key)
                return static_cast<int>(i);
        Program variant;
        variant.vertex = vertex;
        variant.fragment = fragment;
        variant.key = key;
        const std::string name = SharedKey(vertex, fragment, key);
        // Another effect may already have made this variant.
        variant.shared = FindProgram(name);
        if (!variant.shared) {
            const SharedProgram& base = *programs_[of].shared;
            // The variant starts unlinked, with name 0, from the base's sources; the key is
            // applied only when Linked compiles the fragment source.
            variant.shared = ShareProgram(name, 0, device_, base.vertexSource, base.fragmentSource, key);
        }
        // The push can reallocate programs_, invalidating references that callers held before the
        // call.
        programs_.push_back(std::move(variant));
        return static_cast<int>(programs_.size() - 1);
    }

    int ProgramFor(int vertex, int fragment, const std::string& where, std::string& error) {
        // Several passes with the same block pair share one Program.
        for (size_t i = 0; i < programs_.size(); ++i)
            if (programs_[i].vertex == vertex && programs_[i].fragment == fragment) return static_cast<int>(i);
        Program program;
        program.vertex = vertex;
        program.fragment = fragment;
        // program.key is still the default here, so this looks up the base program.
        const std::string key = SharedKey(vertex, fragment, program.key);
        program.shared = FindProgram(key);
        if (program.shared) {
            // One let go is looked up when it is linked again.
            if (program.shared->name) AssignSamplers(program);
            programs_.push_back(std::move(program));
            return static_cast<int>(programs_.size() - 1);
        }
        GLuint vs = ShaderFor(vertex, error);
        // The fragment block is compiled only if the vertex block succeeded, so error holds the
        // first failure.
        GLuint fs = vs ? ShaderFor(fragment, error) : 0;
        if (!vs || !fs) {
            error = where + error;
            return -1;
        }
        std::string log;
        // The compiled shaders stay in shaders_ whether the link works or not; Build or the
        // destructor deletes them.
        const GLuint name = orv::d3d9::LinkProgram(vs, fs, &log);
        if (!name) {
            error = where + "link: " + log;
            return -1;
        }
        CountLink(program.key);
        // Stored as header plus block, exactly the text compiled above, so a relink rebuilds the
        // same program.
        program.shared = ShareProgram(key, name, device_, header_ + BlockSource(vertex),
                                      header_ + BlockSource(fragment), program.key);
        AssignSamplers(program);
        programs_.push_back(std::move(program));
        return static_cast<int>(programs_.size() - 1);
    }

    // The program linked, again if it was let go, with this effect's
    // locations of its link; marked as drawn with. False (logged) when it
    // cannot be linked again.
    bool Linked(Program& program) {
        // The context is made current only when a relink or a location lookup needs GL. If effects
        // A and B share a program that was let go and A draws first, links goes from 1 to 2; B's
        // copy still says 1, so B looks its locations up again at its next draw.
        SharedProgram& shared = *program.shared;
        if (!shared.name || program.links != shared.links) orv::d3d9::MakeCurrent(device_);
        if (!shared.name) {
            std::string log;
            const GLuint vs =
                orv::d3d9::CompileShader(orv::d3d9::GlslStage::Vertex, {shared.vertexSource.c_str()}, &log);
            const GLuint fs = vs ? orv::d3d9::CompileShader(orv::d3d9::GlslStage::Fragment,
                                                            {shared.fragmentSource.c_str()}, &log, shared.key)
                                 : 0;
            shared.name = vs && fs ? orv::d3d9::LinkProgram(vs, fs, &log) : 0;
            // The shaders are deleted once the link is done; GL ignores a delete of 0 when a
            // compile failed.
            glDeleteShader(vs);
            glDeleteShader(fs);
            if (!shared.name) {
                orv::d3d9::LogLine("ID3DXEffect",
                                   "a program let go, or for other render states, could not be linked: " + log);
                return false;
            }
            CountLink(shared.key);
            ++shared.links;
        }
        if (program.links != shared.links) AssignSamplers(program);
        // Once drawn with, a program is never let go again.
        shared.drawn = true;
        return true;
    }

    // Device samplers keep their stage; texture parameters the program uses
    // take the lowest free stages in declaration order.
    void AssignSamplers(Program& program) {
        program.links = program.shared->links;
        program.locations.assign(params_.size(), -1);
        // Zeroed so every parameter is sent again to the new link.
        program.uploaded.assign(params_.size(), 0);
        program.samplers.clear();
        std::vector<std::pair<GLint, DWORD>> units;
        // Marks the stages that device samplers use so texture parameters avoid them. With a
        // device sampler at stage 0, two used textures get stages 1 and 2.
        bool taken[32] = {};
        for (const auto& s : desc_.samplers) {
            GLint loc = glGetUniformLocation(program.shared->name, s.name.c_str());
            if (loc < 0) continue;
            program.samplers.push_back({-1, s.stage, &s.samplerStates});
            units.push_back({loc, s.stage});
            taken[s.stage] = true;
        }
        DWORD next = 0;
        for (size_t i = 0; i < params_.size(); ++i) {
            const ParamDecl& d = *params_[i].decl;
            GLint loc = glGetUniformLocation(program.shared->name, d.name.c_str());
            program.locations[i] = loc;
            if (loc < 0 || d.type != ParamType::Texture) continue;
            while (next < 31 && taken[next]) ++next;
            taken[next] = true;
            program.samplers.push_back({static_cast<int>(i), next, &d.samplerStates});
            units.push_back({loc, next});
        }
        // Sampler uniforms are fixed for the program's life; set them without
        // disturbing the program the device has bound.
        GLint current = 0;
        // Sampler uniforms must be set on the program while it is bound, so the bound program is
        // saved and restored around that.
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        glUseProgram(program.shared->name);
        for (auto [loc, unit] : units) glUniform1i(loc, static_cast<GLint>(unit));
        glUseProgram(static_cast<GLuint>(current));
    }

    // The device already draws with the pass's program; GL must have it bound
    // for the uniform calls.
    void Upload(Program& program) {
        // glUniform calls act on the bound program, so this program is bound first.
        glUseProgram(program.shared->name);
        // Values another effect uploaded to a shared program are not ours.
        if (program.shared->uploader.exchange(this) != this)
            std::fill(program.uploaded.begin(), program.uploaded.end(), 0);
        // Parameters the program does not use, unchanged parameters and textures are skipped.
        for (size_t i = 0; i < params_.size(); ++i) {
            Param& p = params_[i];
            GLint loc = program.locations[i];
            if (loc < 0 || program.uploaded[i] == p.version || p.decl->type == ParamType::Texture) continue;
            program.uploaded[i] = p.version;
            const ParamDecl& d = *p.decl;
            GLsizei n = d.Elements();
            const void* data = p.data.data();
            // Int and Bool words go as int arrays. Matrices are passed with the transpose flag
            // because their 16 floats are stored in D3DX row order.
            if (d.type != ParamType::Float)
                glUniform1iv(loc, n, static_cast<const GLint*>(data));
            else if (d.rows == 4)
                glUniformMatrix4fv(loc, n, GL_TRUE, static_cast<const GLfloat*>(data));
            else if (d.cols == 1)
                glUniform1fv(loc, n, static_cast<const GLfloat*>(data));
            else if (d.cols == 2)
                glUniform2fv(loc, n, static_cast<const GLfloat*>(data));
            else if (d.cols == 3)
                glUniform3fv(loc, n, static_cast<const GLfloat*>(data));
            else
                glUniform4fv(loc, n, static_cast<const GLfloat*>(data));
        }
        // Textures go through the device each time: its stages may have been
        // changed by direct calls since the last upload.
        for (const SamplerUse& use : program.samplers)
            if (use.param >= 0) device_->SetTexture(use.stage, params_[use.param].texture);
    }

    // Records each render state any pass of the technique sets and, per stage, each sampler state
    // its programs set. Each one is read once from the device at Begin, before any pass has
    // changed it. The lambda is a linear scan that prevents duplicates.
    void SaveStates(const Technique& tech, bool samplers) {
        auto already = [&](bool sampler, DWORD stage, uint32_t state) {
            for (const Saved& s : saved_)
                if (s.sampler == sampler && s.stage == stage && s.state == state) return true;
            return false;
        };
        for (const Pass& pass : tech.passes) {
            for (const StateAssign& s : *pass.states) {
                if (already(false, 0, s.state)) continue;
                DWORD value = 0;
                device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), &value);
                saved_.push_back({false, 0, s.state, value});
            }
            if (!samplers) continue;
            // Uses the stages of the pass's default program.
            for (const SamplerUse& use : programs_[pass.program].samplers) {
                for (const StateAssign& s : *use.states) {
                    if (already(true, use.stage, s.state)) continue;
                    DWORD value = 0;
                    device_->GetSamplerState(use.stage, static_cast<D3DSAMPLERSTATETYPE>(s.state), &value);
                    saved_.push_back({true, use.stage, s.state, value});
                }
            }
        }
    }

    // Held with a reference for the effect's life.
    IDirect3DDevice9* device_;
    EffectDesc desc_;
    std::vector<Param> params_;
    std::unique_ptr<char[]> handles_;
    size_t handleCount_ = 0;
    std::string header_;
    // Compiled shaders by block index, kept only during Build.
    std::map<int, GLuint> shaders_;
    // Grows as new render-state variants are first drawn; indices stay stable because nothing is
    // removed.
    std::vector<Program> programs_;
    std::vector<Technique> techniques_;
    std::vector<Saved> saved_;
    uint64_t versionCounter_ = 1;
    int technique_ = 0;
    bool begun_ = false;
    int pass_ = -1;
    int current_ = -1;  // the program the device draws the pass last begun with
};

// A caller that takes the error text reports it (it knows which file failed).
HRESULT Fail(const std::string& message, LPD3DXBUFFER* errors) {
    if (!errors) orv::d3d9::LogLine("D3DXCreateEffect", message);
    if (errors && SUCCEEDED(D3DXCreateBuffer(static_cast<DWORD>(message.size() + 1), errors)))
        std::memcpy((*errors)->GetBufferPointer(), message.c_str(), message.size() + 1);
    return E_FAIL;
}

}  // namespace

namespace orv::d3dx9 {

// Takes strong references under the lock, then lets programs go after the lock is released, since
// LetGo makes a context current and calls GL. Returns how many were deleted.
int ReleaseUndrawnEffectPrograms(IDirect3DDevice9* device) {
    std::vector<std::shared_ptr<SharedProgram>> programs;
    {
        std::lock_guard<std::mutex> lock(g_programsLock);
        for (auto& [key, weak] : g_programs)
            if (auto program = weak.lock()) programs.push_back(std::move(program));
    }
    int released = 0;
    for (const auto& program : programs) released += LetGo(*program, device) ? 1 : 0;
    return released;
}

EffectProgramCount CountEffectPrograms(IDirect3DDevice9* device) {
    EffectProgramCount count;
    count.links = g_links.load();
    count.variantLinks = g_variantLinks.load();
    std::lock_guard<std::mutex> lock(g_programsLock);
    for (auto& [key, weak] : g_programs)
        if (auto program = weak.lock()) count.linked += program->device == device && program->name ? 1 : 0;
    return count;
}

// Turning on sets the device only if none is set, and turning off clears it only if it is this
// device. On for A and then on for B leaves A.
void LetGoUndrawnProgramsWhenMade(IDirect3DDevice9* device, bool on) {
    IDirect3DDevice9* expected = on ? nullptr : device;
    g_letGoWhenMade.compare_exchange_strong(expected, on ? device : nullptr);
}

}  // namespace orv::d3dx9

HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen,
                                const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD, LPD3DXEFFECTPOOL pPool,
                                LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors) {
    // Times the whole parse and build as shader compilation.
    orv::PhaseTimer timer(orv::Phase::ShaderCompile);
    if (ppEffect) *ppEffect = nullptr;
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    // Includes and effect pools are not supported, so either one is refused.
    if (!pDevice || !pSrcData || SrcDataLen == 0 || !ppEffect || pInclude || pPool) return D3DERR_INVALIDCALL;
    std::string_view text(static_cast<const char*>(pSrcData), SrcDataLen);
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    EffectDesc desc;
    std::string error;
    if (!orv::d3dx9::fx::ParseEffect(text, desc, error)) return Fail(error, ppCompilationErrors);
    auto* effect = new Effect(pDevice, std::move(desc));
    // On a failed build the new effect is released before the error is reported.
    if (!effect->Build(pDefines, error)) {
        effect->Release();
        return Fail(error, ppCompilationErrors);
    }
    // Programs other effects already drew with stay; only this device's undrawn ones are deleted.
    if (g_letGoWhenMade.load() == pDevice) effect->LetGoUndrawnPrograms();
    *ppEffect = effect;
    return S_OK;
}
