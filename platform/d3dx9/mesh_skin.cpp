// Skins: bones with offsets and weighted vertices, software skinning and the
// conversion to palette-skinned meshes in bone combinations.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "platform/d3dx9/effect_refcounted.h"
#include "platform/d3dx9/mesh_impl.h"
#include "platform/d3dx9/texture_image.h"

namespace {

using orv::d3dx9::Influence;
using orv::d3dx9::MeshArrays;
using orv::d3dx9::VertexFormat;

// Keeps, for each bone, an optional name, an offset matrix (identity until set) and the vertices
// it influences with their weights, behind the ID3DXSkinInfo interface. Influences are validated
// and stored per bone. InfluencesPerVertex turns them round into per-vertex lists ordered by
// falling weight, which drive both the software blend in UpdateSkinnedMesh and
// ConvertToIndexedBlendedMesh. The conversion keeps up to four bones per vertex and cuts faces
// into palette-sized groups. It then writes a mesh with blend weights and UBYTE4 palette slots,
// plus a table of bone combinations. The vertex count given at creation must match the mesh being
// converted.
struct Bone {
    std::string name;
    bool named = false;
    D3DXMATRIX offset{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<DWORD> vertices;
    std::vector<float> weights;
};

// The bone count is fixed by the constructor. Every bone-indexed method refuses an index at or
// past it, or answers with 0 or null.
class SkinInfo final : public orv::d3dx9::RefCounted<ID3DXSkinInfo> {
public:
    // bones_(bones) creates that many default bones, each with no name, an identity offset and no
    // influences.
    SkinInfo(DWORD vertices, const VertexFormat& format, DWORD bones)
        : numVertices_(vertices), format_(format), bones_(bones) {}

    HRESULT STDMETHODCALLTYPE SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices,
                                               const FLOAT* weights) override {
        // A count of zero with null arrays is accepted and empties the bone's influences. Every
        // entry is checked before anything is stored, so a refused call leaves the bone's earlier
        // influences as they were.
        if (bone >= bones_.size() || (count && (!vertices || !weights))) return D3DERR_INVALIDCALL;
        // Each vertex index must be below the vertex count given at creation, and each weight must
        // be finite and not negative. Zero weights are stored but later skipped. A vertex listed
        // twice is stored twice and counts as two influences.
        for (DWORD i = 0; i < count; ++i)
            if (vertices[i] >= numVertices_ || !std::isfinite(weights[i]) || weights[i] < 0) {
                orv::d3dx9::LogError("skin: bone %u influence on vertex %u (of %u) with weight %g refused", bone,
                                     vertices[i], numVertices_, double(weights[i]));
                return D3DXERR_INVALIDDATA;
            }
        try {
            // Vertex numbers and weights are kept as parallel arrays of equal length, entry i of
            // one matching entry i of the other.
            bones_[bone].vertices.assign(vertices, vertices + count);
            bones_[bone].weights.assign(weights, weights + count);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }
    // Answers 0 both for a bone without influences and for a bone index out of range.
    DWORD STDMETHODCALLTYPE GetNumBoneInfluences(DWORD bone) override {
        return bone < bones_.size() ? static_cast<DWORD>(bones_[bone].vertices.size()) : 0;
    }
    // The caller's arrays must hold at least GetNumBoneInfluences(bone) entries; exactly that many
    // are written, with no size check.
    HRESULT STDMETHODCALLTYPE GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) override {
        if (bone >= bones_.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
        std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
        std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
        return D3D_OK;
    }
    // Counts, for each vertex, the bones giving it a positive weight and reports the largest
    // count. For example, vertex 5 weighted by bones 0 and 2 and vertex 7 by bone 1 give 2. With
    // zero vertices the answer is 0.
    HRESULT STDMETHODCALLTYPE GetMaxVertexInfluences(DWORD* max) override {
        if (!max) return D3DERR_INVALIDCALL;
        std::vector<DWORD> counts(numVertices_, 0);
        for (const Bone& b : bones_)
            for (size_t i = 0; i < b.vertices.size(); ++i)
                if (b.weights[i] > 0) ++counts[b.vertices[i]];
        *max = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
        return D3D_OK;
    }
    DWORD STDMETHODCALLTYPE GetNumBones() override { return static_cast<DWORD>(bones_.size()); }
    HRESULT STDMETHODCALLTYPE SetBoneName(DWORD bone, LPCSTR name) override {
        if (bone >= bones_.size() || !name) return D3DERR_INVALIDCALL;
        // The name is copied, so the caller's string need not outlive the call. `named` tells an
        // empty name that was set apart from no name at all.
        bones_[bone].name = name;
        bones_[bone].named = true;
        return D3D_OK;
    }
    LPCSTR STDMETHODCALLTYPE GetBoneName(DWORD bone) override {
        // The pointer comes from the stored string and stays usable only until that bone's name is
        // set again or the object is destroyed.
        return bone < bones_.size() && bones_[bone].named ? bones_[bone].name.c_str() : nullptr;
    }
    HRESULT STDMETHODCALLTYPE SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* m) override {
        if (bone >= bones_.size() || !m) return D3DERR_INVALIDCALL;
        bones_[bone].offset = *m;
        return D3D_OK;
    }
    D3DXMATRIX* STDMETHODCALLTYPE GetBoneOffsetMatrix(DWORD bone) override {
        // Points into the bone's own storage, so writing through it changes the offset that is
        // kept.
        return bone < bones_.size() ? &bones_[bone].offset : nullptr;
    }
    HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override {
        if (!declaration) return D3DERR_INVALIDCALL;
        // Copies every element of the current format as stored.
        std::memcpy(declaration, format_.elements.data(), format_.elements.size() * sizeof(D3DVERTEXELEMENT9));
        return D3D_OK;
    }
    DWORD STDMETHODCALLTYPE GetFVF() override { return format_.fvf; }
    HRESULT STDMETHODCALLTYPE SetDeclaration(const D3DVERTEXELEMENT9* declaration) override {
        VertexFormat format;
        // The format is replaced only when parsing succeeds. Influences and the vertex count are
        // left alone; only the layout that UpdateSkinnedMesh reads changes.
        if (!orv::d3dx9::MakeFormat(declaration, format)) return D3DERR_INVALIDCALL;
        format_ = std::move(format);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override {
        VertexFormat format;
        // On a refused FVF the previous format stays in force.
        if (!orv::d3dx9::MakeFormatFromFvf(fvf, format)) return D3DERR_INVALIDCALL;
        format_ = std::move(format);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateSkinnedMesh(const D3DXMATRIX* transforms, const D3DXMATRIX* invTranspose,
                                                LPCVOID source, LPVOID dest) override;
    HRESULT STDMETHODCALLTYPE ConvertToIndexedBlendedMesh(LPD3DXMESH mesh, DWORD options, DWORD paletteSize,
                                                          const DWORD* adjacencyIn, LPDWORD adjacencyOut,
                                                          DWORD* faceRemap, LPD3DXBUFFER* vertexRemap,
                                                          DWORD* maxVertexInfl, DWORD* numCombinations,
                                                          LPD3DXBUFFER* combinationTable, LPD3DXMESH* out) override;
    HRESULT STDMETHODCALLTYPE Clone(LPD3DXSKININFO* clone) override {
        if (!clone) return D3DERR_INVALIDCALL;
        *clone = nullptr;
        try {
            // The copy starts with no bones and then takes a copy of the whole bone array. It
            // therefore ends with the same bone count, names, offsets and influences, independent
            // of this object.
            auto* copy = new SkinInfo(numVertices_, format_, 0);
            copy->bones_ = bones_;
            *clone = copy;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }

private:
    // Per vertex, its bones by falling weight.
    std::vector<std::vector<Influence>> InfluencesPerVertex(DWORD vertices) const {
        std::vector<std::vector<Influence>> per(vertices);
        // Influences on vertices at or past `vertices` are dropped, as are zero weights, so a
        // vertex can end up with an empty list.
        for (DWORD b = 0; b < bones_.size(); ++b)
            for (size_t i = 0; i < bones_[b].vertices.size(); ++i)
                if (bones_[b].vertices[i] < vertices && bones_[b].weights[i] > 0)
                    per[bones_[b].vertices[i]].push_back({b, bones_[b].weights[i]});
        // The stable sort keeps ascending bone order among equal weights. For example, bone 1 at
        // 0.3, bone 3 at 0.5 and bone 4 at 0.3 become 3, 1, 4.
        for (auto& list : per)
            std::stable_sort(list.begin(), list.end(),
                             [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
        return per;
    }

    // Fixed at creation; bounds the vertex numbers SetBoneInfluence accepts and is the vertex
    // count UpdateSkinnedMesh processes.
    DWORD numVertices_;
    // Layout of the vertices UpdateSkinnedMesh reads and writes; also what the declaration and FVF
    // getters report.
    VertexFormat format_;
    std::vector<Bone> bones_;
};

// `transforms` is indexed by bone number and needs an entry for each bone that weights a vertex.
// `invTranspose` is optional and used only for normals.
HRESULT SkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* transforms, const D3DXMATRIX* invTranspose, LPCVOID source,
                                    LPVOID dest) {
    if (!transforms || !source || !dest) return D3DERR_INVALIDCALL;
    const D3DVERTEXELEMENT9* position = format_.Find(D3DDECLUSAGE_POSITION);
    const D3DVERTEXELEMENT9* normal = format_.Find(D3DDECLUSAGE_NORMAL);
    // The position must be FLOAT3. A normal of any other type is not blended and keeps its copied
    // value.
    if (!position || position->Type != D3DDECLTYPE_FLOAT3) return D3DERR_INVALIDCALL;
    const UINT stride = format_.stride;
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(dest);
    // Copying the whole buffer first carries over every other element, and every vertex without
    // influences. When source and dest are one buffer, the copy is skipped and each vertex is
    // blended in place, since its own position and normal are read before being written.
    if (in != out) std::memmove(out, in, size_t(numVertices_) * stride);
    const auto influences = InfluencesPerVertex(numVertices_);
    const bool hasNormal = normal && normal->Type == D3DDECLTYPE_FLOAT3;
    for (DWORD v = 0; v < numVertices_; ++v) {
        // A vertex with no positive weights keeps its copied position rather than collapsing to
        // the origin.
        if (influences[v].empty()) continue;
        // The result is the weighted sum of the per-bone transformed positions, using the weights
        // as stored. So one bone of weight 0.5 with an identity matrix halves the position.
        D3DXVECTOR3 p, n(0, 0, 0), sumP(0, 0, 0), sumN(0, 0, 0);
        std::memcpy(&p, in + size_t(v) * stride + position->Offset, sizeof p);
        if (hasNormal) std::memcpy(&n, in + size_t(v) * stride + normal->Offset, sizeof n);
        for (const Influence& i : influences[v]) {
            D3DXVECTOR3 tp, tn;
            // TransformCoord applies translation and divides by w.
            D3DXVec3TransformCoord(&tp, &p, &transforms[i.bone]);
            sumP += tp * i.weight;
            if (hasNormal) {
                // Without inverse-transposes, the bone matrix itself turns the normal; the summed
                // normal is written as is, not renormalised.
                D3DXVec3TransformNormal(&tn, &n, invTranspose ? &invTranspose[i.bone] : &transforms[i.bone]);
                sumN += tn * i.weight;
            }
        }
        std::memcpy(out + size_t(v) * stride + position->Offset, &sumP, sizeof sumP);
        if (hasNormal) std::memcpy(out + size_t(v) * stride + normal->Offset, &sumN, sizeof sumN);
    }
    return D3D_OK;
}

HRESULT SkinInfo::ConvertToIndexedBlendedMesh(LPD3DXMESH mesh, DWORD options, DWORD paletteSize, const DWORD*,
                                              LPDWORD adjacencyOut, DWORD* faceRemap, LPD3DXBUFFER* vertexRemap,
                                              DWORD* maxVertexInfl, DWORD* numCombinations,
                                              LPD3DXBUFFER* combinationTable, LPD3DXMESH* out) {
    // Outputs are nulled first, so every early failure leaves them null.
    if (out) *out = nullptr;
    if (vertexRemap) *vertexRemap = nullptr;
    if (combinationTable) *combinationTable = nullptr;
    // The incoming adjacency parameter is unnamed and never read. The palette must hold at least
    // one bone.
    if (!mesh || !out || paletteSize == 0) return D3DERR_INVALIDCALL;
    MeshArrays source;
    HRESULT hr = orv::d3dx9::ReadMesh(mesh, source);
    if (FAILED(hr)) return hr;
    const DWORD vertexCount = source.NumVertices();
    // Influences are indexed by the vertex numbers given at creation, so they only fit a mesh with
    // that many vertices.
    if (vertexCount != numVertices_) {
        orv::d3dx9::LogError("skin: made for %u vertices, the mesh has %u", numVertices_, vertexCount);
        return D3DXERR_INVALIDDATA;
    }
    const D3DVERTEXELEMENT9* position = source.format.Find(D3DDECLUSAGE_POSITION);
    if (!position || position->Type != D3DDECLTYPE_FLOAT3) return D3DERR_INVALIDCALL;

    // Up to four bones per vertex, the strongest, weights normalised.
    auto influences = InfluencesPerVertex(vertexCount);
    // Starts at 1, so a mesh with no weighted vertex still gets its blend-index element and no
    // weight element.
    DWORD maxInfluences = 1;
    for (auto& list : influences) {
        // The lists are sorted by falling weight, so the four kept are the strongest. For example,
        // 0.6, 0.3, 0.2, 0.1, 0.05 drop 0.05; the total is 1.2, giving 0.5, 0.25, 0.1667 and
        // 0.0833. An empty list skips the division.
        if (list.size() > 4) list.resize(4);
        float total = 0;
        for (const Influence& i : list) total += i.weight;
        for (Influence& i : list) i.weight /= total;
        maxInfluences = std::max<DWORD>(maxInfluences, static_cast<DWORD>(list.size()));
    }

    // Faces of one material in file order, cut into groups whose bones fit the palette.
    std::vector<DWORD> order(source.NumFaces());
    for (DWORD f = 0; f < order.size(); ++f) order[f] = f;
    // The stable sort gathers faces by attribute while keeping the original face order inside each
    // attribute.
    std::stable_sort(order.begin(), order.end(),
                     [&](DWORD a, DWORD b) { return source.attributes[a] < source.attributes[b]; });
    // A run of faces of one attribute; bones lists the palette in slot order.
    struct Group {
        DWORD attribute;
        std::vector<DWORD> faces;
        std::vector<DWORD> bones;  // palette entry -> bone
    };
    std::vector<Group> groups;
    // Greedy and single pass: a face joins the last group if it has the same attribute and its new
    // bones still fit; otherwise it starts a group. Earlier groups are never revisited. For
    // example, with palette 4 and group bones {0,1,2}, a face needing {2,3} fills it to 4. The
    // next face needing {4} then opens a new group.
    for (DWORD f : order) {
        // The set removes bones shared by the face's three vertices and yields them in ascending
        // order, which is the order new bones take palette slots.
        std::set<DWORD> faceBones;
        for (int k = 0; k < 3; ++k)
            for (const Influence& i : influences[source.indices[size_t(f) * 3 + k]]) faceBones.insert(i.bone);
        // A face whose vertices alone need more distinct bones than the palette holds can never be
        // placed, so the whole conversion fails.
        if (faceBones.size() > paletteSize) {
            orv::d3dx9::LogError("skin: a face needs %zu bones, the palette holds %u", faceBones.size(), paletteSize);
            return D3DXERR_TOOMANYINFLUENCES;
        }
        Group* g = groups.empty() || groups.back().attribute != source.attributes[f] ? nullptr : &groups.back();
        if (g) {
            size_t added = 0;
            for (DWORD b : faceBones)
                if (std::find(g->bones.begin(), g->bones.end(), b) == g->bones.end()) ++added;
            if (g->bones.size() + added > paletteSize) g = nullptr;
        }
        if (!g) {
            groups.push_back({source.attributes[f], {}, {}});
            g = &groups.back();
        }
        g->faces.push_back(f);
        for (DWORD b : faceBones)
            if (std::find(g->bones.begin(), g->bones.end(), b) == g->bones.end()) g->bones.push_back(b);
    }

    // Output layout: position, weights (all but the last), palette indices,
    // then the source's other elements.
    std::vector<D3DVERTEXELEMENT9> elements;
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        elements.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = static_cast<WORD>(offset + orv::d3dx9::ElementSize(type));
    };
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    // With 2, 3 or 4 influences this picks FLOAT1, FLOAT2 or FLOAT3, one float fewer than the
    // influences. For example, 4 influences give FLOAT1 plus 2, which is FLOAT3. With 1 influence
    // there is no weight element.
    if (maxInfluences > 1)
        add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + maxInfluences - 2), D3DDECLUSAGE_BLENDWEIGHT, 0);
    // Four one-byte palette slots per vertex, always present.
    add(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0);
    std::vector<std::pair<const D3DVERTEXELEMENT9*, WORD>> copied;  // source element, new offset
    // Position and any blend elements of the source are replaced by the ones above. The rest
    // follow in source order at new offsets; the walk stops at the end marker.
    for (const D3DVERTEXELEMENT9& e : source.format.elements) {
        if (e.Stream == 0xFF) break;
        if (e.Usage == D3DDECLUSAGE_POSITION || e.Usage == D3DDECLUSAGE_BLENDWEIGHT ||
            e.Usage == D3DDECLUSAGE_BLENDINDICES)
            continue;
        copied.push_back({&e, offset});
        add(e.Type, e.Usage, e.UsageIndex);
    }
    elements.push_back(D3DDECL_END());

    MeshArrays target;
    // Parsing the built declaration gives the new stride and the lookup used below.
    if (!orv::d3dx9::MakeFormat(elements.data(), target.format)) return D3DERR_INVALIDCALL;
    target.options = options;
    const UINT stride = target.format.stride;
    std::vector<DWORD> newToOld, newFaceToOld;
    std::vector<uint8_t> table;
    const DWORD palette = paletteSize;
    try {
        // One D3DXBONECOMBINATION per group, then a palette-sized array of bone ids per group,
        // zero-filled. The BoneId pointers are filled only in the output buffer, because they must
        // point into that buffer.
        table.assign(groups.size() * (sizeof(D3DXBONECOMBINATION) + palette * sizeof(DWORD)), 0);
        for (size_t gi = 0; gi < groups.size(); ++gi) {
            const Group& g = groups[gi];
            const DWORD vertexStart = static_cast<DWORD>(newToOld.size());
            const DWORD faceStart = target.NumFaces();
            // Per group, UINT_MAX marks an old vertex not yet copied. A vertex used by faces in
            // two groups gets a copy in each, because its palette slots differ between groups.
            std::vector<DWORD> remap(vertexCount, UINT_MAX);
            for (DWORD f : g.faces) {
                for (int k = 0; k < 3; ++k) {
                    const uint32_t old = source.indices[size_t(f) * 3 + k];
                    if (remap[old] == UINT_MAX) {
                        remap[old] = static_cast<DWORD>(newToOld.size());
                        newToOld.push_back(old);
                    }
                    target.indices.push_back(remap[old]);
                }
                // The new mesh's attribute is the group number; the material's attribute goes into
                // the combination's AttribId instead.
                target.attributes.push_back(static_cast<DWORD>(gi));
                newFaceToOld.push_back(f);
            }
            // One attribute range per group. Faces and vertices of a group are contiguous because
            // groups are emitted in turn.
            target.table.push_back({static_cast<DWORD>(gi), faceStart, static_cast<DWORD>(g.faces.size()),
                                    vertexStart, static_cast<DWORD>(newToOld.size()) - vertexStart});
            auto* c = reinterpret_cast<D3DXBONECOMBINATION*>(table.data()) + gi;
            c->AttribId = g.attribute;
            c->FaceStart = faceStart;
            c->FaceCount = static_cast<DWORD>(g.faces.size());
            c->VertexStart = vertexStart;
            c->VertexCount = static_cast<DWORD>(newToOld.size()) - vertexStart;
        }
        // The vertex buffer is sized only once all groups are known.
        target.vertices.assign(newToOld.size() * stride, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Null when at most one influence was kept, in which case no weights are written.
    const D3DVERTEXELEMENT9* weightsOut = target.format.Find(D3DDECLUSAGE_BLENDWEIGHT);
    const D3DVERTEXELEMENT9* indicesOut = target.format.Find(D3DDECLUSAGE_BLENDINDICES);
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const auto* c = reinterpret_cast<const D3DXBONECOMBINATION*>(table.data()) + gi;
        for (DWORD v = c->VertexStart; v < c->VertexStart + c->VertexCount; ++v) {
            const uint8_t* in = &source.vertices[size_t(newToOld[v]) * source.format.stride];
            uint8_t* o = &target.vertices[size_t(v) * stride];
            // The source position is FLOAT3, checked above, hence 12 bytes.
            std::memcpy(o, in + position->Offset, 12);
            for (const auto& [e, at] : copied) std::memcpy(o + at, in + e->Offset, orv::d3dx9::ElementSize(e->Type));
            // Unused entries stay weight 0 at slot 0, which adds nothing.
            float weights[4] = {0, 0, 0, 0};
            uint8_t slots[4] = {0, 0, 0, 0};
            const auto& list = influences[newToOld[v]];
            // Each bone is always found, because the group's palette took every bone of every
            // vertex of its faces.
            for (size_t k = 0; k < list.size(); ++k) {
                weights[k] = list[k].weight;
                const auto& bones = groups[gi].bones;
                slots[k] = static_cast<uint8_t>(std::find(bones.begin(), bones.end(), list[k].bone) - bones.begin());
            }
            // Only ElementSize of the weight type is copied, so the last normalised weight is not
            // stored. For example, three influences 0.5, 0.3, 0.2 in a FLOAT2 element store 0.5
            // and 0.3.
            if (weightsOut) std::memcpy(o + weightsOut->Offset, weights, orv::d3dx9::ElementSize(weightsOut->Type));
            std::memcpy(o + indicesOut->Offset, slots, 4);
        }
    }

    IDirect3DDevice9* device = nullptr;
    // The device comes from the source mesh; the reference GetDevice hands out is released once
    // the mesh is built.
    mesh->GetDevice(&device);
    hr = orv::d3dx9::BuildMesh(device, target, out);
    if (device) device->Release();
    if (FAILED(hr)) return hr;

    ID3DXBuffer* buffer = nullptr;
    // The table is copied, then each BoneId is pointed at its own row inside the buffer. Palette
    // entries past the group's bones are UINT_MAX.
    if (combinationTable) {
        hr = D3DXCreateBuffer(static_cast<DWORD>(table.size()), &buffer);
        if (FAILED(hr)) {
            (*out)->Release();
            *out = nullptr;
            return hr;
        }
        auto* base = static_cast<uint8_t*>(buffer->GetBufferPointer());
        std::memcpy(base, table.data(), table.size());
        auto* combos = reinterpret_cast<D3DXBONECOMBINATION*>(base);
        auto* ids = reinterpret_cast<DWORD*>(base + groups.size() * sizeof(D3DXBONECOMBINATION));
        for (size_t gi = 0; gi < groups.size(); ++gi) {
            combos[gi].BoneId = ids + gi * palette;
            for (DWORD k = 0; k < palette; ++k)
                combos[gi].BoneId[k] = k < groups[gi].bones.size() ? groups[gi].bones[k] : UINT_MAX;
        }
        *combinationTable = buffer;
    }
    // If the buffer cannot be made, the vertex remap stays null and the call still succeeds. New
    // vertex i came from old vertex newToOld[i].
    if (vertexRemap && SUCCEEDED(D3DXCreateBuffer(static_cast<DWORD>(newToOld.size() * sizeof(DWORD)), vertexRemap)))
        std::memcpy((*vertexRemap)->GetBufferPointer(), newToOld.data(), newToOld.size() * sizeof(DWORD));
    // The caller's array needs one entry per face; new face i came from old face newFaceToOld[i].
    if (faceRemap) std::copy(newFaceToOld.begin(), newFaceToOld.end(), faceRemap);
    if (adjacencyOut) {
        // Adjacency is rebuilt from the new mesh with exact position matching (epsilon 0), since
        // faces were reordered and vertices duplicated.
        const auto adj = orv::d3dx9::AdjacencyFromPointReps(target, orv::d3dx9::PointReps(target, 0.0f));
        std::copy(adj.begin(), adj.end(), adjacencyOut);
    }
    if (maxVertexInfl) *maxVertexInfl = maxInfluences;
    if (numCombinations) *numCombinations = static_cast<DWORD>(groups.size());
    return D3D_OK;
}

// The output is written only when allocation succeeds; both callers null it beforehand.
HRESULT CreateSkin(DWORD vertices, const VertexFormat& format, DWORD bones, LPD3DXSKININFO* skin) {
    try {
        *skin = new SkinInfo(vertices, format, bones);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

}  // namespace

// Any vertex and bone counts are accepted, zero included; only a null output or an unparsable
// declaration is refused.
HRESULT WINAPI D3DXCreateSkinInfo(DWORD NumVertices, const D3DVERTEXELEMENT9* pDeclaration, DWORD NumBones,
                                  LPD3DXSKININFO* ppSkinInfo) {
    if (!ppSkinInfo) return D3DERR_INVALIDCALL;
    *ppSkinInfo = nullptr;
    VertexFormat format;
    if (!orv::d3dx9::MakeFormat(pDeclaration, format)) return D3DERR_INVALIDCALL;
    return CreateSkin(NumVertices, format, NumBones, ppSkinInfo);
}

HRESULT WINAPI D3DXCreateSkinInfoFVF(DWORD NumVertices, DWORD FVF, DWORD NumBones, LPD3DXSKININFO* ppSkinInfo) {
    if (!ppSkinInfo) return D3DERR_INVALIDCALL;
    *ppSkinInfo = nullptr;
    VertexFormat format;
    // Same as above, with the format built from an FVF code.
    if (!orv::d3dx9::MakeFormatFromFvf(FVF, format)) return D3DERR_INVALIDCALL;
    return CreateSkin(NumVertices, format, NumBones, ppSkinInfo);
}
