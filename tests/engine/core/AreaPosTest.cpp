/*
 * Tests AreaPos, which stores each coordinate as an integer grid cell plus a float offset and
 * moves whole cells between them only when the offset leaves a band around its cell. The band
 * comes from g_WorldGrid as (cell size ± outer size) / 2, so cells of 1000 with an outer size of
 * 1500 give -250 to 1250. World conversions are relative to g_WorldGrid.centerCell. Because the
 * grid is global, the fixture rebuilds it and zeroes the centre before each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/AreaPos.h"
#include "engine/core/Environment.h"

using Quorvex::AreaPos;
using Quorvex::Int3;
using Quorvex::g_WorldGrid;

namespace {

// The root scene's grid: x and z cells of 1000 (bounds -250, 1250), y of
// 10000 (bounds -2500, 12500).
class AreaGrid : public testing::Test {
protected:
    void SetUp() override {
        Quorvex::SetWorldGridSizes(D3DXVECTOR3(1000, 10000, 1000), D3DXVECTOR3(1500, 15000, 1500));
        for (int32_t& c : g_WorldGrid.centerCell) c = 0;
    }
};

TEST_F(AreaGrid, NormalizeMovesWholeCellsOnlyOutsideTheBand) {
    struct Case {
        uint8_t axis;
        float offset;
        int32_t cell;
        float normalized;
    };
    // Bounds are inclusive: -250 and 1250 stay put, while 1250.5 moves to cell 8 with 250.5. 5000
    // moves five cells to 12 with 0, and -2500.5 moves three cells down to 4 with 499.5. The y
    // axis uses the wider band of -2500 to 12500, so 13000 becomes cell 8 with 3000.
    const Case cases[] = {
        {0, 1200.0f, 7, 1200.0f}, {0, 1300.0f, 8, 300.0f},    {0, -300.0f, 6, 700.0f},   {0, -250.0f, 7, -250.0f},
        {0, 1250.0f, 7, 1250.0f}, {0, 1250.5f, 8, 250.5f},    {0, 5000.0f, 12, 0.0f},    {0, -2500.5f, 4, 499.5f},
        {0, 0.0f, 7, 0.0f},       {1, 12000.0f, 7, 12000.0f}, {1, 13000.0f, 8, 3000.0f}, {1, -2600.0f, 6, 7400.0f},
        {2, 1300.0f, 8, 300.0f},
    };
    for (const Case& c : cases) {
        // The brace order is axis id, starting cell (7 in every case), offset.
        AreaPos::Axis axis{c.axis, 7, c.offset};
        axis.Normalize();
        EXPECT_EQ(axis.cell, c.cell) << "axis " << int(c.axis) << " offset " << c.offset;
        EXPECT_FLOAT_EQ(axis.offset, c.normalized) << "axis " << int(c.axis) << " offset " << c.offset;
        EXPECT_EQ(axis.axis, c.axis);
    }
}

TEST_F(AreaGrid, DamagedOffsetsNeitherOverflowNorLoop) {
    // An offset of 1e30 would add more cells than int32_t holds, so the cell stops at 2147483647.
    AreaPos::Axis huge{0, 2147483000, 1e30f};
    huge.Normalize();
    EXPECT_EQ(huge.cell, 2147483647);
    AreaPos::Axis notANumber{0, 3, NAN};
    // A NaN offset leaves the cell as it was.
    notANumber.Normalize();
    EXPECT_EQ(notANumber.cell, 3);
    AreaPos::Axis badAxis{200, 0, 1300.0f};
    badAxis.Normalize();  // an unknown axis id reads the last row (z), never past the tables
    EXPECT_EQ(badAxis.cell, 1);
    EXPECT_FLOAT_EQ(badAxis.offset, 300.0f);
}

TEST_F(AreaGrid, WorldConversionsAndDifferences) {
    // From here on, world coordinates are measured from cell (3, -2, 5).
    g_WorldGrid.centerCell[0] = 3;
    g_WorldGrid.centerCell[1] = -2;
    g_WorldGrid.centerCell[2] = 5;

    AreaPos centre = AreaPos::FromCellAndOffset(Int3{3, -2, 5}, D3DXVECTOR3(10, 20, 30));
    const D3DXVECTOR3 inCentre = centre.ToWorld();
    EXPECT_EQ(inCentre, D3DXVECTOR3(10, 20, 30)) << "a position in the centre cell keeps its offsets";

    for (const D3DXVECTOR3& v :
         {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1234.5f, -20000.0f, -1.0f), D3DXVECTOR3(-5000.25f, 99999.0f, 250.0f)}) {
        const AreaPos p = AreaPos::FromWorld(v);
        const D3DXVECTOR3 back = p.ToWorld();
        // The round trip is compared within 1e-2 because the offsets are floats.
        EXPECT_NEAR(back.x, v.x, 1e-2f);
        EXPECT_NEAR(back.y, v.y, 1e-2f);
        EXPECT_NEAR(back.z, v.z, 1e-2f);
        EXPECT_EQ(p.x.axis, 0);
        EXPECT_EQ(p.y.axis, 1);
        EXPECT_EQ(p.z.axis, 2);
    }

    const AreaPos a = AreaPos::FromCellAndOffset(Int3{4, 0, 0}, D3DXVECTOR3(100, 5, 5));
    const AreaPos b = AreaPos::FromCellAndOffset(Int3{3, 0, 0}, D3DXVECTOR3(100, 5, 5));
    EXPECT_EQ(AreaPos::Difference(a, a), D3DXVECTOR3(0, 0, 0));
    // Equal offsets one x cell apart differ by exactly one cell size, 1000, signed by the order of
    // the arguments.
    EXPECT_EQ(AreaPos::Difference(a, b), D3DXVECTOR3(1000, 0, 0));
    EXPECT_EQ(AreaPos::Difference(b, a), D3DXVECTOR3(-1000, 0, 0));

    AreaPos moved = b;
    // x: 100 + 1200 = 1300 leaves the band, giving cell 4 with 300. z: 5 - 200 = -195 is still
    // above -250, so its cell is unchanged.
    moved.Add(D3DXVECTOR3(1200, 0, -200));
    EXPECT_EQ(moved.x.cell, 4);
    EXPECT_FLOAT_EQ(moved.x.offset, 300.0f);
    EXPECT_EQ(moved.z.cell, 0) << "-195 is inside the band";
    const AreaPos copy = b.Translated(D3DXVECTOR3(1200, 0, 0));
    EXPECT_EQ(copy.GetCell().x, 4);
    EXPECT_EQ(b.GetCell().x, 3) << "Translated leaves the original";
}

// SetupWorldExtents returns 0 and leaves one reference on the new global environment, whose
// constructor sets 50000 cells with an outer size of 75000, giving bounds (50000 ∓ 75000) / 2 =
// -12500 and 62500.
TEST(WorldExtents, StartUpSetsTablesAndCreatesTheEnvironment) {
    ASSERT_EQ(Quorvex::SetupWorldExtents(), 0);
    ASSERT_NE(Quorvex::g_pEnvironment, nullptr);
    EXPECT_EQ(Quorvex::g_pEnvironment->GetRefCount(), 1);
    // The environment's constructor replaced the start-up grid.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_WorldGrid.cellSize[i], 50000.0f);
        EXPECT_EQ(g_WorldGrid.lowerBound[i], -12500.0f);
        EXPECT_EQ(g_WorldGrid.upperBound[i], 62500.0f);
        EXPECT_EQ(g_WorldGrid.centerCell[i], 0);
    }
    EXPECT_FLOAT_EQ(Quorvex::g_Aspect, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(Quorvex::g_InverseAspect, 0.5625f);
    EXPECT_FLOAT_EQ(Quorvex::g_HalfAspect, 0.8888889f);
    EXPECT_EQ(Quorvex::DEFAULTD3DFMT_BACKBUFFER, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Quorvex::DEFAULTD3DFMT_DEPTHSTENCIL, D3DFMT_D24S8);
    EXPECT_EQ(Quorvex::DEFAULTD3DFMT_TEXTURE, D3DFMT_A8R8G8B8);
    // The first value after setup; a second setup call must reproduce it.
    const int first = CrtRand();
    Quorvex::SetupWorldExtents();
    EXPECT_EQ(CrtRand(), first) << "the random generator is seeded with 0 each time";
    SAFE_RELEASE(Quorvex::g_pEnvironment);
}

}  // namespace
