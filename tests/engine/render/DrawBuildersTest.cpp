// The draw builders on a bare command list: batching, room checks and the
// geometry they write. No device.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/core/render/DrawBuilders.h"

// This file's own names, apart from those of the other files compiled with it.
namespace draw_builders_test {

using Quorvex::CalcVertexSet;
using Quorvex::IShader;
using Quorvex::MaterialUnit;
using Quorvex::RenderCommand;
using Quorvex::Sprite2DData;
using Quorvex::Sprite3DData;
using Quorvex::SpriteVertex;

namespace {

// Builders never look inside effects and texture sets: distinct addresses do.
MaterialUnit* FakeSet(int n) { return reinterpret_cast<MaterialUnit*>(uintptr_t{0x1000} * n); }
// Effect addresses step by 0x100000 and texture set addresses by 0x1000, so for the small n used
// here no fake effect equals a fake set. FakeSet(0) is null, which is a sprite without a texture.
IShader* FakeEffect(int n) { return reinterpret_cast<IShader*>(uintptr_t{0x100000} * n); }

// A command list whose room is counted in vertices, indices and commands and turned into bytes for
// Allocate. The three effects are fakes 1, 2 and 3, so shader commands carry recognisable
// arguments.
struct List : CalcVertexSet {
    explicit List(int vertices = 1024, int indices = 2048, int commands = 256) {
        Allocate(vertices * VertexSize, indices * IndexSize, commands);
        spriteEffect = FakeEffect(1);
        sprite2DEffect = FakeEffect(2);
        meshEffect = FakeEffect(3);
    }
    // The operation of each queued command, in order, so whole sequences can be compared.
    std::vector<UINT> Ops() const {
        std::vector<UINT> ops;
        for (int i = 0; i < commandCount; ++i) ops.push_back(commands[i].operation);
        return ops;
    }
    // Copies the written indices: GetIndexCount of them, starting at Indices().
    std::vector<int> IndexList() const { return std::vector<int>(Indices(), Indices() + GetIndexCount()); }
};

// Only the texture set and x vary; every other field keeps Sprite3DData's defaults.
Sprite3DData Sprite(int set, float x = 0.0f) {
    Sprite3DData s;
    s.material = FakeSet(set);
    s.position = D3DXVECTOR3(x, 0.0f, 0.0f);
    return s;
}

constexpr UINT kDecl = RenderCommand::SetVertexDeclaration, kStream = RenderCommand::SetStreamSource,
               kIndices = RenderCommand::SetIndices, kTextures = RenderCommand::SetTextures,
               kShader = RenderCommand::SetShader, kVerts = RenderCommand::AddVertexCount,
               kPrims = RenderCommand::AddPrimitiveCount, kDraw = RenderCommand::DrawBatch,
               kObject = RenderCommand::DrawObject, kPreset = RenderCommand::SetRenderStatePreset;

TEST(DrawBuilders, SpritesOfOneTextureSetAndEffectShareOneBatch) {
    List list;
    Quorvex::PushBillboard(&list, Sprite(1));
    Quorvex::PushBillboard(&list, Sprite(1, 5.0f));
    // The first billboard opens a batch with five state commands before its counts. The second,
    // with the same set and effect, adds only its vertex and primitive counts.
    EXPECT_EQ(list.Ops(),
              (std::vector<UINT>{kShader, kTextures, kStream, kIndices, kDecl, kVerts, kPrims, kVerts, kPrims}));
    EXPECT_EQ(list.commands[0].argument, reinterpret_cast<UINT_PTR>(FakeEffect(1)));
    EXPECT_EQ(list.commands[1].argument, reinterpret_cast<UINT_PTR>(FakeSet(1)));
    // The second quad's indices are the first's shifted by its 4 vertices: 0,1,2 becomes 4,5,6.
    EXPECT_EQ(list.IndexList(), (std::vector<int>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    EXPECT_EQ(list.vertexCount, 8);

    // Another texture set draws the open batch and selects the new set only;
    // the same effect needs no new stream, indices or declaration.
    Quorvex::PushBillboard(&list, Sprite(2));
    const std::vector<UINT> ops = list.Ops();
    // Offset 9 skips the nine commands of the first two billboards.
    EXPECT_EQ(std::vector<UINT>(ops.begin() + 9, ops.end()),
              (std::vector<UINT>{kDraw, kShader, kTextures, kVerts, kPrims}));
}

TEST(DrawBuilders, ADrawObjectClosesTheBatchAndTheNextSpriteStartsAfresh) {
    List list;
    Quorvex::PushBillboard(&list, Sprite(1));
    auto* object = reinterpret_cast<Quorvex::RenderObject*>(uintptr_t{0xABC0});
    Quorvex::PushDrawObject(&list, object);
    Quorvex::PushDrawObject(&list, object);  // already under the mesh effect
    Quorvex::PushBillboard(&list, Sprite(1));
    const std::vector<UINT> ops = list.Ops();
    // Offset 7 skips the first billboard's commands. The second DrawObject adds no state because
    // the mesh effect is already current.
    EXPECT_EQ(
        std::vector<UINT>(ops.begin() + 7, ops.end()),
        (std::vector<UINT>{kDraw, kObject, kObject, kShader, kTextures, kStream, kIndices, kDecl, kVerts, kPrims}));
    // commands[8] is the first DrawObject, after the DrawBatch at 7, and it carries the object's
    // address.
    EXPECT_EQ(list.commands[8].argument, reinterpret_cast<UINT_PTR>(object));
}

TEST(DrawBuilders, PresetChangesFlushTheOpenBatchAndThePresetIsAlwaysQueued) {
    List list;
    Quorvex::PushRenderStatePreset(&list, 2);  // no batch open: only the preset
    EXPECT_EQ(list.Ops(), (std::vector<UINT>{kPreset}));
    Quorvex::PushBillboard(&list, Sprite(1));
    Quorvex::PushRenderStatePreset(&list, 3);
    Quorvex::PushRenderStatePreset(&list, 3);  // the current preset: no flush
    const std::vector<UINT> ops = list.Ops();
    // Offset 8 skips the first preset and the billboard's seven commands. Changing to preset 3
    // draws the batch, and repeating 3 queues a second preset without another DrawBatch.
    EXPECT_EQ(std::vector<UINT>(ops.begin() + 8, ops.end()), (std::vector<UINT>{kDraw, kPreset, kPreset}));
    EXPECT_EQ(list.renderStatePreset, 3);
    // The batch stays open: the same sprite joins it again.
    Quorvex::PushBillboard(&list, Sprite(1));
    EXPECT_EQ(list.Ops().back(), kPrims);
    // Three from the end, just before the new counts, is the second preset. The billboard added no
    // state commands, so it joined the open batch.
    EXPECT_EQ(list.Ops()[list.commandCount - 3], kPreset);

    // A pass starts with no preset requested: whatever the first request is,
    // the geometry batched before it is drawn first.
    List fresh;
    Quorvex::PushBillboard(&fresh, Sprite(1));
    Quorvex::PushRenderStatePreset(&fresh, 2);
    EXPECT_EQ(fresh.Ops(),
              (std::vector<UINT>{kShader, kTextures, kStream, kIndices, kDecl, kVerts, kPrims, kDraw, kPreset}));

    // Sprites without a texture batch the same way.
    List untextured;
    Quorvex::PushBillboard(&untextured, Sprite(0));
    Quorvex::PushBillboard(&untextured, Sprite(0));
    Quorvex::PushRenderStatePreset(&untextured, 3);
    EXPECT_EQ(untextured.Ops(), (std::vector<UINT>{kShader, kTextures, kStream, kIndices, kDecl, kVerts, kPrims,
                                                   kVerts, kPrims, kDraw, kPreset}));
}

TEST(DrawBuilders, ASpriteThatDoesNotFitWholeWritesNothing) {
    struct Case {
        const char* what;
        int vertices;
        int indices;
        int commands;
    };
    // Room for one billboard (4 vertices, 6 indices, 7 commands) but not two:
    // each scratch must stay strictly below its capacity.
    const Case cases[] = {
        {"vertices", 8, 100, 100},
        {"indices", 100, 12, 100},
        {"commands", 100, 100, 8},
    };
    // Each case leaves one resource short: 8 vertices, 12 indices or 8 commands hold the first
    // billboard but not a second, which here would also switch the texture set.
    for (const Case& c : cases) {
        List list(c.vertices, c.indices, c.commands);
        Quorvex::PushBillboard(&list, Sprite(1));
        const int vertexBytes = list.vertexBytes, indexBytes = list.indexBytes, commands = list.commandCount;
        // 96 bytes is 4 vertices at the 24-byte vertex size, so the first billboard fits in every
        // case.
        ASSERT_EQ(vertexBytes, 96) << c.what;
        Quorvex::PushBillboard(&list, Sprite(2));
        EXPECT_EQ(list.vertexBytes, vertexBytes) << c.what;
        EXPECT_EQ(list.indexBytes, indexBytes) << c.what;
        EXPECT_EQ(list.commandCount, commands) << c.what;
        // Sprite(2) would have switched the batch's set; an unchanged set shows the refused sprite
        // left no state behind either.
        EXPECT_EQ(list.batchTextureSet, FakeSet(1)) << c.what << ": the batch did not change";
    }
}

TEST(DrawBuilders, AFullCommandArrayDropsFurtherCommands) {
    // Room for exactly 30720 commands; each accepted push returns its own argument.
    List list(16, 16, 30720);
    for (int i = 0; i < 30720; ++i)
        EXPECT_EQ(Quorvex::PushRenderCommand(&list, RenderCommand::AddStartIndex, static_cast<UINT_PTR>(i)),
                  static_cast<UINT_PTR>(i));
    // Past capacity, the push returns 30720 instead of its argument 99, and the count does not
    // grow.
    EXPECT_EQ(Quorvex::PushRenderCommand(&list, RenderCommand::AddStartIndex, 99), 30720u);
    EXPECT_EQ(list.commandCount, 30720);

    // Capacities beyond what 16-bit indices address are clamped.
    CalcVertexSet big;
    // 100000 vertices of 24 bytes are asked for; the capacity stops at 65536, the most that 16-bit
    // indices can address.
    big.Allocate(100000 * 24, 10, 10);
    EXPECT_EQ(big.vertexCapacity, 65536 * 24);
}

// The scratch arrays start empty and grow as sprites fill them, while the
// builders write through pointers into them: every sprite must land whole
// in the grown arrays (a pointer kept across a growth writes freed memory,
// which the sanitizer build reports and the others see as lost geometry).
TEST(DrawBuilders, TheScratchGrowsAsItIsFilledAndKeepsEverySprite) {
    struct Case {
        const char* what;
        void (*push)(CalcVertexSet*);
    };
    const Case cases[] = {
        {"billboard", [](CalcVertexSet* l) { Quorvex::PushBillboard(l, Sprite(1, 2.0f)); }},
        {"camera sprite", [](CalcVertexSet* l) { Quorvex::PushCameraSprite(l, Sprite(1, 2.0f)); }},
        {"axis billboard", [](CalcVertexSet* l) { Quorvex::PushAxisBillboard(l, Sprite(1, 2.0f)); }},
        {"beam", [](CalcVertexSet* l) { Quorvex::PushBeamSprite(l, Sprite(1, 2.0f)); }},
        {"two-sided ring",
         [](CalcVertexSet* l) { Quorvex::PushRingSprite(l, Sprite(1, 2.0f), 40, 0.5f, 0.5f, true); }},
        {"triangles",
         [](CalcVertexSet* l) {
             Quorvex::PushSpriteTriangles(l, Sprite(1), std::vector<D3DXVECTOR3>(30, D3DXVECTOR3(1, 2, 3)), {});
         }},
        {"crossed quads", [](CalcVertexSet* l) { Quorvex::PushSprite3DCross(l, Sprite(1, 2.0f)); }},
        {"2D sprite",
         [](CalcVertexSet* l) {
             Sprite2DData s;
             s.material = FakeSet(1);
             s.width = 0.25f;
             s.height = 0.5f;
             Quorvex::PushSprite2D(l, s);
         }},
        {"quad indices", [](CalcVertexSet* l) { Quorvex::PushQuadIndices(l); }},
    };
    // 300 copies of each builder's output, so the scratch has to grow from empty several times.
    constexpr int kSprites = 300;
    for (const Case& c : cases) {
        List one;
        // A one-sprite list gives the reference vertices and indices that each copy must
        // reproduce.
        c.push(&one);
        const int vertices = one.vertexCount, indices = one.GetIndexCount();
        ASSERT_GT(indices, 0) << c.what;
        const std::vector<SpriteVertex> firstVertices(one.Vertices(), one.Vertices() + vertices);
        const std::vector<int> firstIndices = one.IndexList();

        // Capacities far above what 300 sprites need, so no push is refused and only growth is
        // tested.
        List list(65536, 65536 * 4, 65536);
        EXPECT_TRUE(list.vertexScratch.empty() && list.indexScratch.empty() && list.commands.empty())
            << c.what << ": nothing is held before a pass writes";
        for (int k = 0; k < kSprites; ++k) c.push(&list);
        ASSERT_EQ(list.GetIndexCount(), kSprites * indices) << c.what;
        ASSERT_EQ(list.vertexCount, kSprites * vertices) << c.what;
        for (int k = 0; k < kSprites; ++k) {
            for (int i = 0; i < indices; ++i)
                ASSERT_EQ(list.Indices()[k * indices + i], firstIndices[i] + k * vertices) << c.what << " " << k;
            for (int i = 0; i < vertices; ++i) {
                const SpriteVertex& a = list.Vertices()[k * vertices + i];
                const SpriteVertex& b = firstVertices[i];
                ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.color == b.color && a.u == b.u && a.v == b.v)
                    << c.what << " sprite " << k << " vertex " << i;
            }
        }
        // Grown by need: at most twice what the pass wrote.
        EXPECT_LE(list.vertexScratch.size(), static_cast<size_t>(2 * list.vertexBytes)) << c.what;
        EXPECT_LE(list.indexScratch.size(), static_cast<size_t>(2 * list.indexBytes)) << c.what;
        EXPECT_LE(list.commands.size(), static_cast<size_t>(2 * list.commandCount)) << c.what;
    }
}

TEST(DrawBuilders, TriangleListsAndRingsAreCutToWhatTheyCanDraw) {
    struct Case {
        int positions;
        int triangles;
    };
    // 300 positions are cut to 85 triangles, or 255 vertices. Positions that do not complete a
    // triangle are dropped, so 7 give 2 triangles and 2 give none.
    for (const Case& c : {Case{300, 85}, Case{7, 2}, Case{3, 1}, Case{2, 0}}) {
        List list;
        std::vector<D3DXVECTOR3> positions(c.positions, D3DXVECTOR3(1, 2, 3));
        Quorvex::PushSpriteTriangles(&list, Sprite(1), positions, {});
        EXPECT_EQ(list.vertexCount, 3 * c.triangles) << c.positions;
        EXPECT_EQ(list.GetIndexCount(), 3 * c.triangles);
        if (c.triangles) {
            // The last command carries the triangle count; with no triangles, nothing is checked.
            EXPECT_EQ(list.commands[list.commandCount - 1].argument, static_cast<UINT_PTR>(c.triangles));
        }
    }
    List ring;
    // Asked for two segments, the ring draws three: 3 + 1 vertex pairs make 2 * 4 = 8 vertices,
    // and the ring has 6 triangles.
    Quorvex::PushRingSprite(&ring, Sprite(1), 2, 0.5f, 0.5f, false);
    EXPECT_EQ(ring.vertexCount, 2 * (3 + 1)) << "two segments asked, three drawn";
    EXPECT_EQ(ring.commands[ring.commandCount - 1].argument, 6u);
    List twoSided;
    // Two-sided with 8 segments: 9 vertex pairs per side give 36 vertices, and 2 sides * 8
    // segments * 2 triangles = 32 triangles.
    Quorvex::PushRingSprite(&twoSided, Sprite(1), 8, 0.5f, 0.5f, true);
    EXPECT_EQ(twoSided.vertexCount, 2 * 2 * 9);
    EXPECT_EQ(twoSided.commands[twoSided.commandCount - 1].argument, 32u);
}

// Where a vertex lands on the screen: view x projection of the manager.
D3DXVECTOR3 ToClip(const Quorvex::ObjectManager& m, const SpriteVertex& v) {
    D3DXVECTOR3 out;
    const D3DXVECTOR3 p(v.x, v.y, v.z);
    D3DXVec3TransformCoord(&out, &p, &m.GetViewProjection());
    return out;
}

// Twice the signed screen area of a triangle, y up: negative = clockwise.
float Winding(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    // The z component of the cross product of the two edges leaving a.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

TEST(DrawBuilders, BillboardsFaceTheCameraTurnedByTheirAngle) {
    auto manager = render_test::NewManager(1);
    const D3DXVECTOR3 eye(3, 4, -10), at(0, 1, 0), up(0, 1, 0);
    // The billboard matrix comes from the manager's camera after UpdateMatrices; the list reads it
    // through owner.
    manager->SetCamera(eye, at, up);
    manager->UpdateMatrices();
    List list;
    list.owner = manager.get();

    Sprite3DData s = Sprite(1);
    s.position = D3DXVECTOR3(1, 2, 3);
    s.width = 2.0f;
    s.height = 4.0f;
    s.rotation.x = 0.3f;
    s.reverseAngle = 0;
    // Width 2 and height 4 put the corners at x = ±1 and y = ±2; rotation.x is the turn angle,
    // with reverseAngle 0.
    Quorvex::PushBillboard(&list, s);

    D3DXMATRIX turn, expected;
    D3DXMatrixRotationZ(&turn, 0.3f);
    // D3DX multiplies row vectors, so each corner is turned about z first, then oriented by the
    // billboard matrix, and finally moved by the position.
    D3DXMatrixMultiply(&expected, &turn, &manager->GetBillboardMatrix());
    // Corners in the order top-left, top-right, bottom-left, bottom-right; indices 0,1,2 and 1,3,2
    // cut them into two triangles.
    const D3DXVECTOR3 corners[4] = {{-1, 2, 0}, {1, 2, 0}, {-1, -2, 0}, {1, -2, 0}};
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &corners[i], &expected);
        p += s.position;
        const SpriteVertex& v = list.Vertices()[i];
        EXPECT_NEAR(v.x, p.x, 1e-4f) << i;
        EXPECT_NEAR(v.y, p.y, 1e-4f) << i;
        EXPECT_NEAR(v.z, p.z, 1e-4f) << i;
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
        EXPECT_EQ(v.u, s.uv[i].x);
    }
    // Both triangles are clockwise on the screen: front faces.
    const std::vector<int> indices = list.IndexList();
    const int* idx = indices.data();
    for (int t = 0; t < 2; ++t) {
        const D3DXVECTOR3 a = ToClip(*manager, list.Vertices()[idx[3 * t]]);
        const D3DXVECTOR3 b = ToClip(*manager, list.Vertices()[idx[3 * t + 1]]);
        const D3DXVECTOR3 c = ToClip(*manager, list.Vertices()[idx[3 * t + 2]]);
        // A negative area in y-up coordinates means clockwise on screen.
        EXPECT_LT(Winding(a, b, c), 0.0f) << t;
    }
}

TEST(DrawBuilders, CrossedQuadsAndAxisSpritesTurnTheirFrontToTheEye) {
    auto manager = render_test::NewManager(1);
    List list;
    list.owner = manager.get();
    Sprite3DData s = Sprite(1);
    s.position = D3DXVECTOR3(0, 0, 20);
    D3DXQuaternionRotationYawPitchRoll(&s.rotation, 0.7f, 0.4f, 0.2f);
    // Three eyes around the sprite, each looking straight at it. The quaternion gives the sprite a
    // turn unrelated to the camera.
    for (const D3DXVECTOR3& eye : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(30, -10, 45), D3DXVECTOR3(-5, 40, 20)}) {
        manager->SetCamera(eye, s.position, D3DXVECTOR3(0, 1, 0));
        manager->UpdateMatrices();
        // The list is emptied and its owner set again before each eye's sprites are pushed.
        list.Reset();
        list.owner = manager.get();
        Quorvex::PushSprite3DCross(&list, s);
        Quorvex::PushAxisBillboard(&list, s);
        Quorvex::PushBeamSprite(&list, s);
        const std::vector<int> indices = list.IndexList();
        // 12 indices for the crossed quads, 6 for the axis billboard and 12 for the beam.
        ASSERT_EQ(indices.size(), 12u + 6u + 12u);
        for (size_t t = 0; t < indices.size() / 3; ++t) {
            const D3DXVECTOR3 a = ToClip(*manager, list.Vertices()[indices[3 * t]]);
            const D3DXVECTOR3 b = ToClip(*manager, list.Vertices()[indices[3 * t + 1]]);
            const D3DXVECTOR3 c = ToClip(*manager, list.Vertices()[indices[3 * t + 2]]);
            // A limit of 1e-6 lets through triangles seen edge-on, whose area is zero, while any
            // counter-clockwise triangle fails.
            EXPECT_LE(Winding(a, b, c), 1e-6f) << "triangle " << t;
        }
    }
}

TEST(DrawBuilders, A2DSpriteSpanningTheScreenFillsClipSpace) {
    List list;
    // With width 16/9 and inverseAspect 9/16 the sprite is one screen unit wide and one high,
    // starting at the uncentred origin. The expected values show that this span maps to -1..1 in x
    // and in y.
    list.inverseAspect = 9.0f / 16.0f;
    Sprite2DData s;
    s.material = FakeSet(1);
    s.width = 16.0f / 9.0f;
    s.height = 1.0f;
    s.centered = 0;
    s.angle = 0.0f;
    Quorvex::PushSprite2D(&list, s);
    const float expected[4][2] = {
        {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};  // bottom-left, bottom-right, top-left, top-right
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(list.Vertices()[i].x, expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(list.Vertices()[i].y, expected[i][1], 1e-5f) << i;
        // 2D sprites are written at depth 0.5.
        EXPECT_EQ(list.Vertices()[i].z, 0.5f);
    }
    // 2D quads use a different index order from billboards, 0,2,1 and 1,2,3, matching their
    // bottom-first corners.
    EXPECT_EQ(list.IndexList(), (std::vector<int>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(list.commands[0].argument, reinterpret_cast<UINT_PTR>(FakeEffect(2))) << "the 2D effect's batch";

    // Centred and turned a quarter: a square stays a square about its centre.
    List turned;
    turned.inverseAspect = 1.0f;
    s.centered = 1;
    s.x = 0.5f;
    s.y = 0.5f;
    s.width = 0.2f;
    s.height = 0.2f;
    // The sprite is centred at (0.5, 0.5), which is clip (0, 0). Half of the 0.2 size is 0.1
    // screen units, or 0.2 in clip space, so every turned corner sits at ±0.2.
    s.angle = D3DX_PI / 2;
    s.reverseAngle = 0;
    Quorvex::PushSprite2D(&turned, s);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(turned.Vertices()[i].x), 0.2f, 1e-5f);
        EXPECT_NEAR(std::fabs(turned.Vertices()[i].y), 0.2f, 1e-5f);
    }
    // Corner 0 (bottom-left) turned by +90 degrees with y down lands top-left.
    EXPECT_NEAR(turned.Vertices()[0].x, -0.2f, 1e-5f);
    EXPECT_NEAR(turned.Vertices()[0].y, 0.2f, 1e-5f);
}

}  // namespace

}  // namespace draw_builders_test
