// MeshUnit::BuildExtrusionMesh: the faces-apart copy of a mesh that the
// motion-blur pass stretches along the motion.
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/assets/MeshUnit.h"

namespace Quorvex {

namespace {

// Position then normal, 24 bytes in all, matching the offsets 0 and 12 of kExtrusionDeclaration,
// so the vertex array can be copied into the mesh buffer as it is.
struct ExtrusionVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};

const D3DVERTEXELEMENT9 kExtrusionDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    D3DDECL_END()};

// An edge of one face's copy, waiting for the face on its other side: the
// two new vertices at the edge's first and second point.
struct OpenEdge {
    DWORD first;
    DWORD second;
    // The face's subset id, which is passed on to the quad that joins it.
    DWORD attribute;
};

// Packs a directed edge into one key, with from in the high half. For example, (3, 5) and (5, 3)
// give different keys, so a lookup with the points swapped finds the neighbouring face's copy.
uint64_t EdgeKey(DWORD from, DWORD to) { return (uint64_t(from) << 32) | to; }

class ExtrusionBuilder {
public:
    std::vector<ExtrusionVertex> vertices;
    std::vector<DWORD> indices;
    // One subset id per triangle, in the same order as the index triples.
    std::vector<DWORD> attributes;

    void AddTriangle(DWORD a, DWORD b, DWORD c, DWORD attribute) {
        indices.insert(indices.end(), {a, b, c});
        attributes.push_back(attribute);
    }

    // Joins two copies of one edge (a from p to q, b from q to p) with a
    // quad that is flat while the faces touch.
    void Join(const OpenEdge& a, const OpenEdge& b) {
        // With a running p to q and b running q to p, the two triangles are (q, p, p) and (q, p,
        // q) by position. Both have zero area until the two faces' copies move apart.
        AddTriangle(a.second, a.first, b.second, a.attribute);
        AddTriangle(a.second, b.second, b.first, a.attribute);
    }

    // Records the edge (from, to) of a face copy, or joins it with the copy
    // of the face on its other side.
    void AddEdge(DWORD from, DWORD to, DWORD first, DWORD second, DWORD attribute) {
        if (from == to) return;  // a degenerate face has nothing to join here
        // Keys are point representatives, so faces that meet at coincident but separate vertices
        // still find each other; the twin is sought in the reverse direction.
        auto twin = m_open.find(EdgeKey(to, from));
        if (twin != m_open.end() && !twin->second.empty()) {
            // Where more than two faces share an edge, each new copy pairs with the copy most
            // recently left open.
            Join(twin->second.back(), OpenEdge{first, second, attribute});
            twin->second.pop_back();
            return;
        }
        m_open[EdgeKey(from, to)].push_back(OpenEdge{first, second, attribute});
    }

    // Edges without a twin close against a back-facing copy of themselves,
    // so the stretched outline of an open surface stays closed too.
    void CloseOpenEdges() {
        for (auto& [key, list] : m_open) {
            for (const OpenEdge& edge : list) {
                // Copied rather than referenced, because the push_back calls below may move the
                // vector's storage.
                const ExtrusionVertex a = vertices[edge.first];
                const ExtrusionVertex b = vertices[edge.second];
                const DWORD base = static_cast<DWORD>(vertices.size());
                vertices.push_back({b.position, -b.normal});
                vertices.push_back({a.position, -a.normal});
                // The copies are pushed q first, so base to base + 1 runs from q to p, the
                // direction Join expects of its second edge.
                Join(edge, OpenEdge{base, base + 1, edge.attribute});
            }
        }
        m_open.clear();
    }

private:
    std::unordered_map<uint64_t, std::vector<OpenEdge>> m_open;
};

}  // namespace

HRESULT MeshUnit::BuildExtrusionMesh(ID3DXMesh* mesh, ID3DXMesh** extrusion) {
    if (!extrusion) return D3DERR_INVALIDCALL;
    *extrusion = nullptr;
    if (!mesh) return D3DERR_INVALIDCALL;

    IDirect3DDevice9* device = nullptr;
    HRESULT hr = mesh->GetDevice(&device);
    if (FAILED(hr)) return hr;
    ID3DXMesh* source = nullptr;
    // The clone has 32-bit indices, readable system-memory buffers and only a position and normal
    // per vertex. The loop below can therefore read it as ExtrusionVertex records and DWORD
    // triples whatever the source's layout.
    hr = mesh->CloneMesh(D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM, kExtrusionDeclaration, device, &source);
    ID3DXMesh* result = nullptr;
    try {
        const DWORD faces = SUCCEEDED(hr) ? source->GetNumFaces() : 0;
        const DWORD sourceVertices = SUCCEEDED(hr) ? source->GetNumVertices() : 0;
        std::vector<DWORD> adjacency(size_t(faces) * 3);
        std::vector<DWORD> pointReps(sourceVertices);
        // Positions within 0.0001 of each other count as one point, and the point representatives
        // then name one vertex for each such point.
        if (SUCCEEDED(hr)) hr = source->GenerateAdjacency(0.0001f, adjacency.data());
        if (SUCCEEDED(hr)) hr = source->ConvertAdjacencyToPointReps(adjacency.data(), pointReps.data());

        ExtrusionBuilder builder;
        ExtrusionVertex* inVertices = nullptr;
        DWORD* inIndices = nullptr;
        DWORD* inAttributes = nullptr;
        if (SUCCEEDED(hr)) hr = source->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&inVertices));
        if (SUCCEEDED(hr)) {
            hr = source->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&inIndices));
            if (SUCCEEDED(hr)) {
                hr = source->LockAttributeBuffer(D3DLOCK_READONLY, &inAttributes);
                if (SUCCEEDED(hr)) {
                    builder.vertices.reserve(size_t(faces) * 3);
                    // Each face gets three vertices of its own that carry the face's flat normal,
                    // whose direction follows the winding of its corners.
                    for (DWORD f = 0; f < faces; ++f) {
                        const DWORD* corner = &inIndices[size_t(f) * 3];
                        const D3DXVECTOR3& p0 = inVertices[corner[0]].position;
                        const D3DXVECTOR3& p1 = inVertices[corner[1]].position;
                        const D3DXVECTOR3& p2 = inVertices[corner[2]].position;
                        D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0, normal;
                        D3DXVec3Cross(&normal, &e1, &e2);
                        D3DXVec3Normalize(&normal, &normal);
                        const DWORD base = static_cast<DWORD>(builder.vertices.size());
                        for (int k = 0; k < 3; ++k)
                            builder.vertices.push_back({inVertices[corner[k]].position, normal});
                        builder.AddTriangle(base, base + 1, base + 2, inAttributes[f]);
                        for (int k = 0; k < 3; ++k) {
                            const int next = (k + 1) % 3;
                            builder.AddEdge(pointReps[corner[k]], pointReps[corner[next]], base + k, base + next,
                                            inAttributes[f]);
                        }
                    }
                    // By now a closed mesh has no open edge left. For example, a closed
                    // 12-triangle cube gives 36 vertices, 12 face triangles plus 2 for each of its
                    // 18 shared edges, so 48 triangles.
                    builder.CloseOpenEdges();
                    source->UnlockAttributeBuffer();
                }
                source->UnlockIndexBuffer();
            }
            source->UnlockVertexBuffer();
        }

        const DWORD outVertices = static_cast<DWORD>(builder.vertices.size());
        const DWORD outFaces = static_cast<DWORD>(builder.attributes.size());
        // 16-bit indices reach only vertex 65535, so from 65536 vertices on the new mesh takes
        // 32-bit indices.
        const bool wide = outVertices >= 65536;
        // A source with no faces yields no triangles, which is reported as an invalid mesh instead
        // of creating an empty one.
        if (SUCCEEDED(hr) && outFaces == 0) hr = D3DXERR_INVALIDMESH;
        if (SUCCEEDED(hr))
            hr = D3DXCreateMesh(outFaces, outVertices,
                                D3DXMESH_WRITEONLY | D3DXMESH_MANAGED | (wide ? D3DXMESH_32BIT : 0),
                                kExtrusionDeclaration, device, &result);
        void* out = nullptr;
        if (SUCCEEDED(hr) && SUCCEEDED(hr = result->LockVertexBuffer(0, &out))) {
            std::memcpy(out, builder.vertices.data(), builder.vertices.size() * sizeof(ExtrusionVertex));
            result->UnlockVertexBuffer();
        }
        if (SUCCEEDED(hr) && SUCCEEDED(hr = result->LockIndexBuffer(0, &out))) {
            if (wide) {
                std::memcpy(out, builder.indices.data(), builder.indices.size() * sizeof(DWORD));
            } else {
                // Below 65536 vertices every index fits a WORD, so the narrowing copy loses
                // nothing.
                auto* narrow = static_cast<WORD*>(out);
                for (size_t i = 0; i < builder.indices.size(); ++i) narrow[i] = static_cast<WORD>(builder.indices[i]);
            }
            result->UnlockIndexBuffer();
        }
        DWORD* outAttributes = nullptr;
        if (SUCCEEDED(hr) && SUCCEEDED(hr = result->LockAttributeBuffer(0, &outAttributes))) {
            std::memcpy(outAttributes, builder.attributes.data(), builder.attributes.size() * sizeof(DWORD));
            result->UnlockAttributeBuffer();
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (source) source->Release();
    // GetDevice added a reference, and it is dropped here on every path that got past it.
    device->Release();
    // On failure the partly built result is released and *extrusion stays null; on success the
    // caller owns its one reference.
    if (FAILED(hr)) {
        if (result) result->Release();
        return hr;
    }
    *extrusion = result;
    return S_OK;
}

}  // namespace Quorvex
