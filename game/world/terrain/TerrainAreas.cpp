/*
 * Places each kind of stage area's terrain through the GroundGenerator when the area is
 * initialised, and gives it back again. Every Init calls Area::Init first and stops with -1 if
 * that fails. It then creates pieces at positions built from the area's cell and hands each to
 * Keep, so they gather in the shared m_pieces list; water rectangles gather in m_water through
 * AddWater. Update returns the pieces once the cell is outside the manager's window. The
 * destructor returns whatever is left and takes the water out of the sea.
 */
#include "game/world/terrain/TerrainAreas.h"

#include <algorithm>

#include "engine/core/Utility.h"
#include "game/state/Environment2.h"
#include "game/world/effects/EffectGenerator.h"
#include "game/world/effects/Smoke.h"

using Quorvex::AreaPos;
using Quorvex::Int3;
using Quorvex::RandomFloat;
using Quorvex::RandomInt;

namespace {

// The x and z parts of the world grid's cell size; they size each water rectangle and bound the
// random placements inside a cell.
float CellWidth() { return Quorvex::g_WorldGrid.cellSize[0]; }
float CellDepth() { return Quorvex::g_WorldGrid.cellSize[2]; }

}  // namespace

// ---------------------------------------------------------------------------
// Area_Terrain

Area_Terrain::Area_Terrain(Quorvex::IAreaManager* areaManager, const Int3& cell, GroundGenerator* generator)
    : Area(areaManager, cell), m_pGenerator(generator) {}

// Pieces go back first; then each water unit loses the reference AddWater took. It is taken out of
// the sea only when the generator still has one.
Area_Terrain::~Area_Terrain() {
    ReturnPieces();
    Ground_SeaSet::Ground_Sea* sea = m_pGenerator ? m_pGenerator->GetSea() : nullptr;
    for (Ground_SeaSet::WaterParamUnit* unit : m_water) {
        if (sea) sea->RemoveWaterParam(unit);
        unit->Release();
    }
    m_water.clear();
}

void Area_Terrain::Update(float timeStep) {
    Area::Update(timeStep);
    // Terrain that has fallen behind goes back to its pools; the Area then
    // empties and is removed like any other.
    if (!m_pieces.empty() && m_pAreaManager && m_pAreaManager->IsOutsideWindow(m_cell)) ReturnPieces();
}

void Area_Terrain::ReturnPieces() {
    // Swapping into a local list empties m_pieces before any piece is returned, so a second call,
    // from Update and then the destructor, finds nothing to return.
    std::vector<Ground_Base*> pieces;
    pieces.swap(m_pieces);
    for (Ground_Base* piece : pieces) {
        // Release drops the one reference Keep holds for the piece.
        piece->ReturnToFactory();
        piece->Release();
    }
}

void Area_Terrain::AddWater(const AreaPos& position) {
    if (!m_pGenerator) return;
    // The rectangle is one cell wide and one cell deep.
    Ground_SeaSet::WaterParamUnit* unit = m_pGenerator->AddWaterParam(position, CellWidth(), CellDepth());
    if (!unit) return;  // the sea is full
    // Held until the Area takes the rectangle out of the sea again.
    unit->AddRef();
    m_water.push_back(unit);
}

AreaPos Area_Terrain::CellPos(const D3DXVECTOR3& offset) const { return AreaPos::FromCellAndOffset(m_cell, offset); }

D3DXVECTOR3 Area_Terrain::GroundOffset() {
    return g_pEnvironment2 ? g_pEnvironment2->groundOffset : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Area_Sea

Area_Sea::Area_Sea(Quorvex::IAreaManager* areaManager, const Int3& cell, GroundGenerator* generator, float density,
                   float smokeRate, float largeIce)
    : Area_Terrain(areaManager, cell, generator), m_density(density), m_smokeRate(smokeRate), m_largeIce(largeIce) {}

int Area_Sea::Init(int param) {
    if (Area::Init(param) < 0) return -1;
    const D3DXVECTOR3 worldOffset = g_pEnvironment2 ? g_pEnvironment2->worldOffset : D3DXVECTOR3(0, 0, 0);
    const float w = CellWidth(), d = CellDepth();
    // The water sits half a cell back in z and is moved by the world offset, not the ground offset
    // the other areas use.
    AddWater(CellPos(D3DXVECTOR3(0, 0, 0)).Translated(D3DXVECTOR3(0.0f, 0.0f, -d / 2.0f)).Translated(worldOffset));
    if (!m_pGenerator) return 0;

    if (m_density > 0.0f) {
        // Truncated: density 0.5 gives 2 pieces, and a density below 0.2 gives none.
        const int count = static_cast<int>(5.0f * m_density);
        for (int i = 0; i < count; ++i) {
            const float x = RandomFloat() * w;
            const float z = RandomFloat() * d;
            Ground_SnowIce* ice = Keep(m_pGenerator->CreateSnowIce(CellPos(D3DXVECTOR3(x, 0.0f, z))));
            if (!ice) continue;
            // Each axis scales between 0.1 and 1 times the density for draws in 0..1; density 2
            // gives 0.2 to 2.0.
            const float sx = 0.1f * m_density + 0.9f * m_density * RandomFloat();
            const float sy = 0.1f * m_density + 0.9f * m_density * RandomFloat();
            const float sz = 0.1f * m_density + 0.9f * m_density * RandomFloat();
            ice->m_scale = D3DXVECTOR3(sx, sy, sz);
        }
    }

    const float difficulty = g_pEnvironment2 ? g_pEnvironment2->attackLevel : 0.0f;
    // The product is set against a random draw: density 1 at attack level 1 gives 0.5, so a higher
    // attack level makes the large ice likelier.
    if (m_largeIce > 0.0f && m_density * difficulty * 0.5f > RandomFloat()) {
        const float sx = 0.75f + 0.5f * RandomFloat();
        const float sy = 1.0f + 0.5f * RandomFloat();
        const float sz = 0.75f + 0.5f * RandomFloat();
        const float h = 500.0f * sy;
        const float x = RandomFloat() * w;
        // The piece sinks below the surface. With sy 1.2, h is 600 and y falls between -180 and
        // -60 for draws in 0..1.
        const float y = RandomFloat() * 0.2f * h - 0.3f * h;
        const float z = RandomFloat() * d;
        // A full turn of yaw (2π), pitch within ±π/4 and roll within ±0.15π.
        const float yaw = (RandomFloat() - 0.5f) * 6.2831855f;
        const float pitch = (RandomFloat() - 0.5f) * 1.5707964f;
        const float roll = (RandomFloat() - 0.5f) * 0.9424779f;
        Ground_SnowIce2* ice = Keep(m_pGenerator->CreateSnowIce2(CellPos(D3DXVECTOR3(x, y, z)),
                                                                 Quorvex::YawPitchRollQuaternion(yaw, pitch, roll)));
        if (ice) ice->m_scale = D3DXVECTOR3(sx, sy, sz);
    }
    // Update counts up from this value, so the first puff comes one interval after Init.
    m_smokeTime = 0.0f;
    return 0;
}

// Rate is capped at 1: rate 0 gives 0.25 s, 0.5 gives 0.15 s, and 1 or more gives 0.05 s.
float Area_Sea::SmokeInterval(float rate) { return 0.25f - 0.2f * std::min(rate, 1.0f); }

void Area_Sea::Update(float timeStep) {
    Area_Terrain::Update(timeStep);
    if (m_smokeRate <= 0.0f || !m_pGenerator) return;
    // Leftover time carries over and the loop can release several puffs in one step: with an
    // interval of 0.05 and a step of 0.12, two puffs come out and 0.02 remains.
    m_smokeTime += timeStep;
    const float c = std::min(m_smokeRate, 1.0f);
    const float interval = SmokeInterval(m_smokeRate);
    while (m_smokeTime >= interval) {
        m_smokeTime -= interval;
        // Size runs from 4 + 15c to 14 + 15c. The height starts 8 sizes plus 2.5 up, so bigger
        // puffs start higher.
        const float size = 10.0f * RandomFloat() + 15.0f * c + 4.0f;
        const float x = RandomFloat() * CellWidth();
        const float y = 8.0f * size + 2.5f + RandomFloat() * (30.0f * c + 10.0f);
        const float z = RandomFloat() * CellDepth();
        // Puffs drift 10 to 30 units a second toward -x, rise up to 10, and sway ±5 in z.
        const float vx = -10.0f - 20.0f * RandomFloat();
        const float vy = 10.0f * RandomFloat();
        const float vz = 10.0f * RandomFloat() - 5.0f;
        Smoke* smoke = m_pGenerator->CreateSmoke("Sprite3D", CellPos(D3DXVECTOR3(x, y, z)), 1.0f, size,
                                                 0.25f * c + 0.125f, D3DXVECTOR3(vx, vy, vz));
        // Only the creation reference is dropped here.
        if (smoke) smoke->Release();  // the pool keeps it until its life ends
    }
}

// ---------------------------------------------------------------------------
// Area_Block, Area_Block2

Area_Block::Area_Block(Quorvex::IAreaManager* areaManager, const Int3& cell, GroundGenerator* generator, int layout)
    : Area_Terrain(areaManager, cell, generator), m_layout(layout) {}

int Area_Block::Init(int param) {
    if (Area::Init(param) < 0) return -1;
    if (!m_pGenerator) return 0;
    const D3DXVECTOR3 h = GroundOffset();
    // The block sits at the cell origin, raised by the ground offset.
    Keep(m_pGenerator->CreateBlock(CellPos(D3DXVECTOR3(0, 0, 0)).Translated(h), m_layout));

    // The middle of the cell, as it is (not normalised).
    AreaPos centre = AreaPos::FromCell(m_cell);
    // The offsets are set directly, so the centre is 500 units into the cell on x and z.
    centre.x.offset = 500.0f;
    centre.z.offset = 500.0f;
    for (int side = 0; side < 2; ++side) {
        // A set layout bit skips that side's tree row.
        if (m_layout & (1 << side)) continue;
        for (int i = 0; i < 12; ++i) {
            // Side 0 sits at x = -525 from the centre and side 1 at +525. The 12 trees step 83.333
            // in z, from 0 to about 917.
            const D3DXVECTOR3 along(1050.0f * static_cast<float>(side) - 525.0f, 0.0f,
                                    83.333336f * static_cast<float>(i));
            Keep(m_pGenerator->CreateTree(centre.Translated(along).Translated(h)));
        }
    }
    std::vector<Ground_Tree*> row;
    m_pGenerator->CreateTreeRow(centre.Translated(h), &row);
    // The generator fills the row; every tree is kept so it goes back with the area.
    for (Ground_Tree* tree : row) Keep(tree);
    return 0;
}

Area_Block2::Area_Block2(Quorvex::IAreaManager* areaManager, const Int3& cell, GroundGenerator* generator)
    : Area_Terrain(areaManager, cell, generator) {}

int Area_Block2::Init(int param) {
    if (Area::Init(param) < 0) return -1;
    // Layout 0 is passed to CreateBlock.
    if (m_pGenerator) Keep(m_pGenerator->CreateBlock(CellPos(D3DXVECTOR3(0, 0, 0)).Translated(GroundOffset()), 0));
    return 0;
}

// ---------------------------------------------------------------------------
// Area_Yama, Area_Cave, Area_Flower

Area_Yama::Area_Yama(Quorvex::IAreaManager* areaManager, const Int3& cell, GroundGenerator* generator, int layout)
    : Area_Terrain(areaManager, cell, generator), m_layout(layout) {}

// Layouts 0–2, 4, 5 and 7 give 2; any other value gives 1.
int Area_Yama::WaterCount(int layout) { return (layout == 3 || layout == 6 || layout < 0 || layout > 7) ? 1 : 2; }

int Area_Yama::Init(int param) {
    if (Area::Init(param) < 0) return -1;
    if (!m_pGenerator) return 0;
    const D3DXVECTOR3 h = GroundOffset();
    // The mountain is lowered 50 units below the ground offset.
    Ground_Yama* yama = Keep(m_pGenerator->CreateYama(
        CellPos(D3DXVECTOR3(0, 0, 0)).Translated(h).Translated(D3DXVECTOR3(0.0f, -50.0f, 0.0f))));
    if (yama) yama->SetType(m_layout);
    const int count = WaterCount(m_layout);
    for (int i = 0; i < count; ++i) {
        Int3 cell = m_cell;
        // The second rectangle lies in the next cell along z, so two-water layouts reach one cell
        // further.
        cell.z += i;
        AddWater(AreaPos::FromCellAndOffset(cell, D3DXVECTOR3(0, 0, 0))
                     .Translated(D3DXVECTOR3(0.0f, 0.0f, -CellDepth() / 2.0f))
                     .Translated(h));
    }
    return 0;
}

Area_Cave::Area_Cave(Quorvex::IAreaManager* areaManager, const Int3& cell, GroundGenerator* generator, int caveType)
    : Area_Terrain(areaManager, cell, generator), m_caveType(caveType) {}

int Area_Cave::Init(int param) {
    if (Area::Init(param) < 0) return -1;
    if (!m_pGenerator) return 0;
    // The cave sits at the bare cell origin without the ground offset, while its water does
    // include it.
    if (Ground_Cave* cave = Keep(m_pGenerator->CreateCave(CellPos(D3DXVECTOR3(0, 0, 0))))) cave->SetType(m_caveType);
    AddWater(CellPos(D3DXVECTOR3(0, 0, 0))
                 .Translated(D3DXVECTOR3(0.0f, 0.0f, -CellDepth() / 2.0f))
                 .Translated(GroundOffset()));
    return 0;
}

Area_Flower::Area_Flower(Quorvex::IAreaManager* areaManager, const Int3& cell, GroundGenerator* generator,
                         int flowerType)
    : Area_Terrain(areaManager, cell, generator), m_flowerType(flowerType) {}

int Area_Flower::Init(int param) {
    if (Area::Init(param) < 0) return -1;
    if (!m_pGenerator) return 0;
    const D3DXVECTOR3 h = GroundOffset();
    Ground_Flower::SetParam record;
    record.creator = m_pGenerator;
    // The ground offset serves as the offset inside the cell.
    record.position = CellPos(h);
    record.objectManager = m_pAreaManager ? m_pAreaManager->GetObjectManager() : nullptr;
    record.orientation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    if (Ground_FlowerFactory* pool = m_pGenerator->GetFlowerFactory()) {
        Quorvex::IFactoryProduct* product = pool->AcquireProduct(&record);
        auto* flower = dynamic_cast<Ground_Flower*>(product);
        // A product that is not a Ground_Flower is released at once, because Keep would take only
        // a flower.
        if (product && !flower) product->Release();
        if (Keep(flower)) flower->SetType(m_flowerType);
    }
    AddWater(CellPos(D3DXVECTOR3(0, 0, 0)).Translated(D3DXVECTOR3(0.0f, 0.0f, -CellDepth() / 2.0f)).Translated(h));
    return 0;
}

// ---------------------------------------------------------------------------
// Area_Building

Area_Building::Area_Building(Quorvex::IAreaManager* areaManager, const Int3& cell, GroundGenerator* generator,
                             int variant, const D3DXVECTOR3& offset)
    : Area_Terrain(areaManager, cell, generator), m_variant(variant), m_offset(offset) {}

int Area_Building::Init(int param) {
    if (Area::Init(param) < 0) return -1;
    if (!m_pGenerator) return 0;
    const D3DXVECTOR3 h = GroundOffset();
    Ground_BuildingFactory* pool = m_pGenerator->GetBuildingFactory();
    float row = 0.0f, depth = 0.0f, deepest = 0.0f;
    for (;;) {
        // For non-negative RandomInt, k runs 1 to 5 and spacing runs 0.7 to 1.1.
        const int k = 1 + RandomInt() % 5;
        const float spacing = 0.6f + 0.1f * static_cast<float>(k);
        const float x = m_offset.x + row + (RandomFloat() - 0.5f) * 600.0f + h.x;
        const float y = m_offset.y - 500.0f + h.y;
        const float z = m_offset.z + depth + (RandomFloat() - 0.5f) * 200.0f + h.z;

        Ground_Building::SetParam record;
        record.creator = m_pGenerator;
        record.position = CellPos(D3DXVECTOR3(x, y, z));
        record.objectManager = m_pAreaManager ? m_pAreaManager->GetObjectManager() : nullptr;
        // A 45° yaw (π/4).
        record.orientation = Quorvex::YawPitchRollQuaternion(0.7853982f, 0.0f, 0.0f);
        record.value = k;
        Quorvex::IFactoryProduct* product = pool ? pool->AcquireProduct(&record) : nullptr;
        // Overwritten on each pass, so it holds the last building, or null when the pool gave none
        // or gave something else.
        m_pBuilding = dynamic_cast<Ground_Building*>(product);
        if (product && !m_pBuilding) product->Release();
        if (Keep(m_pBuilding)) m_pBuilding->SetType(m_variant);

        // Each pass moves the row on by at least 1050, so every row ends after one building. Depth
        // then grows by at least 1400, so the loop stops after its first pass.
        row += 1500.0f * spacing;
        deepest = std::max(deepest, 2000.0f * spacing);
        if (row < 1000.0f) continue;
        depth += deepest;
        if (depth >= 1000.0f) break;
        row = 0.0f;
        deepest = 0.0f;
    }
    // The smoke needs the game state's effect generator.
    if (g_pEnvironment2 && g_pEnvironment2->effectGenerator) SpawnSmokeGrid(h);
    return 0;
}

void Area_Building::SpawnSmokeGrid(const D3DXVECTOR3& h) {
    EffectGenerator* effects = g_pEnvironment2->effectGenerator;
    // 2300/3: the 3 × 3 grid sits at 0, 766.7 and 1533.3 on x and z, and each sprite is as wide as
    // the step, so neighbours meet.
    constexpr float kSpan = 766.6667f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Heights run 100 to 700 above the ground offset for draws in 0..1.
            const D3DXVECTOR3 offset(kSpan * static_cast<float>(j) + h.x, 600.0f * RandomFloat() + 100.0f + h.y,
                                     kSpan * static_cast<float>(i) + h.z);
            Effect_GeneralPurpose* smoke =
                effects->SpawnGeneralPurpose(CellPos(offset).ToWorld(), "matSmoke", "Sprite3D");
            if (!smoke) continue;
            smoke->m_sprite.width = smoke->m_sprite.height = kSpan;
            smoke->m_baseWidth = smoke->m_baseHeight = kSpan;
            const BYTE start[4] = {64, 48, 48, 32}, end[4] = {64, 32, 32, 64};
            // The four start and end colour bytes are copied into the effect.
            std::copy(start, start + 4, smoke->m_startColor);
            std::copy(end, end + 4, smoke->m_endColor);
            // Fading in takes 3 to 8.25 s. Fading out runs from 12 to 15 s, while the scale grows
            // from 1 to 2 over 0–15 s.
            smoke->m_fadeIn = (0.35f * RandomFloat() + 0.2f) * 15.0f;
            smoke->m_fadeOutStart = 12.0f;
            smoke->m_fadeOutEnd = 15.0f;
            smoke->m_scaleFrom = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
            smoke->m_scaleTo = D3DXVECTOR3(2.0f, 2.0f, 2.0f);
            smoke->m_scaleStart = 0.0f;
            smoke->m_scaleEnd = 15.0f;
            smoke->m_mode = Effect_GeneralPurpose::ModeAxis;
            // Tilted 40° in pitch.
            smoke->m_sprite.rotation = Quorvex::YawPitchRollQuaternion(0.0f, 0.6981317f, 0.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Area_Forest

Area_Forest::Area_Forest(Quorvex::IAreaManager* areaManager, const Int3& cell, GroundGenerator* generator)
    : Area_Terrain(areaManager, cell, generator) {}

int Area_Forest::Init(int param) {
    if (Area::Init(param) < 0) return -1;
    const D3DXVECTOR3 h = GroundOffset();
    // The current generator is used when there is one, with the area's own as a fallback; with
    // neither, no trees are placed.
    GroundGenerator* trees = GroundGenerator::GetCurrent();
    if (!trees) trees = m_pGenerator;
    // The forest is never turned: its orientation is the identity.
    const D3DXQUATERNION orientation(0.0f, 0.0f, 0.0f, 1.0f);
    const AreaPos origin = CellPos(h);
    for (int i = 0; i < 8 && trees; ++i) {
        // x spreads 0 to 1000 around the cell's middle and y spreads 15 ± 25. The eight trees step
        // 125 in z, from 0 to 875.
        const float x = (RandomFloat() - 0.5f) * 1000.0f + 500.0f;
        const float y = (RandomFloat() - 0.5f) * 50.0f + 15.0f;
        const D3DXVECTOR3 v =
            Quorvex::RotateByQuaternion(D3DXVECTOR3(x, y, 125.0f * static_cast<float>(i)), orientation);
        Ground_Tree* tree = Keep(trees->CreateTree(origin.Translated(v)));
        if (!tree) continue;
        // For non-negative RandomInt, the type is 3, 4 or 5.
        tree->SetType(3 + RandomInt() % 3);
        // Forest trees are drawn 1.2 times wider and 1.5 times taller than their sprite's size.
        tree->m_sprite.width *= 1.2f;
        tree->m_sprite.height *= 1.5f;
    }
    // The block always comes from the area's own generator, even when the trees came from the
    // current one.
    if (m_pGenerator) Keep(m_pGenerator->CreateBlock(CellPos(D3DXVECTOR3(0, 0, 0)).Translated(h), 0));
    return 0;
}
