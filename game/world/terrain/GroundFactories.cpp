/*
 * Pools of reusable terrain pieces, one per piece kind, each a world object with a fixed maximum
 * of pieces in use. Pools made to follow the centre copy the game state's centre position on each
 * update. Each kind's pool fills in an acquired product with ApplyParam: first the product's own
 * record, then the pool's current look, so new pieces match the pieces already in use. The tree,
 * block and mountain pools push a look change to every piece in use through ForEachPiece. The tree
 * pool also reads per-type alpha outlines from its textures.
 */
#include "game/world/terrain/GroundFactories.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "engine/assets/MaterialUnit.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/ResourceManager.h"
#include "game/state/Environment2.h"
#include "game/world/Area.h"
#include "game/world/terrain/TerrainResources.h"

using Quorvex::AreaPos;
using Quorvex::IFactoryProduct;

namespace {

// A level in [0, 1] as a colour byte, rounded and clamped.
DWORD LevelByte(float level) {
    // The added 0.5 rounds to nearest: 0.5 gives 128, and levels at or below about -0.002 give 0.
    const float v = level * 255.0f + 0.5f;
    if (v <= 0.0f) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<DWORD>(v);
}

D3DCOLOR OpaqueGrey(float level) {
    const DWORD b = LevelByte(level);
    // Example: 0.25 gives byte 64, so 0xFF404040.
    return 0xFF000000u | (b << 16) | (b << 8) | b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ground_PieceFactory

Ground_PieceFactory::Ground_PieceFactory(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                         const AreaPos& position, int maxCount, bool followsCenter)
    : Object3D(objectManager, areaManager, position), m_followsCenter(followsCenter) {
    // The maximum caps how many pieces can be in use at once.
    SetMaxCount(maxCount);
}

Ground_PieceFactory::~Ground_PieceFactory() {
    // Both the free and the in-use lists are emptied.
    ClearProducts(m_free);
    ClearProducts(m_inUse);
}

int Ground_PieceFactory::Initialize(int) {
    SetUpdatePriority(710);
    return 0;
}

void Ground_PieceFactory::Update(float timeStep) {
    if (!m_followsCenter) {
        Object3D::Update(timeStep);
        return;
    }
    Area* area = GetArea();
    // The area is re-binned from the previous update's position before the new centre is copied
    // in, so a centre move shows in the area one update later.
    if (!area || !SameCell(area->GetCell(), m_areaPos.GetCell())) UpdateArea();
    if (g_pEnvironment2) m_areaPos = g_pEnvironment2->centerInfo.pos;
}

void Ground_PieceFactory::ShiftAll(const D3DXVECTOR3& offset) {
    ForEachPiece([&](Ground_Base* piece) { piece->Shift(offset); });
}

int Ground_PieceFactory::ApplyWithOwnManager(IFactoryProduct* product, IFactoryProduct::ISetParam* param) {
    // Only records derived from Ground_Base::SetParam have their object manager replaced; any
    // other record is passed on unchanged.
    if (auto* head = dynamic_cast<Ground_Base::SetParam*>(param)) head->objectManager = GetObjectManager();
    return product->ApplySetParam(param);
}

// ---------------------------------------------------------------------------
// Trees

Ground_TreeFactory::Ground_TreeFactory(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                       const AreaPos& position)
    : Ground_PieceFactory(objectManager, areaManager, position, kMaxCount, false) {}

void Ground_TreeFactory::BuildOutlines() {
    // One read of each texture, shared by the cells of an atlas.
    std::map<IDirect3DTexture9*, std::vector<uint8_t>> alphaOf;
    Quorvex::ObjectManager* manager = GetObjectManager();
    Quorvex::IResourceManager* resources = manager ? manager->GetResourceManager() : nullptr;
    // Types run from 1 to kOutlinedTypes, stored at index type - 1. Each type's tiers are reset
    // first, so a type skipped below keeps empty tiers.
    for (int type = 1; type <= kOutlinedTypes; ++type) {
        m_outlines[type - 1] = SpriteOutlineTiers();
        float cell[4];
        Quorvex::MaterialUnit* material =
            FindTerrainMaterial(resources, Ground_Tree::MaterialOfType(type, cell).c_str());
        IDirect3DTexture9* texture = material ? material->GetTexture(0) : nullptr;
        D3DSURFACE_DESC desc{};
        // Only A8R8G8B8 textures are read; a missing texture, a failed description or another
        // format skips the type.
        if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8) continue;
        auto found = alphaOf.find(texture);
        if (found == alphaOf.end()) {
            std::vector<uint8_t> alpha;
            D3DLOCKED_RECT locked{};
            // A failed lock still caches an empty vector, so the texture is not locked again and
            // every type on it is skipped.
            if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
                alpha.resize(size_t(desc.Width) * desc.Height);
                const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
                for (UINT y = 0; y < desc.Height; ++y)
                    for (UINT x = 0; x < desc.Width; ++x)
                        alpha[size_t(y) * desc.Width + x] = bytes[size_t(y) * locked.Pitch + 4 * x + 3];
                texture->UnlockRect(0);
            }
            found = alphaOf.emplace(texture, std::move(alpha)).first;
        }
        if (found->second.empty()) continue;
        const int w = int(desc.Width), h = int(desc.Height);
        // The cell becomes pixels by truncation: a cell from 0.25 to 0.5 on a 512-pixel-wide
        // texture covers x from 128 to 256.
        const int x0 = int(cell[0] * w), y0 = int(cell[1] * h), x1 = int(cell[2] * w), y1 = int(cell[3] * h);
        m_outlines[type - 1].Build(found->second, w, h, x0, y0, x1, y1);
    }
}

const SpriteOutline* Ground_TreeFactory::GetOutline(int type, const D3DXVECTOR2& drawnSize) const {
    // Types outside 1 to kOutlinedTypes have no outline.
    if (type < 1 || type > kOutlinedTypes) return nullptr;
    return m_outlines[type - 1].Pick(drawnSize);
}

int Ground_TreeFactory::ApplyParam(IFactoryProduct* product, IFactoryProduct::ISetParam* param) {
    // The record is applied first, so the pool's type and colour override whatever it set.
    const int result = product->ApplySetParam(param);
    if (auto* tree = dynamic_cast<Ground_Tree*>(product)) {
        tree->SetType(m_treeType);
        tree->m_sprite.color = m_treeColor;
    }
    return result;
}

void Ground_TreeFactory::LookToTree(int mode, float blend, int* type, D3DCOLOR* color) {
    switch (mode) {
    case 0:
        // Black with an alpha that is 0 for every blend: the trees vanish.
        *type = 1;
        *color = 0;
        break;
    case 1: {
        // Example: blend 0.5 gives byte 128 in all four channels, 0x80808080.
        const DWORD b = LevelByte(blend);
        *type = 1;
        *color = (b << 24) | (b << 16) | (b << 8) | b;
        break;
    }
    case 3: {
        // Blend 0 gives cos 1, type 1 and opaque white; blend 1 gives cos -1, type 2 and again
        // opaque white; blends near 0.5 give near-black.
        const float c = std::cos(blend * D3DX_PI);
        *type = c > 0.0f ? 1 : 2;
        *color = OpaqueGrey(std::fabs(c));
        break;
    }
    // Mode 4 and the default leave the colour as it was; mode 2 and other unlisted modes give type
    // 1.
    case 4: *type = 2; break;
    default: *type = 1; break;
    }
}

void Ground_TreeFactory::SetLook(int mode, float blend) {
    // The stored pair starts as mode 2 and blend 0, so a first call with that pair changes
    // nothing.
    if (mode == m_lookMode && blend == m_lookBlend) return;
    m_lookMode = mode;
    m_lookBlend = blend;
    LookToTree(mode, blend, &m_treeType, &m_treeColor);
    // Each tree in use gets the same values that ApplyParam gives to new trees.
    const int type = m_treeType;
    const D3DCOLOR color = m_treeColor;
    ForEachPiece([&](Ground_Base* piece) {
        if (auto* tree = dynamic_cast<Ground_Tree*>(piece)) {
            tree->SetType(type);
            tree->m_sprite.color = color;
        }
    });
}

// ---------------------------------------------------------------------------
// Blocks

Ground_BlockFactory::Ground_BlockFactory(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                         const AreaPos& position)
    : Ground_PieceFactory(objectManager, areaManager, position, kMaxCount, false) {
    Quorvex::ObjectManager* manager = GetObjectManager();
    // Cached for SetColor, which also runs from the destructor.
    m_pResources = manager ? manager->GetResourceManager() : nullptr;
}

Ground_BlockFactory::~Ground_BlockFactory() {
    // The pool has left its object manager by now; the meshes it tinted are
    // the resource manager's and outlive it.
    if (m_pResources) SetColor(0xFFFFFFFF);
}

int Ground_BlockFactory::ApplyParam(IFactoryProduct* product, IFactoryProduct::ISetParam* param) {
    const int result = product->ApplySetParam(param);
    // New blocks take the pool's current material so they match the blocks already in use.
    if (auto* block = dynamic_cast<Ground_Block*>(product)) block->SetMaterial(m_materialIndex);
    return result;
}

void Ground_BlockFactory::SetPhase(float phase) {
    // RequestRefresh sets m_changeFlag, which forces this pass even with an equal phase; the flag
    // is cleared here.
    if (!m_changeFlag && phase == m_phase) return;
    m_phase = phase;
    m_changeFlag = 0;
    const float c = std::cos(phase * D3DX_PI);
    // Example: phase 0.25 gives cos 0.707, material 1 and grey byte 180 (0xFFB4B4B4). Phases 0 and
    // 1 both give white, with material 1 and 2 respectively.
    const int index = c > 0.0f ? 1 : 2;
    m_materialIndex = index;
    ForEachPiece([&](Ground_Base* piece) {
        if (auto* block = dynamic_cast<Ground_Block*>(piece)) block->SetMaterial(index);
    });
    SetColor(OpaqueGrey(std::fabs(c)));
}

void Ground_BlockFactory::SetColor(D3DCOLOR color) {
    // D3DCOLOR is ARGB with alpha in the top byte, while m_color is stored as red, green, blue,
    // alpha.
    m_color[0] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    m_color[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    m_color[2] = static_cast<float>(color & 0xFF) / 255.0f;
    m_color[3] = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
    // The colour goes onto the shared ground meshes, not onto each block, so it reaches every
    // block drawn with them. A mesh that is not found is skipped.
    for (const char* id : {"Mesh_Gnd2_1", "Mesh_Gnd2_2", "Mesh_Gnd2_3"}) {
        if (Quorvex::MeshUnit* mesh = FindTerrainMesh(m_pResources, id))
            mesh->m_colour = D3DXVECTOR4(m_color[0], m_color[1], m_color[2], m_color[3]);
    }
}

// ---------------------------------------------------------------------------
// Mountains

Ground_YamaFactory::Ground_YamaFactory(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                       const AreaPos& position)
    : Ground_PieceFactory(objectManager, areaManager, position, 500, true) {}

int Ground_YamaFactory::ApplyParam(IFactoryProduct* product, IFactoryProduct::ISetParam* param) {
    // The mountain's record takes the pool's object manager before it is applied.
    const int result = ApplyWithOwnManager(product, param);
    if (auto* yama = dynamic_cast<Ground_Yama*>(product)) {
        yama->SetLook(m_look);
        // A look above 0 clears the mountain's pieces, here for new mountains and in SetLook for
        // those in use.
        if (m_look > 0.0f) yama->ClearPieces();
    }
    return result;
}

void Ground_YamaFactory::SetLook(float look) {
    // Stored so that mountains acquired later get the same look.
    m_look = look;
    ForEachPiece([&](Ground_Base* piece) {
        if (auto* yama = dynamic_cast<Ground_Yama*>(piece)) {
            yama->SetLook(look);
            if (look > 0.0f) yama->ClearPieces();
        }
    });
}

// ---------------------------------------------------------------------------
// The pools without state of their own

Ground_SnowIceFactory::Ground_SnowIceFactory(Quorvex::IObjectManager* objectManager,
                                             Quorvex::IAreaManager* areaManager, const AreaPos& position)
    : Ground_PieceFactory(objectManager, areaManager, position, 500, true) {}

// These pools, like the mountain pool, follow the centre and hold at most 500 pieces in use; the
// tree and block pools stay put and have their own maximums.
Ground_SnowIce2Factory::Ground_SnowIce2Factory(Quorvex::IObjectManager* objectManager,
                                               Quorvex::IAreaManager* areaManager, const AreaPos& position)
    : Ground_PieceFactory(objectManager, areaManager, position, 500, true) {}

Ground_CaveFactory::Ground_CaveFactory(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                       const AreaPos& position)
    : Ground_PieceFactory(objectManager, areaManager, position, 500, true) {}

Ground_FlowerFactory::Ground_FlowerFactory(Quorvex::IObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                                           const AreaPos& position)
    : Ground_PieceFactory(objectManager, areaManager, position, 500, true) {}

Ground_BuildingFactory::Ground_BuildingFactory(Quorvex::IObjectManager* objectManager,
                                               Quorvex::IAreaManager* areaManager, const AreaPos& position)
    : Ground_PieceFactory(objectManager, areaManager, position, 500, true) {}
