/*
 * Turns each cell the area manager asks for into a stage Area. AreaFactory_Base::CreateArea
 * switches creation on demand off, asks the stage's ChooseArea for an uninitialised Area, and
 * falls back to FallbackArea when it gets none. It then initialises the Area and switches creation
 * back on. Init must run first, since both steps need the shared ground generator. Each stage's
 * ChooseArea reads the current kind and the cell's position, either as raw indices or relative to
 * the base cell or an anchor; stages 4 and 5 also change the kind and the anchor themselves as
 * cells are built.
 */
#include "game/world/terrain/AreaFactories.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engine/core/MessageLogManager.h"
#include "engine/core/Utility.h"

using Quorvex::AreaPos;
using Quorvex::Int3;

namespace {

Int3 SharedCentreCell() {
    const Quorvex::WorldGridTables& grid = Quorvex::g_WorldGrid;
    // Every factory takes its base cell from this shared grid when it is constructed.
    return Int3{grid.centerCell[0], grid.centerCell[1], grid.centerCell[2]};
}

AreaPos CellWithOffsets(Int3 cell, int dz, const D3DXVECTOR3& offsets) {
    cell.z += dz;
    return AreaPos::FromCellAndOffset(cell, offsets);
}

}  // namespace

// ---------------------------------------------------------------------------
// AreaFactory_Base

AreaFactory_Base::AreaFactory_Base(Quorvex::IAreaManager* areaManager, Quorvex::IObjectManager* objectManager,
                                   int stageValue)
    : AreaFactoryAdapter(areaManager, 0),
      m_pObjectManager(objectManager),
      m_stageValue(stageValue),
      m_baseCell(SharedCentreCell()) {}

AreaFactory_Base::~AreaFactory_Base() {
    if (m_pGenerator) m_pGenerator->Release();
}

int AreaFactory_Base::Init(int) {
    // Creation on demand is off while the generator is found or made, and it is switched back on
    // before every return.
    if (m_pAreaManager) m_pAreaManager->SetCreateOnDemand(0);
    GroundGenerator* generator = GroundGenerator::GetCurrent();
    if (generator) {
        // A generator that is already current is shared: the factory takes its own reference and
        // passes on its stage value.
        generator->AddRef();
        generator->SetStageValue(m_stageValue);
    } else {
        generator = new GroundGenerator(AreaPos::FromCell(Int3{0, 0, 0}), m_pObjectManager, m_pAreaManager);
        generator->AddRef();
        if (generator->Initialize(0) < 0) {
            // A half-made generator must not stay in the object manager.
            generator->RequestRemove(true);
            generator->Release();
            if (m_pAreaManager) m_pAreaManager->SetCreateOnDemand(1);
            return -2;
        }
    }
    // A generator from an earlier Init is released first, so repeated calls hold one reference.
    if (m_pGenerator) m_pGenerator->Release();
    m_pGenerator = generator;
    m_pGenerator->CreateSkyDome();
    m_pGenerator->CreateEnemySpellBg();
    if (m_pAreaManager) m_pAreaManager->SetCreateOnDemand(1);
    return 0;
}

int AreaFactory_Base::CreateArea(Area** out, const Int3& cell) {
    if (out) *out = nullptr;
    if (!m_pAreaManager) return -1;
    // A missing output pointer or generator restores creation on demand and fails.
    if (!m_pGenerator || !out) {
        m_pAreaManager->SetCreateOnDemand(1);
        return -1;
    }
    // Pieces placed while the Area is built must not create neighbour Areas.
    m_pAreaManager->SetCreateOnDemand(0);
    Area* area = ChooseArea(cell);
    if (!area) area = FallbackArea(cell);
    if (!area) {
        m_pAreaManager->SetCreateOnDemand(1);
        return -1;
    }
    // The reference taken here is given back when initialisation fails and is not released on
    // success.
    area->AddRef();
    if (area->Init(0) < 0) {
        // The Area registered itself when it was made: take it out of the
        // manager's map too, so no half-built Area stays behind.
        m_pAreaManager->UnregisterArea(cell);
        area->Release();
        m_pAreaManager->SetCreateOnDemand(1);
        return -1;
    }
    *out = area;
    m_pAreaManager->SetCreateOnDemand(1);
    return 0;
}

Area_Sea* AreaFactory_Base::MakeSea(const Int3& cell, float density, float smokeRate, float largeIce) {
    return new Area_Sea(m_pAreaManager, cell, m_pGenerator, density, smokeRate, largeIce);
}

// ---------------------------------------------------------------------------
// Stage 1

AreaFactory_1::AreaFactory_1(Quorvex::IAreaManager* areaManager, Quorvex::IObjectManager* objectManager)
    : AreaFactory_Base(areaManager, objectManager) {}

Area* AreaFactory_1::ChooseArea(const Int3& cell) {
    const int kind = GetKind();
    const int x = cell.x;  // the cell's own index, not relative to the base
    // Kind 0 makes the variant-0 block at x = 0 and the second block type elsewhere.
    if (kind == 0)
        return x == 0 ? static_cast<Area*>(new Area_Block(m_pAreaManager, cell, m_pGenerator, 0))
                      : new Area_Block2(m_pAreaManager, cell, m_pGenerator);
    if (kind >= 1 && kind <= 5) {
        // The large-tree rows stand only on the outer edges of the strip.
        if (x == 1) return new Area_Block(m_pAreaManager, cell, m_pGenerator, 1);
        if (x == 0) return new Area_Block(m_pAreaManager, cell, m_pGenerator, 3);
        if (x == -1) return new Area_Block(m_pAreaManager, cell, m_pGenerator, 2);
        // Every other column, for example x = 3, gets the second block type.
        return new Area_Block2(m_pAreaManager, cell, m_pGenerator);
    }
    if (kind == 6 || kind == 7) return MakeSea(cell);
    // Any other kind makes nothing; with no FallbackArea override, CreateArea then returns -1.
    return nullptr;
}

// ---------------------------------------------------------------------------
// Stage 2

AreaFactory_2::AreaFactory_2(Quorvex::IAreaManager* areaManager, Quorvex::IObjectManager* objectManager)
    : AreaFactory_Base(areaManager, objectManager) {}

bool AreaFactory_2::SeaParams(int kind, float* density, float* smokeRate, float* largeIce) const {
    const float d = m_transitionD, a = m_transitionA, b = m_transitionB;
    float p[3];
    switch (kind) {
    case 0:
    case 8:
    case 9:
    // These kinds make sea with all three parameters at 0.
    case 10: p[0] = 0, p[1] = 0, p[2] = 0; break;
    case 1: p[0] = 0, p[1] = a, p[2] = 0; break;
    case 2: p[0] = 0, p[1] = 1, p[2] = 0; break;
    case 3: p[0] = d, p[1] = 1, p[2] = 0; break;
    case 4: p[0] = 1, p[1] = 1, p[2] = 0; break;
    case 5: p[0] = 1, p[1] = 1, p[2] = b; break;
    case 6: p[0] = 1, p[1] = 1, p[2] = 1; break;
    // Kind 7 takes all three transition values as they stand: D = 0.5, A = 0.2 and B = 1 give
    // density 0.5, smoke 0.2 and large ice 1.
    case 7: p[0] = d, p[1] = a, p[2] = b; break;
    default: return false;
    }
    *density = p[0];
    *smokeRate = p[1];
    *largeIce = p[2];
    return true;
}

Area* AreaFactory_2::ChooseArea(const Int3& cell) {
    float density = 0, smokeRate = 0, largeIce = 0;
    // An unknown kind leaves all three values at 0 and makes no Area.
    if (!SeaParams(GetKind(), &density, &smokeRate, &largeIce)) return nullptr;
    return MakeSea(cell, density, smokeRate, largeIce);
}

// ---------------------------------------------------------------------------
// Stage 3

namespace {

typedef std::array<int, 11> PatternRow;
typedef std::vector<PatternRow> PatternTable;

// The seven layout tables, built on first use.
const std::array<PatternTable, 7>& PatternTables() {
    // Built once, through a static local's thread-safe first-use initialisation.
    static const std::array<PatternTable, 7> tables = [] {
        // Each row holds eleven types for x from -5 to 5 relative to the base, at index x + 5.
        const PatternRow sea{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        const PatternRow gate{1, 11, 1, 11, 1, 2, 1, 11, 1, 11, 1};
        const PatternRow middle{1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1};
        const PatternRow pass{1, 1, 1, 1, 13, 1, 14, 1, 1, 1, 1};
        std::array<PatternTable, 7> t;
        t[0] = {sea, sea, sea};
        t[1] = {gate, gate};
        t[2] = {middle, middle, middle};
        t[3] = {middle, middle, middle};
        // Twelve triples: one column holds three values, one per row.
        const int triples[12][4] = {{5, 3, 4, 5}, {7, 3, 7, 8}, {5, 3, 7, 8}, {3, 3, 4, 5},
                                    {5, 3, 4, 5}, {7, 3, 4, 5}, {9, 3, 7, 8}, {7, 3, 7, 8},
                                    {5, 3, 7, 8}, {3, 3, 7, 8}, {1, 3, 4, 5}, {3, 3, 4, 5}};
        // Table 4 gets 36 rows. For example, triple {7, 3, 7, 8} adds three sea rows whose column
        // 7 (x = +2) holds 3, 7 and 8.
        for (const auto& triple : triples) {
            for (int r = 0; r < 3; ++r) {
                PatternRow row = sea;
                row[triple[0]] = triple[1 + r];
                t[4].push_back(row);
            }
        }
        t[5] = {middle, pass};
        t[6] = {pass, pass};
        return t;
    }();
    return tables;
}

}  // namespace

AreaFactory_3::AreaFactory_3(Quorvex::IAreaManager* areaManager, Quorvex::IObjectManager* objectManager,
                             const float renderSettings[3])
    : AreaFactory_Base(areaManager, objectManager) {
    if (renderSettings) std::copy(renderSettings, renderSettings + 3, m_renderSettings);
}

int AreaFactory_3::BuildPattern(AreaFactory_3* factory, const Int3& target, int kind) {
    return BuildPattern(factory ? factory->GetBaseCell() : Int3{}, target, kind);
}

int AreaFactory_3::BuildPattern(const Int3& base, const Int3& target, int kind) {
    const int dx = target.x - base.x;
    const int dz = target.z - base.z;
    // Columns beyond ±5 repeat the edge column.
    const int xi = std::clamp(dx, -5, 5);
    // Odd z distances make type 1, which ChooseArea turns into sea.
    if (dz % 2 != 0) return 1;
    if (kind < 0 || kind > 6) return 0;

    // Ahead of the base the kind's own table, behind it the one before
    // (kind 6 keeps T4 behind).
    static const int kBehind[7] = {0, 0, 1, 2, 3, 4, 4};
    const PatternTable& table = PatternTables()[dz >= 0 ? kind : kBehind[kind]];
    const int n = static_cast<int>(table.size());
    // Behind the base the row count is added: kind 4 with dz = -4 reads table 3 (three rows) at z
    // = max(3 - 4, 0) = 0.
    const int z = dz >= 0 ? dz : std::max(n + dz, 0);
    // Rows repeat every 2n cells. Kind 1 (two gate rows) at dx = 2, dz = 6 reads row (6 / 2) % 2 =
    // 1, column 7: type 11, a mountain of layout 9.
    const int type = table[(z / 2) % n][xi + 5];

    Quorvex::DebugPrint(L"create pattern[%d] [%d, %d] = type[%d]\r\n", kind, dx, z, type);
    Quorvex::DebugPrint(L"base[%d, %d, %d]\r\n", base.x, base.y, base.z);
    Quorvex::DebugPrint(L"target[%d, %d, %d]\r\n", target.x, target.y, target.z);
    return type;
}

Area* AreaFactory_3::ChooseArea(const Int3& cell) {
    const int type = BuildPattern(this, cell, GetKind());
    // 13 is the last mountain type: 14 is sea like every other type.
    if (type >= 2 && type <= 13) return new Area_Yama(m_pAreaManager, cell, m_pGenerator, type - 2);
    return MakeSea(cell);
}

// ---------------------------------------------------------------------------
// Stage 4

AreaFactory_4::AreaFactory_4(Quorvex::IAreaManager* areaManager, Quorvex::IObjectManager* objectManager)
    : AreaFactory_Base(areaManager, objectManager) {}

bool AreaFactory_4::IsLineCell(const Int3& cell) const {
    // The % of a negative distance is also 0 at multiples of 8, so line cells run behind the base
    // as well.
    return cell.x - m_baseCell.x == 0 && (cell.z - m_baseCell.z) % 8 == 0;
}

Area* AreaFactory_4::ChooseArea(const Int3& cell) {
    const int kind = GetKind();
    const int x = cell.x - m_baseCell.x;
    const D3DXVECTOR3 anchorOffsets(0.0f, 0.0f, 250.0f);
    // The kinds advance themselves. An even kind from 2 to 8 places its opening cave at the first
    // line cell requested and moves to the next odd kind, whose line cells get running caves; kind
    // 9 falls through to sea.
    switch (kind) {
    case 1:
        if (x != 0) break;
        // The mountain in front of the cave.
        m_anchor = CellWithOffsets(cell, 100, anchorOffsets);
        return new Area_Yama(m_pAreaManager, cell, m_pGenerator, 1);
    case 2:
    case 4:
    case 6:
    case 8: {
        if (!IsLineCell(cell)) break;
        static const int kOpening[9] = {0, 0, 0, 0, 2, 0, 6, 0, 7};
        Area* area = new Area_Cave(m_pAreaManager, cell, m_pGenerator, kOpening[kind]);
        // Kind 2 sets the anchor two cells ahead; the later openings set it at the cave's own
        // cell.
        m_anchor = CellWithOffsets(cell, kind == 2 ? 2 : 0, anchorOffsets);
        SetKind(kind + 1);
        return area;
    }
    case 3:
    case 5:
    case 7: {
        static const int kRunning[8] = {0, 0, 0, 1, 0, 3, 0, 1};
        if (IsLineCell(cell)) return new Area_Cave(m_pAreaManager, cell, m_pGenerator, kRunning[kind]);
        // Kind 3 also places mountains at x = 0 in cells more than two cells behind the area
        // manager's central point.
        if (kind == 3 && x == 0 && m_pAreaManager && cell.z < m_pAreaManager->GetCentralPoint().z - 2)
            return new Area_Yama(m_pAreaManager, cell, m_pGenerator, 1);
        break;
    }
    default: break;
    }
    return MakeSea(cell);
}

// ---------------------------------------------------------------------------
// Stage 5

AreaFactory_5::AreaFactory_5(Quorvex::IAreaManager* areaManager, Quorvex::IObjectManager* objectManager)
    : AreaFactory_Base(areaManager, objectManager) {}

Area* AreaFactory_5::ChooseArea(const Int3& cell) {
    switch (GetKind()) {
    case 0:
        // The first cell requested in kind 0 sets the anchor two cells ahead and moves the factory
        // to kind 1.
        m_anchor = CellWithOffsets(cell, 2, D3DXVECTOR3(0.0f, 0.0f, 250.0f));
        SetKind(1);
        return MakeSea(cell);
    case 1: {
        const int dz = cell.z - m_anchor.z.cell;
        // Example: with the anchor in cell z = 12, cells 12, 16 and 20 on the anchor's x get
        // flowers, while 14 and 8 get sea.
        if (cell.x == m_anchor.x.cell && dz >= 0 && dz % 4 == 0)
            return new Area_Flower(m_pAreaManager, cell, m_pGenerator);
        return MakeSea(cell);
    }
    // Other kinds make nothing, and this stage has no FallbackArea, so CreateArea fails.
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Stage 6 and the extra stage

AreaFactory_6::AreaFactory_6(Quorvex::IAreaManager* areaManager, Quorvex::IObjectManager* objectManager)
    : AreaFactory_Base(areaManager, objectManager) {}

Area* AreaFactory_6::FlowerLine(const Int3& cell) {
    const int x = cell.x - m_baseCell.x;
    // The modulo also matches negative multiples of 4, so flowers repeat behind the base.
    if (x == 0 && (cell.z - m_baseCell.z) % 4 == 0) return new Area_Flower(m_pAreaManager, cell, m_pGenerator);
    return MakeSea(cell);
}

Area* AreaFactory_6::Buildings(const Int3& cell) {
    const int x = cell.x - m_baseCell.x;
    // The variant is RandomInt() % 5, which is 0 to 4 for a non-negative value.
    const int variant = Quorvex::RandomInt() % 5;
    // The offset rises by 400 per column from the base: x = -2 gives y = 800.
    return new Area_Building(m_pAreaManager, cell, m_pGenerator, variant,
                             D3DXVECTOR3(0.0f, 400.0f * static_cast<float>(std::abs(x)), 0.0f));
}

Area* AreaFactory_6::ChooseArea(const Int3& cell) {
    switch (GetKind()) {
    case 0: return FlowerLine(cell);
    case 1: return new Area_Forest(m_pAreaManager, cell, m_pGenerator);
    case 3: return Buildings(cell);
    // Kind 2 and any kind other than 0, 1 and 3 make sea.
    default: return MakeSea(cell);
    }
}

AreaFactory_Ex::AreaFactory_Ex(Quorvex::IAreaManager* areaManager, Quorvex::IObjectManager* objectManager)
    : AreaFactory_6(areaManager, objectManager) {}

Area* AreaFactory_Ex::ChooseArea(const Int3& cell) {
    // The stage-6 areas one kind later (flowers at 1, forest at 3, buildings at 4), sea at 2, and
    // a plain Area for any other kind.
    switch (GetKind()) {
    case 1: return FlowerLine(cell);
    case 2: return MakeSea(cell);
    case 3: return new Area_Forest(m_pAreaManager, cell, m_pGenerator);
    case 4: return Buildings(cell);
    default: return FallbackArea(cell);
    }
}

Area* AreaFactory_Ex::FallbackArea(const Int3& cell) { return new Area(m_pAreaManager, cell); }
