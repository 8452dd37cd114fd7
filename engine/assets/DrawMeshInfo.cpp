/*
 * Draws a per-object mesh record through a mesh shared between records. The record's bone matrices
 * are copied into the mesh frames. InstalledOverrides then points the mesh containers at the
 * record's layer textures, normal maps and previous-frame matrices for the length of one draw. The
 * frames are updated from the world matrix and drawn, and on return the overrides are cleared, so
 * the next record drawing the same mesh starts without them. DrawsOpaque picks the same container
 * as the install and checks whether every subset would draw without transparency.
 */
#include "engine/assets/DrawMeshInfo.h"

#include <algorithm>
#include <vector>

#include "engine/assets/MaterialUnit.h"
#include "engine/assets/MeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/MeshUnit_CalcData.h"
#include "engine/core/Environment.h"

namespace Quorvex {

namespace {

// The overrides one draw installs, removed again when it goes out of scope.
class InstalledOverrides {
public:
    // The containers keep raw pointers into this object's arrays, so it must outlive the draw and
    // be destroyed before the record's vectors change.
    InstalledOverrides(const MeshInfo& record, MeshUnit* mesh) {
        InstallTextures(record.m_materialLayers);
        m_normalMaps.reserve(record.m_normalMapLayers.size());
        for (const AdditionalMaterial& layer : record.m_normalMapLayers) InstallNormalMaps(layer);
        MeshUnit_CalcData* parameters = mesh->GetCalcData();
        // A previous-matrix array shorter than the frames would be read past
        // its end: such an array is not used.
        if (parameters && !record.m_instanceMatrices.empty() &&
            record.m_instanceMatrices.size() >= static_cast<size_t>(mesh->GetFrameCount())) {
            m_parameters = parameters;
            parameters->m_previousMatrices = const_cast<D3DXMATRIX*>(record.m_instanceMatrices.data());
            const D3DXVECTOR3* shift = g_pEnvironment ? g_pEnvironment->GetWorldShift() : nullptr;
            const bool shifted = shift && (shift->x != 0.0f || shift->y != 0.0f || shift->z != 0.0f);
            // The previous matrices are flagged for reset when the record asks for it or when the
            // environment's world shift is non-zero.
            parameters->m_previousMatrixReset = record.m_bInstanceReset || shifted ? 1 : 0;
        }
    }

    // Clears every pointer the constructor installed, including repeated installs on the same
    // container.
    ~InstalledOverrides() {
        for (MeshContainer* container : m_textureOwners) container->ppTextureOverrides = nullptr;
        for (MeshContainer* container : m_normalMapOwners) container->ppNormalMapOverrides = nullptr;
        if (m_parameters) {
            m_parameters->m_previousMatrices = nullptr;
            m_parameters->m_previousMatrixReset = 0;
        }
    }

    InstalledOverrides(const InstalledOverrides&) = delete;
    InstalledOverrides& operator=(const InstalledOverrides&) = delete;

private:
    // One texture per layer for the part of the first layer that has one;
    // layers without a part add an empty entry. The array covers every
    // subset of the part, because the effects index it by subset.
    void InstallTextures(const std::vector<AdditionalMaterial>& layers) {
        MeshContainer* container = nullptr;
        for (const AdditionalMaterial& layer : layers)
            if ((container = layer.owner)) break;
        if (!container) return;
        // Example: two layers on a part with three materials give an array of three, where entry 2
        // stays null and that subset keeps its own texture. Entries go by layer index.
        m_textures.assign(std::max(layers.size(), container->materials.size()), nullptr);
        for (size_t i = 0; i < layers.size(); ++i)
            if (layers[i].owner) m_textures[i] = layers[i].GetOverrideTexture();
        container->ppTextureOverrides = m_textures.data();
        m_textureOwners.push_back(container);
    }

    void InstallNormalMaps(const AdditionalMaterial& layer) {
        MeshContainer* container = layer.owner;
        if (!container) return;
        std::vector<IDirect3DTexture9*>& maps =
            m_normalMaps.emplace_back(std::max(layer.materials.size(), container->materials.size()), nullptr);
        for (size_t i = 0; i < layer.materials.size(); ++i)
            if (layer.materials[i]) maps[i] = layer.materials[i]->GetNormalMap(0);
        container->ppNormalMapOverrides = maps.data();
        m_normalMapOwners.push_back(container);
    }

    std::vector<IDirect3DTexture9*> m_textures;
    std::vector<std::vector<IDirect3DTexture9*>> m_normalMaps;
    std::vector<MeshContainer*> m_textureOwners;
    std::vector<MeshContainer*> m_normalMapOwners;
    MeshUnit_CalcData* m_parameters = nullptr;
};

// Every subset of the frame's containers, its siblings' and its children's
// draws opaque; `layered` is the container whose textures the layers replace.
bool SubsetsOpaque(const D3DXFRAME* frame, const MeshContainer* layered,
                   const std::vector<AdditionalMaterial>& layers) {
    // Walks the siblings here and the children by recursion, stopping at the first subset that is
    // not opaque.
    for (; frame; frame = frame->pFrameSibling) {
        for (const D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            const auto* container = static_cast<const MeshContainer*>(c);
            if (container->materials.empty()) return false;
            for (size_t k = 0; k < container->materials.size(); ++k) {
                MaterialUnit* drawn = container->materials[k];
                // Diffuse alpha is taken from the mesh's own material even where a layer replaces
                // its texture.
                if (!drawn || drawn->m_colors.Diffuse.a < 1.0f) return false;
                if (container == layered && k < layers.size() && layers[k].owner && layers[k].GetOverrideTexture())
                    drawn = layers[k].materials.front();
                if (!drawn->IsTextureOpaque(0)) return false;
            }
        }
        if (!SubsetsOpaque(frame->pFrameFirstChild, layered, layers)) return false;
    }
    return true;
}

}  // namespace

bool DrawsOpaque(MeshInfo& record) {
    MeshUnit* mesh = record.GetMesh();
    // Vertex colour or a mesh colour alpha below 1 makes the whole mesh count as not opaque.
    if (!mesh || !mesh->GetRootFrame() || mesh->UsesVertexColour() || mesh->GetColourAlpha() < 1.0f) return false;
    // The same container InstalledOverrides gives the layer textures to.
    const MeshContainer* layered = nullptr;
    for (const AdditionalMaterial& layer : record.m_materialLayers)
        if ((layered = layer.owner)) break;
    return SubsetsOpaque(mesh->GetRootFrame(), layered, record.m_materialLayers);
}

void DrawMeshInfo(MeshInfo& record, const D3DXMATRIX& world) {
    MeshUnit* mesh = record.GetMesh();
    if (!mesh || !mesh->GetRootFrame()) return;

    // Frames beyond the record's matrices keep the values the reset gives them; only min(frames,
    // record) matrices are copied.
    mesh->ResetBoneMatrices();
    const std::vector<D3DXMATRIX*>& frames = mesh->GetFrameMatrices();
    const size_t posed = std::min(frames.size(), record.m_boneMatrices.size());
    for (size_t i = 0; i < posed; ++i) *frames[i] = record.m_boneMatrices[i];

    // Installed before the frame update and the draw, and removed when the function returns.
    InstalledOverrides overrides(record, mesh);
    mesh->UpdateFrameMatrices(mesh->GetRootFrame(), &world);
    mesh->DrawFrameHierarchy();
}

void PushMesh(CalcVertexSet*, MeshInfo& record, const D3DXMATRIX& world) {
    // The world matrix is stored on the record and the record is drawn at once.
    record.m_world = world;
    DrawMeshInfo(record, world);
}

}  // namespace Quorvex
