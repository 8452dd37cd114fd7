/*
 * Loads a mesh hierarchy from an X file through an allocator that builds MeshFrame and
 * MeshContainer nodes, indexes its frames and parts by name, and draws it through a ShaderAdapter.
 * A load fills m_pRootFrame and m_pAnimController and points each skinned container's bones at
 * their frames' combined matrices. It then builds the bounding sphere, the frame-matrix list and
 * the name maps; DestroyHierarchy undoes all of it. ResetBoneMatrices and UpdateFrameMatrices
 * recompute the combined matrices. DrawFrameHierarchy then walks the frames and sets per-container
 * members, which the shader reads back through this object while it applies each subset.
 */
#include "engine/assets/MeshUnit.h"

#include <new>
#include <string>

#include "engine/assets/CAllocateHierarchy.h"
#include "engine/assets/MaterialUnit.h"
#include "engine/assets/MeshUnit_CalcData.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/shaders/ShaderAdapter.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/FileBytes.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/Utility.h"

namespace Quorvex {

namespace {

constexpr const wchar_t* kLoadSource = L"MeshUnit::LoadMesh";

void LogLoadStep(const wchar_t* text) { MessageLogManager::Instance().Log(LogLevel::Error, kLoadSource, text); }

}  // namespace

// m_pCalcData is the owner's render parameter when that is a MeshUnit_CalcData, and null
// otherwise; with null, DrawFrameHierarchy draws nothing.
MeshUnit::MeshUnit(IResourceManager* owner, const char* name)
    : m_name(name ? name : ""),
      m_pOwner(owner),
      m_pCalcData(owner ? dynamic_cast<MeshUnit_CalcData*>(owner->GetRenderParameter()) : nullptr) {}

MeshUnit::~MeshUnit() {
    DestroyHierarchy();
    SetShader(nullptr);
}

HRESULT STDMETHODCALLTYPE MeshUnit::QueryInterface(REFIID, void** object) {
    if (object) *object = this;
    return S_OK;
}

ULONG STDMETHODCALLTYPE MeshUnit::AddRef() { return IncrementReference(); }

ULONG STDMETHODCALLTYPE MeshUnit::Release() {
    if (GetReferenceCount() > 1) return DecrementReference();
    DebugPrint(L"メッシュRelease()削除 ID:\"%s\"(addr:%d)\r\n", m_name, this);
    return DecrementReference();
}

void MeshUnit::SetShader(ShaderAdapter* shader) {
    // The new shader is counted before the old one is released, so setting the current shader
    // again never frees it.
    if (shader) shader->AddRef();
    ShaderAdapter* old = m_pShader;
    m_pShader = shader;
    if (old) old->Release();
}

// ---------------------------------------------------------------------------
// Loading

int MeshUnit::LoadMesh(const wchar_t* path, DWORD key) {
    FileBytes bytes;
    // The file actually read (maybe a scrambled copy) names the failure; the
    // game goes on without the mesh.
    std::string file, why;
    if (ReadAsset(path, key, bytes, file, why) < 0) {
        // With a null path only the error log line is written, and no failure report.
        if (path) ReportFailure(file, why + "; the mesh is left out");
        LogLoadStep(L"Xファイルの読み込みに失敗。");
        return -1;
    }
    const DWORD size = static_cast<DWORD>(bytes.size());
    // An empty file is refused here, so the X loader never gets a zero-length buffer.
    if (size == 0) {
        ReportFailure(file, "the file is empty; the mesh is left out");
        LogLoadStep(L"Xファイルの読み込みに失敗。");
        return -1;
    }
    // The loader's own line gives the reason under the file's name.
    const FailureSubject subject(file);
    if (LoadMeshFromMemory(bytes.data(), size, key) < 0) {
        LogLoadStep(L"スキンメッシュの作成に失敗。");
        return -3;
    }
    return 0;
}

int MeshUnit::LoadMeshFromMemory(const void* bytes, DWORD size, DWORD key) {
    // A second load replaces the first: the old hierarchy, controller and lookup tables are freed
    // before anything is parsed.
    DestroyHierarchy();
    // Stored because DestroyHierarchy builds its allocator with the same key the hierarchy was
    // loaded with.
    m_key = key;
    IDirect3DDevice9* device = m_pOwner ? m_pOwner->GetDevice() : nullptr;
    HRESULT hr;
    // Names the step that failed. Each stage overwrites it before it runs, so the log line points
    // at the first step that did not succeed.
    const wchar_t* failedStep = L"Xファイルからのスキンメッシュ作成に失敗";
    try {
        CAllocateHierarchy allocator(this, m_pOwner, key);
        D3DXFRAME* root = nullptr;
        ID3DXAnimationController* controller = nullptr;
        // Without an owner there is no device, so the load fails as an invalid call.
        hr = m_pOwner ? D3DXLoadMeshHierarchyFromXInMemory(bytes, size, D3DXMESH_MANAGED, device, &allocator, nullptr,
                                                           &root, &controller)
                      : D3DERR_INVALIDCALL;
        if (SUCCEEDED(hr)) {
            // Stored before the later steps, so a failure below still frees them through
            // DestroyHierarchy.
            m_pRootFrame = root;
            m_pAnimController = controller;
            failedStep = L"SetupBoneMatrixPointers";
            hr = SetupBoneMatrixPointers(m_pRootFrame);
        }
        if (SUCCEEDED(hr)) {
            failedStep = L"D3DXFrameCalculateBoundingSphere";
            hr = D3DXFrameCalculateBoundingSphere(m_pRootFrame, &m_boundingCenter, &m_boundingRadius);
        }
        if (SUCCEEDED(hr)) {
            failedStep = L"SetupCombinedTransMatrixPointers";
            // These two steps return nothing; only running out of memory in their containers can
            // stop them, and that is caught below.
            SetupCombinedTransMatrixPointers(m_pRootFrame);
            failedStep = L"SetupContainerMap";
            SetupContainerMap(m_pRootFrame);
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        LogLoadStep(failedStep);
        // A failed load leaves the unit with no hierarchy, as before any load, and does not change
        // its shader.
        DestroyHierarchy();
        return hr;
    }
    ShaderManager* shaders = m_pCalcData ? m_pCalcData->GetShaderManager() : nullptr;
    // Every successful load selects MeshDefaultShader again. With no calc data or no shader
    // manager, the shader becomes null and the mesh is not drawn.
    SetShader(shaders ? shaders->GetShader("MeshDefaultShader") : nullptr);
    return 0;
}

void MeshUnit::DestroyHierarchy() {
    // Cleared first, because it may point into a container that is about to be freed.
    m_pCurrentContainer = nullptr;
    if (m_pRootFrame) {
        CAllocateHierarchy allocator(this, m_pOwner, m_key);
        D3DXFrameDestroy(m_pRootFrame, &allocator);
        m_pRootFrame = nullptr;
    }
    SAFE_RELEASE(m_pAnimController);
    // The matrix list and both name maps hold pointers into the destroyed frames, so they must be
    // emptied with them.
    m_frameMatrices.clear();
    m_frameMap.clear();
    m_parts.clear();
    m_boundingCenter = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_boundingRadius = 0.0f;
}

HRESULT MeshUnit::SetupBoneMatrixPointers(D3DXFRAME* frame) {
    for (; frame; frame = frame->pFrameSibling) {
        for (D3DXMESHCONTAINER* base = frame->pMeshContainer; base; base = base->pNextMeshContainer) {
            auto* container = static_cast<MeshContainer*>(base);
            if (!container->pSkinInfo) continue;
            const DWORD bones = container->pSkinInfo->GetNumBones();
            container->boneMatrixPtrs.assign(bones, nullptr);
            for (DWORD i = 0; i < bones; ++i) {
                auto* bone =
                    static_cast<MeshFrame*>(D3DXFrameFind(m_pRootFrame, container->pSkinInfo->GetBoneName(i)));
                // A bone name with no frame of that name fails the whole load with E_FAIL.
                if (!bone) return E_FAIL;
                // The pointer stays valid as long as the hierarchy does, so the palette built at
                // draw time reads each bone's current combined matrix.
                container->boneMatrixPtrs[i] = &bone->CombinedTransformationMatrix;
            }
        }
        const HRESULT hr = SetupBoneMatrixPointers(frame->pFrameFirstChild);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

void MeshUnit::SetupCombinedTransMatrixPointers(D3DXFRAME* frame) {
    if (!frame) return;
    D3DXMATRIX* combined = &static_cast<MeshFrame*>(frame)->CombinedTransformationMatrix;
    // The order is the frame, then its later siblings with their subtrees, then its own children.
    // WalkFrames numbers frames in the same order: a root R with children A (which has child C)
    // and B gives R, A, B, C with indices 0 to 3.
    m_frameMatrices.push_back(combined);
    // emplace keeps the first frame of a given name, and every unnamed frame shares the key "".
    m_frameMap.emplace(frame->Name ? frame->Name : "", combined);
    SetupCombinedTransMatrixPointers(frame->pFrameSibling);
    SetupCombinedTransMatrixPointers(frame->pFrameFirstChild);
}

void MeshUnit::SetupContainerMap(D3DXFRAME* frame) {
    if (!frame) return;
    // Only a frame's first container is indexed, under its name or "", and a later part with the
    // same name does not replace an earlier one.
    if (D3DXMESHCONTAINER* container = frame->pMeshContainer)
        m_parts.emplace(container->Name ? container->Name : "", static_cast<MeshContainer*>(container));
    SetupContainerMap(frame->pFrameSibling);
    SetupContainerMap(frame->pFrameFirstChild);
}

// ---------------------------------------------------------------------------
// Lookups

MeshContainer* MeshUnit::FindMaterialList(const char* partName) const {
    auto found = m_parts.find(partName ? partName : "");
    return found == m_parts.end() ? nullptr : found->second;
}

MeshContainer* MeshUnit::FindMaterialList(IResourceManager* manager, const char* meshId, const char* partName) {
    // The resource must be a MeshUnit; any other resource under meshId, or none, answers null.
    auto* mesh = manager ? dynamic_cast<MeshUnit*>(manager->GetResource(meshId)) : nullptr;
    return mesh ? mesh->FindMaterialList(partName) : nullptr;
}

D3DXMATRIX* MeshUnit::FindFrameMatrix(const char* frameName) const {
    auto found = m_frameMap.find(frameName ? frameName : "");
    return found == m_frameMap.end() ? nullptr : found->second;
}

HRESULT MeshUnit::CloneAnimationController(ID3DXAnimationController** controller) {
    if (!controller) return D3DERR_INVALIDCALL;
    *controller = nullptr;
    // A mesh without animation is not an error: the answer is S_OK with *controller null.
    if (!m_pAnimController) return S_OK;
    ID3DXAnimationController* clone = nullptr;
    // The clone gets the source's limits for outputs, sets, tracks and events, and keeps track
    // state of its own.
    const HRESULT hr = m_pAnimController->CloneAnimationController(
        m_pAnimController->GetMaxNumAnimationOutputs(), m_pAnimController->GetMaxNumAnimationSets(),
        m_pAnimController->GetMaxNumTracks(), m_pAnimController->GetMaxNumEvents(), &clone);
    if (FAILED(hr)) {
        if (clone) clone->Release();
        return hr;
    }
    *controller = clone;
    return hr;
}

// ---------------------------------------------------------------------------
// Posing and drawing

void MeshUnit::ResetBoneMatrices() {
    for (D3DXMATRIX* matrix : m_frameMatrices) D3DXMatrixIdentity(matrix);
}

void MeshUnit::UpdateFrameMatrices(D3DXFRAME* frame, const D3DXMATRIX* parent) {
    for (; frame; frame = frame->pFrameSibling) {
        D3DXMATRIX& combined = static_cast<MeshFrame*>(frame)->CombinedTransformationMatrix;
        // In row-vector order, what the combined matrix already held is applied first, then the
        // frame's own transformation, then the parent's combined matrix. Without a reset in
        // between, a second call compounds them.
        combined = combined * frame->TransformationMatrix;
        if (parent) combined = combined * *parent;
        UpdateFrameMatrices(frame->pFrameFirstChild, &combined);
    }
}

int MeshUnit::WalkFrames(D3DXFRAME* frame, int index) {
    if (!frame) return index;
    // Every container of a frame shares the frame's index, which selects its previous-frame
    // matrix.
    for (D3DXMESHCONTAINER* container = frame->pMeshContainer; container; container = container->pNextMeshContainer)
        DrawMeshContainer(static_cast<MeshContainer*>(container), static_cast<MeshFrame*>(frame), index);
    // Siblings take the following indices and children come after all of them; the return value is
    // the first index not yet used.
    const int next = WalkFrames(frame->pFrameSibling, index + 1);
    return WalkFrames(frame->pFrameFirstChild, next);
}

void MeshUnit::DrawFrameHierarchy() {
    if (!m_pRootFrame || !m_pShader || !m_pCalcData) return;
    WalkFrames(m_pRootFrame, 0);
    // Cleared so that DrawSubset and the other accessors do nothing outside a walk.
    m_pCurrentContainer = nullptr;
}

void MeshUnit::DrawMeshContainer(MeshContainer* container, MeshFrame* frame, int index) {
    if (!container->MeshData.pMesh) return;
    MeshUnit_CalcData* parameters = m_pCalcData;
    // These members are the state the shader reads back through this object during Apply. They
    // hold only until the next container replaces them.
    m_pCurrentContainer = container;
    m_pExternalWorld = &frame->CombinedTransformationMatrix;
    // The slot of the previous-frame matrix array for this frame's index, or null when the calc
    // data has no such array.
    m_pPreviousMatrix = parameters->m_previousMatrices ? &parameters->m_previousMatrices[index] : nullptr;
    m_bPreviousMatrixReset = parameters->m_previousMatrixReset;
    m_subsetCount = static_cast<int>(container->materials.size());
    m_ppMaterials = container->materials.data();
    m_ppTextureOverrides = container->ppTextureOverrides;
    m_ppNormalMapOverrides = container->ppNormalMapOverrides;
    m_bExtrusionMesh = HasExtrusionMesh();
    m_pBonePalette = nullptr;
    m_paletteCount = 0;
    m_boneInfluence = 0;

    // Shadow mode 1 draws the container once through ApplyShadow instead of once per subset.
    const bool shadowPass = parameters->m_shadowMapMode == 1;
    if (!container->pSkinInfo || !container->pBoneCombinationBuf) {
        if (shadowPass) {
            m_pShader->ApplyShadow(this);
        } else {
            for (int i = 0; i < m_subsetCount; ++i) m_pShader->Apply(this, i, i);
        }
        return;
    }

    IDirect3DDevice9* device = m_pOwner->GetDevice();
    // Software vertex processing is switched on only for this container's draw and off again at
    // the end, on both passes.
    if (container->UseSoftwareVP && device) device->SetSoftwareVertexProcessing(TRUE);
    if (shadowPass) {
        m_pShader->ApplyShadow(this);
    } else {
        D3DXMATRIX* palette = parameters->GetMatrices();
        // When the shared palette is missing or smaller than the container's palette size, nothing
        // of a skinned container is drawn outside the shadow pass.
        if (palette && parameters->GetMatrixCapacity() >= static_cast<int>(container->NumPaletteEntries)) {
            D3DXMATRIX inverseFrame;
            D3DXMatrixInverse(&inverseFrame, nullptr, &frame->CombinedTransformationMatrix);
            const auto* combinations =
                static_cast<const D3DXBONECOMBINATION*>(container->pBoneCombinationBuf->GetBufferPointer());
            const DWORD bones = static_cast<DWORD>(container->boneMatrixPtrs.size());
            for (DWORD g = 0; g < container->NumAttributeGroups; ++g) {
                for (DWORD k = 0; k < container->NumPaletteEntries; ++k) {
                    const DWORD bone = combinations[g].BoneId[k];
                    // 0xFFFFFFFF marks an unused palette entry. That id, and any bone id beyond
                    // the pointer list, leave the entry as it was.
                    if (bone == 0xFFFFFFFFu || bone >= bones) continue;
                    // The offset comes first, then the bone's combined matrix, then the inverse of
                    // the frame's. Followed by m_pExternalWorld (this frame's combined matrix), an
                    // entry comes back to offset x bone.
                    palette[k] =
                        container->boneOffsetMatrices[bone] * *container->boneMatrixPtrs[bone] * inverseFrame;
                }
                m_pBonePalette = palette;
                m_paletteCount = static_cast<int>(container->NumPaletteEntries);
                // Influence counts 1 and 2 stay as they are, and larger counts drop by one: 3
                // gives 2 and 4 gives 3.
                m_boneInfluence = container->NumInfl <= 2 ? static_cast<int>(container->NumInfl)
                                                          : static_cast<int>(container->NumInfl) - 1;
                const int attribute = static_cast<int>(combinations[g].AttribId);
                // The group index and its attribute id go to Apply; a group whose attribute id is
                // not below the subset count is skipped.
                if (attribute < m_subsetCount) m_pShader->Apply(this, static_cast<int>(g), attribute);
            }
        }
    }
    if (container->UseSoftwareVP && device) device->SetSoftwareVertexProcessing(FALSE);
}

void MeshUnit::DrawSubset(int subset) {
    // Draws only while a container is current, that is, from inside DrawMeshContainer's Apply
    // calls.
    if (m_pCurrentContainer && m_pCurrentContainer->MeshData.pMesh)
        m_pCurrentContainer->MeshData.pMesh->DrawSubset(static_cast<DWORD>(subset));
}

BYTE MeshUnit::HasExtrusionMesh() {
    return m_pCurrentContainer && m_pCurrentContainer->pExtrusion && m_pCurrentContainer->pExtrusion->mesh ? 1 : 0;
}

void MeshUnit::DrawExtrusionSubset(int subset) {
    if (HasExtrusionMesh()) m_pCurrentContainer->pExtrusion->mesh->DrawSubset(static_cast<DWORD>(subset));
}

// ---------------------------------------------------------------------------
// Post-load steps

HRESULT MeshUnit::ComputeTangentFrames(D3DXFRAME* frame) {
    for (; frame; frame = frame->pFrameSibling) {
        // Only the first container of each frame is converted.
        auto* container = static_cast<MeshContainer*>(frame->pMeshContainer);
        // Skinned parts keep their blended layout.
        if (container && container->MeshData.pMesh && !container->pSkinInfo) {
            IDirect3DVertexDeclaration9* standard = m_pCalcData ? m_pCalcData->m_meshDeclaration : nullptr;
            // Without the standard declaration from the calc data, the walk stops with E_FAIL.
            if (!standard) return E_FAIL;
            D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
            UINT count = MAX_FVF_DECL_SIZE;
            HRESULT hr = standard->GetDeclaration(elements, &count);
            ID3DXMesh* mesh = container->MeshData.pMesh;
            ID3DXMesh* cloned = nullptr;
            IDirect3DDevice9* device = m_pOwner->GetDevice();
            // The clone takes the standard vertex layout and keeps the mesh's options; normals are
            // then recomputed and tangents generated into it.
            if (SUCCEEDED(hr)) hr = mesh->CloneMesh(mesh->GetOptions(), elements, device, &cloned);
            if (SUCCEEDED(hr)) hr = D3DXComputeNormals(cloned, nullptr);
            if (SUCCEEDED(hr)) hr = D3DXComputeTangent(cloned, 0, 0, 0, TRUE, nullptr);
            if (FAILED(hr)) {
                if (cloned) cloned->Release();
                return hr;
            }
            // The container's mesh is swapped only after every step succeeded, and the old mesh's
            // reference is released; a failure leaves the container untouched.
            container->MeshData.pMesh = cloned;
            mesh->Release();
        }
        const HRESULT hr = ComputeTangentFrames(frame->pFrameFirstChild);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT MeshUnit::BuildExtrusionMeshes(D3DXFRAME* frame) {
    for (; frame; frame = frame->pFrameSibling) {
        for (D3DXMESHCONTAINER* base = frame->pMeshContainer; base; base = base->pNextMeshContainer) {
            auto* container = static_cast<MeshContainer*>(base);
            // Unlike the tangent walk, this gives every container in a frame's chain a record, and
            // a container with no mesh fails the walk with E_FAIL.
            auto* record = new (std::nothrow) ExtrusionRecord();
            if (!record) return E_OUTOFMEMORY;
            const HRESULT hr =
                container->MeshData.pMesh ? BuildExtrusionMesh(container->MeshData.pMesh, &record->mesh) : E_FAIL;
            if (FAILED(hr)) {
                delete record;
                return hr;
            }
            // An existing record is replaced only once the new mesh is built, so a failure keeps
            // the previous one.
            if (container->pExtrusion) {
                SAFE_RELEASE(container->pExtrusion->mesh);
                delete container->pExtrusion;
            }
            container->pExtrusion = record;
        }
        const HRESULT hr = BuildExtrusionMeshes(frame->pFrameFirstChild);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace Quorvex
