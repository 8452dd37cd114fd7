// Which Area each stage factory makes for a cell: the mountain layout tables
// and the per-stage choices, without placing any terrain.
#include <gtest/gtest.h>

#include "TerrainTestSupport.h"
#include "game/world/terrain/AreaFactories.h"

using terrain_test::Int3;
using terrain_test::WorldTest;

namespace {

// BuildPattern reads the layout tables, using the offset of the target from the base cell and the
// kind.
TEST(AreaPattern, LayoutTables) {
    const Int3 base{10, 0, 100};
    struct Case {
        int kind, dx, dz, type;
    };
    const Case cases[] = {
        // Odd z distances are sea whatever the kind, even an unknown one.
        {4, 0, 1, 1},
        {4, 0, -3, 1},
        {9, 0, 5, 1},
        // Kind 0 is sea everywhere.
        {0, 0, 0, 1},
        {0, 3, 40, 1},
        {0, -2, -20, 1},
        // Kind 1: the gate ahead, plain sea behind.
        {1, -4, 0, 11},
        {1, -2, 0, 11},
        {1, 2, 0, 11},
        {1, 4, 0, 11},
        {1, 0, 0, 2},
        {1, 1, 0, 1},
        {1, 5, 0, 1},
        {1, 0, -2, 1},
        {1, -4, -2, 1},
        // Kind 4: 3, 4, 5 in the base column, then 3, 7, 8 two columns right.
        {4, 0, 0, 3},
        {4, 0, 2, 4},
        {4, 0, 4, 5},
        {4, 0, 6, 1},
        {4, 2, 6, 3},
        {4, 2, 8, 7},
        {4, 2, 10, 8},
        // 36 rows: dz 72 starts the table again.
        {4, 0, 72, 3},
        {4, 0, 74, 4},
        // Behind the base kinds 5 and 6 both read T4 from row 17 back.
        {6, 2, -2, 5},
        {5, 2, -2, 5},
        {6, 0, -2, 1},
        {6, 2, -200, 1},
        // Kind 6 ahead: 13 and 14 beside the flight path.
        {6, -1, 0, 13},
        {6, 1, 0, 14},
        {5, 0, 0, 3},
        {5, 1, 2, 14},
        // Beyond five cells the outermost column repeats.
        {1, 9, 0, 1},
        {1, -9, 0, 1},
        {4, 1000, 12, 1},
        {4, -1000, 30, 1},
        // Kinds outside 0..6 give 0 at even distances.
        {7, 0, 0, 0},
        {-1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        // The target's y is 7 while the base's y is 0, and every expected type depends only on dx,
        // dz and the kind.
        const Int3 target{base.x + c.dx, 7, base.z + c.dz};
        EXPECT_EQ(AreaFactory_3::BuildPattern(base, target, c.kind), c.type)
            << "kind " << c.kind << " dx " << c.dx << " dz " << c.dz;
    }
}

class AreaChoice : public WorldTest {
protected:
    // The chosen Areas registered themselves in the area map. They are removed there first, and
    // only then are the factories released.
    void TearDown() override {
        // The chosen Areas registered themselves; the map releases them.
        world.areas->RemoveAllAreas();
        for (AreaFactory_Base* f : held_) f->Release();
        held_.clear();
        WorldTest::TearDown();
    }
    template <class F>
    F* Make() {
        // Each factory is built on the world's area map and object manager. The reference taken
        // here is dropped in TearDown.
        auto* factory = new F(world.areas, world.objects);
        factory->AddRef();
        held_.push_back(factory);
        return factory;
    }
    std::vector<AreaFactory_Base*> held_;
};

// The class of an Area and the parameter the factory gave it: the layout of
// a block or mountain, the type of a cave; -1 for the others.
struct Made {
    const char* kind;
    int value;
};

// Returns the first class in the list that the Area is an instance of. Null gives "none", and an
// Area that matches none of the classes gives "plain". In both cases the value is −1.
Made Describe(Area* area) {
    if (!area) return {"none", -1};
    if (auto* a = dynamic_cast<Area_Block*>(area)) return {"block", a->GetLayout()};
    if (dynamic_cast<Area_Block2*>(area)) return {"block2", -1};
    if (dynamic_cast<Area_Sea*>(area)) return {"sea", -1};
    if (auto* a = dynamic_cast<Area_Yama*>(area)) return {"yama", a->GetLayout()};
    if (auto* a = dynamic_cast<Area_Cave*>(area)) return {"cave", a->GetCaveType()};
    if (dynamic_cast<Area_Flower*>(area)) return {"flower", -1};
    if (auto* a = dynamic_cast<Area_Building*>(area)) return {"building", a->GetVariant()};
    if (dynamic_cast<Area_Forest*>(area)) return {"forest", -1};
    return {"plain", -1};
}

// The `where` text labels any failure with the case that produced it.
void ExpectMade(Area* area, const char* kind, int value, const char* where) {
    const Made made = Describe(area);
    EXPECT_STREQ(made.kind, kind) << where;
    EXPECT_EQ(made.value, value) << where;
}

TEST_F(AreaChoice, Stage1BlocksAcrossTheStrip) {
    AreaFactory_1* factory = Make<AreaFactory_1>();
    int z = 0;
    // z goes up on every call, so each choice is made for a cell that has not been used before.
    auto choose = [&](int x) { return factory->ChooseArea(Int3{x, 0, z++}); };
    factory->SetKind(0);
    ExpectMade(choose(0), "block", 0, "kind 0, x 0");
    ExpectMade(choose(1), "block2", -1, "kind 0, x 1");
    // Kinds 1 and 5 map x to the same layouts: −1 gives block layout 2, 0 gives block layout 3, 1
    // gives block layout 1, and 2 gives block2.
    for (int kind : {1, 5}) {
        factory->SetKind(kind);
        ExpectMade(choose(-1), "block", 2, "x -1");
        ExpectMade(choose(0), "block", 3, "x 0");
        ExpectMade(choose(1), "block", 1, "x 1");
        ExpectMade(choose(2), "block2", -1, "x 2");
    }
    factory->SetKind(7);
    ExpectMade(choose(0), "sea", -1, "kind 7");
    // Kind 8 makes no Area at all.
    factory->SetKind(8);
    EXPECT_EQ(choose(0), nullptr);
}

TEST_F(AreaChoice, Stage2SeaParametersByKind) {
    AreaFactory_2* factory = Make<AreaFactory_2>();
    // These transition values show up in the table as follows: kind 3 takes its density from D,
    // kind 1 its smoke rate from A, kind 5 its large ice from B, and kind 7 takes all three.
    factory->m_transitionD = 0.25f;
    factory->m_transitionA = 0.5f;
    factory->m_transitionB = 0.75f;
    struct Case {
        int kind;
        float d, r, q;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0.5f, 0},  {2, 0, 1, 0}, {3, 0.25f, 1, 0},
                          {4, 1, 1, 0}, {5, 1, 1, 0.75f}, {6, 1, 1, 1}, {7, 0.25f, 0.5f, 0.75f},
                          {10, 0, 0, 0}};
    int z = 0;
    for (const Case& c : cases) {
        factory->SetKind(c.kind);
        auto* sea = dynamic_cast<Area_Sea*>(factory->ChooseArea(Int3{0, 0, z++}));
        ASSERT_NE(sea, nullptr) << "kind " << c.kind;
        EXPECT_EQ(sea->GetDensity(), c.d) << "kind " << c.kind;
        EXPECT_EQ(sea->GetSmokeRate(), c.r) << "kind " << c.kind;
        EXPECT_EQ(sea->GetLargeIce(), c.q) << "kind " << c.kind;
    }
    // Kind 10 still gives an all-zero sea, but kind 11 gives no Area.
    factory->SetKind(11);
    EXPECT_EQ(factory->ChooseArea(Int3{0, 0, z++}), nullptr);
}

TEST_F(AreaChoice, Stage3MountainsFromThePattern) {
    AreaFactory_3* factory = Make<AreaFactory_3>();
    factory->SetBaseCell(Int3{0, 0, 0});
    factory->SetKind(1);
    // In the pattern, type 2 becomes mountain layout 0, type 11 becomes layout 9 and type 13
    // becomes layout 11. Types 1 and 14 become sea.
    ExpectMade(factory->ChooseArea(Int3{0, 0, 0}), "yama", 0, "type 2");
    ExpectMade(factory->ChooseArea(Int3{2, 0, 0}), "yama", 9, "type 11");
    ExpectMade(factory->ChooseArea(Int3{1, 0, 0}), "sea", -1, "type 1");
    factory->SetKind(6);
    ExpectMade(factory->ChooseArea(Int3{-1, 0, 2}), "yama", 11, "type 13");
    ExpectMade(factory->ChooseArea(Int3{1, 0, 2}), "sea", -1, "type 14");
}

TEST_F(AreaChoice, Stage4SectionsAdvanceTheKind) {
    AreaFactory_4* factory = Make<AreaFactory_4>();
    factory->SetBaseCell(Int3{0, 0, 0});
    factory->SetKind(1);
    // The kind-1 choice moves the anchor to cell z 103, which is the chosen cell's z plus 100.
    ExpectMade(factory->ChooseArea(Int3{0, 0, 3}), "yama", 1, "kind 1 at x 0");
    EXPECT_EQ(factory->m_anchor.z.cell, 103);
    ExpectMade(factory->ChooseArea(Int3{1, 0, 3}), "sea", -1, "kind 1 beside");

    factory->SetKind(2);
    // A cell that is not on the line leaves the kind as it is. The line cell at z 8 makes cave 0,
    // advances the kind to 3 and moves the anchor to cell 10 with an offset of 250.
    ExpectMade(factory->ChooseArea(Int3{0, 0, 4}), "sea", -1, "not a line cell");
    EXPECT_EQ(factory->GetKind(), 2);
    ExpectMade(factory->ChooseArea(Int3{0, 0, 8}), "cave", 0, "kind 2 line cell");
    EXPECT_EQ(factory->GetKind(), 3);
    EXPECT_EQ(factory->m_anchor.z.cell, 10);
    EXPECT_FLOAT_EQ(factory->m_anchor.z.offset, 250.0f);
    // At kind 3 the line cell at z 16 makes cave 1 and does not advance the kind.
    ExpectMade(factory->ChooseArea(Int3{0, 0, 16}), "cave", 1, "kind 3 line cell");
    EXPECT_EQ(factory->GetKind(), 3);

    factory->SetKind(8);
    // Kind 8 makes cave 7 and advances to kind 9, which only gives sea, with the anchor at cell
    // −8.
    ExpectMade(factory->ChooseArea(Int3{0, 0, -8}), "cave", 7, "kind 8 line cell");
    EXPECT_EQ(factory->GetKind(), 9);
    EXPECT_EQ(factory->m_anchor.z.cell, -8);
    ExpectMade(factory->ChooseArea(Int3{0, 0, 24}), "sea", -1, "kind 9");
}

TEST_F(AreaChoice, Stage5FlowersFromTheStart) {
    AreaFactory_5* factory = Make<AreaFactory_5>();
    // The first call, at kind 0, gives sea. It also moves to kind 1 and puts the anchor two cells
    // on, at 12.
    ExpectMade(factory->ChooseArea(Int3{3, 0, 10}), "sea", -1, "kind 0");
    EXPECT_EQ(factory->GetKind(), 1);
    EXPECT_EQ(factory->m_anchor.z.cell, 12);
    ExpectMade(factory->ChooseArea(Int3{3, 0, 12}), "flower", -1, "start cell");
    // In column 3, flowers are made at the anchor and four cells past it. Cells behind the anchor
    // or two cells past it give sea.
    ExpectMade(factory->ChooseArea(Int3{3, 0, 16}), "flower", -1, "four on");
    ExpectMade(factory->ChooseArea(Int3{3, 0, 8}), "sea", -1, "behind the start");
    ExpectMade(factory->ChooseArea(Int3{3, 0, 14}), "sea", -1, "two on");
    // Cell x 4, z 20 lies on the four-cell spacing but is sea, because it is not in column 3.
    ExpectMade(factory->ChooseArea(Int3{4, 0, 20}), "sea", -1, "beside");
    factory->SetKind(2);
    // Kind 2 makes no Area.
    EXPECT_EQ(factory->ChooseArea(Int3{3, 0, 20}), nullptr);
}

TEST_F(AreaChoice, Stage6AndExtraKinds) {
    AreaFactory_6* six = Make<AreaFactory_6>();
    six->SetBaseCell(Int3{0, 0, 0});
    six->SetKind(0);
    ExpectMade(six->ChooseArea(Int3{0, 0, -4}), "flower", -1, "6: kind 0 line");
    ExpectMade(six->ChooseArea(Int3{0, 0, 2}), "sea", -1, "6: kind 0 off line");
    six->SetKind(1);
    ExpectMade(six->ChooseArea(Int3{5, 0, 0}), "forest", -1, "6: kind 1");
    six->SetKind(3);
    // The building's variant may differ between runs, so the test only checks that it lies in
    // 0..4.
    auto* building = dynamic_cast<Area_Building*>(six->ChooseArea(Int3{-2, 0, 0}));
    ASSERT_NE(building, nullptr);
    EXPECT_GE(building->GetVariant(), 0);
    EXPECT_LE(building->GetVariant(), 4);
    six->SetKind(5);
    ExpectMade(six->ChooseArea(Int3{0, 0, 8}), "sea", -1, "6: other kind");

    // For the extra factory each kind maps to one class: 1 gives flower, 2 sea, 3 forest, 4
    // building and 0 plain.
    AreaFactory_Ex* ex = Make<AreaFactory_Ex>();
    ex->SetBaseCell(Int3{0, 0, 0});
    const int z0 = 100;
    ex->SetKind(1);
    ExpectMade(ex->ChooseArea(Int3{0, 0, z0}), "flower", -1, "ex: kind 1");
    ex->SetKind(2);
    ExpectMade(ex->ChooseArea(Int3{1, 0, z0}), "sea", -1, "ex: kind 2");
    ex->SetKind(3);
    ExpectMade(ex->ChooseArea(Int3{2, 0, z0}), "forest", -1, "ex: kind 3");
    ex->SetKind(4);
    EXPECT_STREQ(Describe(ex->ChooseArea(Int3{3, 0, z0})).kind, "building");
    ex->SetKind(0);
    ExpectMade(ex->ChooseArea(Int3{4, 0, z0}), "plain", -1, "ex: kind 0");
}

}  // namespace
