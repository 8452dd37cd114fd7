/*
 * Builds the frames and mesh containers that D3DX asks for while loading a mesh hierarchy. Each
 * container holds a mesh with normals, an adjacency array and a material list resolved through the
 * resource manager under ids of the form "part_index", with textures loaded through the manager's
 * texture cache. Skinned parts are converted to an indexed blended mesh whose bone indices are
 * read as a colour. DestroyMeshContainer releases everything a container took, and
 * CreateMeshContainer also calls it on its own failure paths.
 */
#include "engine/assets/CAllocateHierarchy.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/assets/MaterialUnit.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/ResourceManager.h"
#include "engine/core/Environment.h"
#include "engine/core/MessageTable.h"

namespace Quorvex {

namespace {

// Null gives null. The copy is freed with delete[] in DestroyFrame and DestroyMeshContainer.
char* CopyName(const char* name) {
    if (!name) return nullptr;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}

// Texture names inside `.x` files are file names of at most this many bytes.
constexpr size_t kMaxTextureName = 260;

// The name's bytes are kept whatever they are, so that it opens the file it names.
std::wstring TextureName(const char* bytes) {
    // strnlen stops after 260 bytes, so a name without a terminator is read no further.
    return Utf8ToWide(std::string_view(bytes, strnlen(bytes, kMaxTextureName)));
}

void CopyColors(MaterialUnit* material, const D3DMATERIAL9& source) {
    material->m_colors.Diffuse = source.Diffuse;
    material->m_colors.Ambient = source.Ambient;
    material->m_colors.Specular = source.Specular;
    material->m_colors.Emissive = source.Emissive;
    material->m_colors.Power = source.Power;
}

}  // namespace

CAllocateHierarchy::CAllocateHierarchy(MeshUnit* mesh, IResourceManager* manager, DWORD key)
    : m_pMesh(mesh), m_pManager(manager), m_key(key) {}

// Example: part "Body" and index 2 give "Body_2", and a part without a name gives "_2". Parts of
// the same name therefore share materials across meshes.
std::string CAllocateHierarchy::MaterialId(const char* partName, DWORD index) {
    return std::string(partName ? partName : "") + "_" + std::to_string(index);
}

// The frame owns its name copy, and both of its matrices start as identity.
HRESULT STDMETHODCALLTYPE CAllocateHierarchy::CreateFrame(LPCSTR name, LPD3DXFRAME* newFrame) {
    if (!newFrame) return D3DERR_INVALIDCALL;
    *newFrame = nullptr;
    MeshFrame* frame = new (std::nothrow) MeshFrame();
    if (!frame) return E_OUTOFMEMORY;
    frame->Name = CopyName(name);
    D3DXMatrixIdentity(&frame->TransformationMatrix);
    D3DXMatrixIdentity(&frame->CombinedTransformationMatrix);
    *newFrame = frame;
    return S_OK;
}

// Frees only this frame's name and the frame itself.
HRESULT STDMETHODCALLTYPE CAllocateHierarchy::DestroyFrame(LPD3DXFRAME frame) {
    if (!frame) return S_OK;
    delete[] frame->Name;
    delete static_cast<MeshFrame*>(frame);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAllocateHierarchy::CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* meshData,
                                                                  const D3DXMATERIAL* materials,
                                                                  const D3DXEFFECTINSTANCE*, DWORD materialCount,
                                                                  const DWORD* adjacency, LPD3DXSKININFO skinInfo,
                                                                  LPD3DXMESHCONTAINER* newContainer) {
    if (!newContainer) return D3DERR_INVALIDCALL;
    *newContainer = nullptr;
    // Only plain meshes with a mesh object are accepted, and a mesh without an FVF is refused.
    if (!meshData || meshData->Type != D3DXMESHTYPE_MESH || !meshData->pMesh) return E_FAIL;
    ID3DXMesh* mesh = meshData->pMesh;
    if (mesh->GetFVF() == 0) return E_FAIL;

    MeshContainer* container = new (std::nothrow) MeshContainer();
    if (!container) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    try {
        container->Name = CopyName(name);
        container->MeshData.Type = D3DXMESHTYPE_MESH;
        IDirect3DDevice9* device = m_pManager->GetDevice();
        // A mesh without normals is cloned with a normal added and its normals computed. A failed
        // clone leaves hr failed, and the container is then destroyed.
        if (!(mesh->GetFVF() & D3DFVF_NORMAL)) {
            ID3DXMesh* withNormals = nullptr;
            hr = mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_NORMAL, device, &withNormals);
            if (SUCCEEDED(hr)) {
                container->MeshData.pMesh = withNormals;
                hr = D3DXComputeNormals(withNormals, nullptr);
            }
        } else {
            // The container takes its own reference, which DestroyMeshContainer releases.
            mesh->AddRef();
            container->MeshData.pMesh = mesh;
        }
        if (SUCCEEDED(hr)) {
            // Three adjacency entries per face: 100 faces give 300 DWORDs. Without file adjacency,
            // every edge is marked 0xFFFFFFFF.
            const DWORD faces = mesh->GetNumFaces();
            container->pAdjacency = new DWORD[size_t(faces) * 3];
            if (adjacency)
                std::memcpy(container->pAdjacency, adjacency, size_t(faces) * 3 * sizeof(DWORD));
            else
                std::fill_n(container->pAdjacency, size_t(faces) * 3, 0xFFFFFFFFu);
            hr = SetupMaterials(container, materials, materialCount);
        }
        // The mesh moves to pSourceMesh and MeshData.pMesh is emptied, because GenerateSkinnedMesh
        // builds the drawn mesh from the source. Bones without an offset matrix get identity.
        if (SUCCEEDED(hr) && skinInfo) {
            skinInfo->AddRef();
            container->pSkinInfo = skinInfo;
            container->pSourceMesh = container->MeshData.pMesh;
            container->MeshData.pMesh = nullptr;
            const DWORD bones = skinInfo->GetNumBones();
            container->boneOffsetMatrices.resize(bones);
            for (DWORD i = 0; i < bones; ++i) {
                const D3DXMATRIX* offset = skinInfo->GetBoneOffsetMatrix(i);
                if (offset)
                    container->boneOffsetMatrices[i] = *offset;
                else
                    D3DXMatrixIdentity(&container->boneOffsetMatrices[i]);
            }
            hr = GenerateSkinnedMesh(container);
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    // Every field is null-checked or released through SAFE_RELEASE there, so a container built
    // only partly can be passed to it.
    if (FAILED(hr)) {
        DestroyMeshContainer(container);
        return hr;
    }
    *newContainer = container;
    return S_OK;
}

HRESULT CAllocateHierarchy::SetupMaterials(MeshContainer* container, const D3DXMATERIAL* materials,
                                           DWORD materialCount) {
    IDirect3DDevice9* device = m_pManager->GetDevice();
    if (!materials) materialCount = 0;
    // Each container gets at least one material entry. A part with zero file materials, or a null
    // material array, gets the one shared entry.
    container->NumMaterials = std::max<DWORD>(materialCount, 1);
    container->materials.reserve(container->NumMaterials);

    if (materialCount == 0) {
        // Parts without file materials share the plain white material of the
        // empty id.
        auto* shared = dynamic_cast<MaterialUnit*>(m_pManager->GetResource(""));
        // The shared material is created and registered once. The AddRef on either path is the
        // container's reference, released in DestroyMeshContainer.
        if (!shared) {
            shared = new MaterialUnit("");
            shared->AddRef();
            shared->m_colors.Diffuse = shared->m_colors.Ambient = shared->m_colors.Specular =
                shared->m_colors.Emissive = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
            shared->m_colors.Power = 0.0f;
            m_pManager->SetResource("", shared);
            container->materials.push_back(shared);
        } else {
            shared->AddRef();
            container->materials.push_back(shared);
        }
        return S_OK;
    }

    for (DWORD i = 0; i < materialCount; ++i) {
        const std::string id = MaterialId(container->Name, i);
        auto* material = dynamic_cast<MaterialUnit*>(m_pManager->GetResource(id.c_str()));
        // An already registered id is reused as it stands, so the first mesh loaded with this part
        // name decides its colours and texture.
        if (material) {
            material->AddRef();
            container->materials.push_back(material);
            continue;
        }
        material = new MaterialUnit(id.c_str());
        material->AddRef();
        container->materials.push_back(material);
        // If registration fails, the new material stays in the list but keeps its default colours
        // and no texture.
        if (m_pManager->SetResource(id.c_str(), material) < 0) continue;
        CopyColors(material, materials[i].MatD3D);
        // Without a texture name the material keeps only the file's colours.
        if (!materials[i].pTextureFilename || !materials[i].pTextureFilename[0]) continue;

        // The bare name first (it may sit beside the program), then the
        // environment's texture folder; only the last try reports a miss,
        // naming the file (the terminal once, however many parts use it).
        const std::wstring file = TextureName(materials[i].pTextureFilename);
        IDirect3DTexture9* texture = nullptr;
        TextureCache& textures = m_pManager->GetTextureCache();
        if (textures.Load(file.c_str(), device, m_key, false, &texture) < 0) {
            // Without an environment the second try uses the folder "./data/texture".
            const wchar_t* folder = g_pEnvironment ? g_pEnvironment->GetTextureDirectory() : L"./data/texture";
            const std::wstring second = std::wstring(folder) + L"/" + file;
            if (textures.Load(second.c_str(), device, m_key, true, &texture) < 0) {
                // On a miss the material keeps the file's colours without a texture, and the loop
                // goes on to the next material.
                MessageTable::Log(MessageId::TextureLoadFailed, L"CAllocateHierarchy::CreateMeshContainer");
                continue;
            }
        }
        material->SetTexture(-1, texture);
        // Drops the reference that Load handed back once the texture has been given to the
        // material.
        texture->Release();
    }
    return S_OK;
}

// Releases every reference CreateMeshContainer and GenerateSkinnedMesh took, including the
// extrusion mesh and the blended and source meshes.
HRESULT STDMETHODCALLTYPE CAllocateHierarchy::DestroyMeshContainer(LPD3DXMESHCONTAINER base) {
    if (!base) return S_OK;
    auto* container = static_cast<MeshContainer*>(base);
    delete[] container->Name;
    delete[] container->pAdjacency;
    delete[] container->pMaterials;  // never filled here: the list below holds the materials
    for (MaterialUnit* material : container->materials)
        if (material) material->Release();
    container->materials.clear();
    if (container->pExtrusion) {
        SAFE_RELEASE(container->pExtrusion->mesh);
        delete container->pExtrusion;
    }
    SAFE_RELEASE(container->pBoneCombinationBuf);
    SAFE_RELEASE(container->MeshData.pMesh);
    SAFE_RELEASE(container->pSkinInfo);
    SAFE_RELEASE(container->pSourceMesh);
    delete container;
    return S_OK;
}

// Any previous blended mesh and bone combination buffer are released first, so the conversion can
// run again on the same container. The palette is capped at MeshUnit::MaxPaletteEntries.
HRESULT CAllocateHierarchy::GenerateSkinnedMesh(MeshContainer* container) {
    if (!container->pSkinInfo || !container->pSourceMesh) return S_OK;
    SAFE_RELEASE(container->MeshData.pMesh);
    SAFE_RELEASE(container->pBoneCombinationBuf);

    ID3DXSkinInfo* skin = container->pSkinInfo;
    const DWORD bones = skin->GetNumBones();
    container->NumPaletteEntries = std::min(bones, MeshUnit::MaxPaletteEntries);

    const D3DCAPS9* caps = m_pManager->GetDeviceCaps();
    DWORD options = D3DXMESHOPT_VERTEXCACHE | D3DXMESH_MANAGED;
    container->UseSoftwareVP = 0;
    // Without caps, or below vertex shader 1.1, the mesh is built in system memory and flagged for
    // software vertex processing.
    if (!caps || caps->VertexShaderVersion < D3DVS_VERSION(1, 1)) {
        container->UseSoftwareVP = 1;
        options = D3DXMESHOPT_VERTEXCACHE | D3DXMESH_SYSTEMMEM;
    }

    ID3DXMesh* blended = nullptr;
    // Fills the influence count, the attribute group count and the bone combination buffer that
    // drawing uses.
    HRESULT hr = skin->ConvertToIndexedBlendedMesh(
        container->pSourceMesh, options, container->NumPaletteEntries, container->pAdjacency, nullptr, nullptr,
        nullptr, &container->NumInfl, &container->NumAttributeGroups, &container->pBoneCombinationBuf, &blended);
    if (FAILED(hr)) return hr;

    // Position with its blend weights, normal, one set of texture
    // coordinates, palette indices in the last beta.
    const DWORD fvf = blended->GetFVF();
    const DWORD wanted = (fvf & D3DFVF_POSITION_MASK) | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4;
    // The wanted FVF keeps the blended mesh's own position type, so only the other parts of the
    // layout change. A failed clone keeps the unconverted mesh.
    if (fvf != 0 && fvf != wanted) {
        ID3DXMesh* cloned = nullptr;
        hr = blended->CloneMeshFVF(blended->GetOptions(), wanted, m_pManager->GetDevice(), &cloned);
        if (SUCCEEDED(hr)) {
            blended->Release();
            blended = cloned;
        }
    }
    // Stored before hr is checked, so the container owns the mesh and releases it even when the
    // clone failed.
    container->MeshData.pMesh = blended;
    if (FAILED(hr)) return hr;

    // The effect reads the indices as a colour, which a GL stream delivers
    // as four normalised bytes.
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    hr = blended->GetDeclaration(declaration);
    if (FAILED(hr)) return hr;
    // The declaration ends at the element whose stream is 0xFF. Only blend indices with usage
    // index 0 are retyped.
    for (D3DVERTEXELEMENT9* e = declaration; e->Stream != 0xFF; ++e)
        if (e->Usage == D3DDECLUSAGE_BLENDINDICES && e->UsageIndex == 0) e->Type = D3DDECLTYPE_D3DCOLOR;
    hr = blended->UpdateSemantics(declaration);
    if (FAILED(hr)) return hr;

    // Reserves a matrix for every bone, not only the capped palette count.
    m_pManager->ReserveMatrices(static_cast<int>(bones));
    return S_OK;
}

}  // namespace Quorvex
