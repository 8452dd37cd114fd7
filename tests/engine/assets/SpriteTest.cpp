/*
 * Tests for the sprite assets: primitive defaults, the material's texture list, 2D and 3D sprite
 * info with the material references they hold, Chara2D cut-out arithmetic and cell registration,
 * sprite group placement in pixels, and render group order keys. ScreenEnvironment installs a
 * temporary global environment, so every size derived from the client or the aspect is fixed for
 * one test. Sheet supplies a counted material with one sized texture. In each test the Sheet is
 * declared before the objects that take its material, so it is destroyed after them and the
 * reference counts the tests read stay meaningful.
 */
#include <gtest/gtest.h>

#include "RecordingDevice.h"
#include "engine/assets/Chara2D.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/MaterialUnit.h"
#include "engine/assets/Primitive.h"
#include "engine/assets/RenderGroups.h"
#include "engine/assets/RenderObjectSpr2D.h"
#include "engine/assets/Sprite2DInfo.h"
#include "engine/assets/Sprite3DInfo.h"
#include "engine/core/Environment.h"

using assets_test::SizedTexture;
using namespace Quorvex;

namespace {

// A process-wide environment with a given client size and screen scales for
// one test.
class ScreenEnvironment {
public:
    // Saves the current global environment and installs a new one holding one reference. The
    // aspect is set from the same width and height, so a 1280 x 720 client gives an aspect of 1280
    // / 720.
    ScreenEnvironment(int width, int height, float scaleX = 1.0f, float scaleY = 1.0f) {
        environment_ = new Environment();
        environment_->AddRef();
        previous_ = g_pEnvironment;
        g_pEnvironment = environment_;
        environment_->SetClientWidth(width);
        environment_->SetClientHeight(height);
        environment_->SetScreenScale(scaleX, scaleY);
        environment_->SetAspect(static_cast<float>(width), static_cast<float>(height));
    }
    // Restores the saved pointer before releasing, so the global never points at an environment
    // that has been freed.
    ~ScreenEnvironment() {
        g_pEnvironment = previous_;
        environment_->Release();
    }

private:
    Environment* environment_;
    // Whatever was installed before this object, possibly null, put back on destruction.
    Environment* previous_;
};

// A material holding one texture of the given size.
struct Sheet {
    // The destructor body releases the material while this member still exists, because members
    // are destroyed only after that body runs.
    SizedTexture texture;
    // The constructor adds the one reference that the tests count as the sheet's own, so a
    // material nobody else holds reads 1.
    MaterialUnit* material = new MaterialUnit("matSheet");
    Sheet(UINT width, UINT height) : texture(width, height) {
        material->AddRef();
        material->SetTexture(0, &texture);
    }
    ~Sheet() { material->Release(); }
};

// The expected array is laid out as x0, y0, x1, y1 and so on, one pair per corner in uv order;
// each failure names its corner index.
void ExpectCorners(const D3DXVECTOR2 (&uv)[4], const float (&expected)[8]) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(uv[i].x, expected[2 * i]) << "corner " << i;
        EXPECT_FLOAT_EQ(uv[i].y, expected[2 * i + 1]) << "corner " << i;
    }
}

}  // namespace

TEST(PrimitiveBase, FreshRecordAndItsWorldMatrix) {
    // AddRef and Release return 1 without counting, so the object on the stack is never deleted
    // through them.
    struct Primitive : PrimitiveBase {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return S_OK; }
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        void DrawSubset(int) override {}
        void DrawExtrusionSubset(int) override {}
    } primitive;
    // With no external matrix set, the world matrix is the primitive's own m_world, which starts
    // as identity.
    EXPECT_EQ(primitive.GetWorldMatrix(), &primitive.m_world);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(*primitive.GetWorldMatrix() == identity);
    EXPECT_EQ(*primitive.GetColour(), D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(primitive.GetColourAlpha(), 1.0f);
    EXPECT_EQ(primitive.GetSubsetCount(), 0);
    EXPECT_EQ(primitive.GetBoneInfluence(), 0);
    // Overrides read as null even for subsets past the count, which is 0 here.
    for (int subset = 0; subset < 3; ++subset) {
        EXPECT_EQ(primitive.GetTextureOverride(subset), nullptr);
        EXPECT_EQ(primitive.GetNormalMapOverride(subset), nullptr);
    }
    D3DXMATRIX external;
    D3DXMatrixTranslation(&external, 1.0f, 2.0f, 3.0f);
    // Once an external matrix is set, GetWorldMatrix returns that pointer instead of m_world.
    primitive.m_pExternalWorld = &external;
    EXPECT_EQ(primitive.GetWorldMatrix(), &external);
}

TEST(MaterialUnit, TextureListKeepsCountAndEntriesTogether) {
    SizedTexture a(1, 1), b(1, 1), c(1, 1);
    MaterialUnit* material = new MaterialUnit("matTest");
    material->AddRef();
    // SetTexture returns the slot it filled; slot 0 of an empty list appends.
    EXPECT_EQ(material->SetTexture(0, &a), 0);  // appended to an empty list
    EXPECT_EQ(material->SetTexture(0, &b), 0);  // replaces the first
    // Replacing a with b gives back the reference the material had taken on a.
    EXPECT_EQ(a.refs, 1u);
    // An index of -1 appends, so c lands in slot 1.
    EXPECT_EQ(material->SetTexture(-1, &c), 1);
    EXPECT_EQ(material->GetTextureCount(), 2);

    // The first release empties slot 0 and leaves a hole; the repeat and the out-of-range index
    // change nothing, so the count drops only once, from 2 to 1.
    material->ReleaseTexture(0);
    material->ReleaseTexture(0);  // already empty
    material->ReleaseTexture(5);  // outside the list
    EXPECT_EQ(material->GetTextureCount(), 1);
    // The entry after the hole stays reachable and releasable.
    EXPECT_EQ(material->GetTexture(1), &c);
    // Releasing the last filled slot brings the count to 0 and gives c's reference back.
    material->ReleaseTexture(1);
    EXPECT_EQ(c.refs, 1u);
    EXPECT_EQ(material->GetTextureCount(), 0);
    // Filling the hole again counts one texture, not one more slot.
    material->SetTexture(0, &a);
    EXPECT_EQ(material->GetTextureCount(), 1);

    // The normal map is counted too: after the final Release both a and b read 1 again.
    material->SetNormalMap(&b);
    material->Release();  // the last reference frees every texture
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(b.refs, 1u);
}

TEST(Sprite2DInfo, DefaultsAndCountedMaterial) {
    ScreenEnvironment screen(1280, 720);
    Sheet sheet(64, 64);  // outlives the sprites that hold its material
    Sprite2DInfo sprite;
    EXPECT_EQ(sprite.material, nullptr);
    // The default width is the aspect set by ScreenEnvironment, 1280 / 720, with a height of 1.
    EXPECT_FLOAT_EQ(sprite.width, 1280.0f / 720.0f);
    EXPECT_FLOAT_EQ(sprite.height, 1.0f);
    EXPECT_EQ(sprite.color, 0xFFFFFFFFu);
    // The full texture in corner order: (0,0), (1,0), (0,1), (1,1).
    const float full[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    ExpectCorners(sprite.uv, full);
    // A sum of 3 means all three flags are set.
    EXPECT_EQ(sprite.centered + sprite.reverseAngle + sprite.sizeAsStored, 3);

    // SetMaterial takes a reference, raising the count from the sheet's 1 to 2.
    sprite.SetMaterial(sheet.material);
    sprite.x = 0.25f;
    {
        Sprite2DInfo copy(sprite);
        Sprite2DInfo assigned;
        assigned = sprite;
        // The copy constructor and the assignment each take a reference: sheet, sprite, copy and
        // assigned make 4.
        EXPECT_EQ(sheet.material->GetRefCount(), 4);
        EXPECT_FLOAT_EQ(assigned.x, 0.25f);
    }
    // The two copies leaving scope give their references back, which leaves 2.
    EXPECT_EQ(sheet.material->GetRefCount(), 2);
    // Init resets the placement, so x returns to 0, but the material and its reference stay.
    sprite.Init();  // keeps the material
    EXPECT_EQ(sprite.material, sheet.material);
    EXPECT_FLOAT_EQ(sprite.x, 0.0f);
}

// Reset gives back the material reference (the count falls to the sheet's 1), restores width and
// colour, and clears both vertex arrays while leaving position and rotation alone; ResetTransform
// then sets the position to zero and the rotation to the identity quaternion (0, 0, 0, 1).
TEST(Sprite3DInfo, ResetKeepsTheTransformAndDropsTheMaterial) {
    Sheet sheet(8, 8);
    Sprite3DInfoEx sprite;
    sprite.SetMaterial(sheet.material);
    sprite.position = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    sprite.rotation = D3DXQUATERNION(0.0f, 1.0f, 0.0f, 0.0f);
    sprite.width = 5.0f;
    sprite.color = 0x80FF0000;
    sprite.positions.resize(3);
    sprite.texCoords.resize(3);

    sprite.Reset();
    EXPECT_EQ(sprite.material, nullptr);
    EXPECT_EQ(sheet.material->GetRefCount(), 1);
    EXPECT_EQ(sprite.position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(sprite.rotation, D3DXQUATERNION(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(sprite.width, 1.0f);
    EXPECT_EQ(sprite.color, 0xFFFFFFFFu);
    EXPECT_TRUE(sprite.positions.empty());
    EXPECT_TRUE(sprite.texCoords.empty());

    sprite.ResetTransform();
    EXPECT_EQ(sprite.position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(sprite.rotation, D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(Chara2D, CutOutMaths) {
    {
        // The full rectangle measures the texture upside down.
        ScreenEnvironment screen(1280, 720);
        Sheet sheet(256, 128);
        Chara2D chara;
        chara.SetMaterial(sheet.material);
        // A return of 0 means it measured; the full uv rectangle gives 256 by -128 on a 256 x 128
        // texture.
        ASSERT_EQ(chara.SetSizeFromTexture(), 0);
        EXPECT_FLOAT_EQ(chara.width, 256.0f);
        EXPECT_FLOAT_EQ(chara.height, -128.0f);
        // A texel cut stores the larger v first and measures upright.
        ASSERT_EQ(chara.SetTexelRect(0.0f, 0.0f, 128.0f, 64.0f), 0);
        const float corners[8] = {0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f};
        ExpectCorners(chara.uv, corners);
        // After the texel cut the measured height is positive: 64.
        ASSERT_EQ(chara.SetSizeFromTexture(), 0);
        EXPECT_FLOAT_EQ(chara.width, 128.0f);
        EXPECT_FLOAT_EQ(chara.height, 64.0f);
    }
    {
        // Cell (1, 2, 3, 1) of a 512 sheet: texels (64, 128)-(256, 192),
        // fitted to a 1280 x 720 client (720 the smaller side), scale 2.
        ScreenEnvironment screen(1280, 720, 1.5f, 0.5f);
        Sheet sheet(512, 512);
        Chara2D chara;
        chara.SetMaterial(sheet.material);
        // With 64-texel cells, cell (1, 2, 3, 1) covers u 64/512 = 0.125 to 256/512 = 0.5 and v
        // 128/512 = 0.25 to 192/512 = 0.375. The width is 192 texels over the 720 side times scale
        // 2, with the x screen scale 1.5 entering three times; the height uses 64 texels and the y
        // scale 0.5 the same way.
        ASSERT_EQ(CutChara2DCell(chara, 2.0f, 1.0f, 2.0f, 3.0f, 1.0f), 0);
        const float corners[8] = {0.125f, 0.375f, 0.5f, 0.375f, 0.125f, 0.25f, 0.5f, 0.25f};
        ExpectCorners(chara.uv, corners);
        EXPECT_FLOAT_EQ(chara.width, 192.0f * 1.5f / 720.0f * 1.5f * 2.0f * 1.5f);
        EXPECT_FLOAT_EQ(chara.height, 64.0f * 0.5f / 720.0f * 0.5f * 2.0f * 0.5f);
    }
    {
        // Without a texture nothing is measured and nothing changes.
        Chara2D chara;
        // Each call returns -1 with no material, and width and uv keep their defaults of 1.
        EXPECT_EQ(chara.SetTexelRect(0.0f, 0.0f, 1.0f, 1.0f), -1);
        EXPECT_EQ(chara.FitToScreen(), -1);
        EXPECT_EQ(CutChara2DCell(chara, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f), -1);
        EXPECT_FLOAT_EQ(chara.width, 1.0f);
        EXPECT_FLOAT_EQ(chara.uv[3].x, 1.0f);
    }
    {
        // A registered cell is the cut of a copy: the sheet stays whole.
        ScreenEnvironment screen(1280, 720);
        Sheet sheet(512, 512);
        ResourceManager* resources = new ResourceManager();
        Chara2DCellSet set;
        set.resourceManager = resources;
        // The scale applied to each registered cell, which is the 0.5 factor in the expected
        // height below.
        set.scale = 0.5f;
        set.chara.SetMaterial(sheet.material);
        // Cell (1, 1, 1, 1) ends at u (1 + 1) * 64 / 512 = 0.25 and is 64 / 720 * 0.5 high. The
        // cut goes to a registered copy, so set.chara keeps its full uv.
        ASSERT_EQ(SetChara2DCell(set, "hud9", 1.0f, 1.0f, 1.0f, 1.0f), 0);
        Chara2D* cell = resources->GetChara2D("hud9");
        ASSERT_NE(cell, nullptr);
        EXPECT_FLOAT_EQ(cell->uv[3].x, 0.25f);
        EXPECT_FLOAT_EQ(cell->height, 64.0f / 720.0f * 0.5f);
        EXPECT_FLOAT_EQ(set.chara.uv[3].x, 1.0f);
        // With no resource manager there is nowhere to register, and the call returns -1.
        set.resourceManager = nullptr;
        EXPECT_EQ(SetChara2DCell(set, "none", 0.0f, 0.0f, 1.0f, 1.0f), -1);
        resources->Release();
    }
}

TEST(Chara2D, SpriteTakesTheCutOut) {
    Sheet sheet(64, 64);
    Chara2D chara;
    chara.SetMaterial(sheet.material);
    // The size is overwritten after the cut; the sprite must take these values, not the measured
    // ones.
    chara.SetTexelRect(16.0f, 0.0f, 32.0f, 16.0f);
    chara.width = 0.1f;
    chara.height = 0.2f;
    Sprite2DInfo sprite;
    // SetChara2D copies the material with a reference of its own (sheet, chara and sprite make 3),
    // along with the size and all four uv corners.
    sprite.SetChara2D(chara);
    EXPECT_EQ(sprite.material, sheet.material);
    EXPECT_EQ(sheet.material->GetRefCount(), 3);
    EXPECT_FLOAT_EQ(sprite.width, 0.1f);
    EXPECT_FLOAT_EQ(sprite.height, 0.2f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sprite.uv[i], chara.uv[i]);
    // Resetting the chara gives back only its own reference, which leaves 2.
    chara.Reset();
    EXPECT_EQ(sheet.material->GetRefCount(), 2);
}

TEST(RenderObjectSpr2DGroup, PositionInPixelsMovesEveryMemberFromItsOffset) {
    ScreenEnvironment screen(1280, 720);
    RenderObjectSpr2DGroup* group = RenderObjectSpr2DGroup::Create();
    RenderObjectSpr2D* a = RenderObjectSpr2D::Create(nullptr);
    RenderObjectSpr2D* b = RenderObjectSpr2D::Create(nullptr);
    ASSERT_NE(a, nullptr);
    // The default group name and blend mode a fresh 2D sprite object reports.
    EXPECT_EQ(a->GetGroupName(), "Sprite2D");
    EXPECT_EQ(a->m_blendMode, 2);
    // Offsets are in screen-ratio units and are added to the group position.
    group->Add(a, 0.1f, 0.2f);
    group->Add(b, -0.3f, 0.0f);

    // On 1280 x 720, pixel (640, 360) is ratio (0.5, 0.5). Adding the offsets gives a (0.6, 0.7)
    // and b (0.2, 0.5).
    SetSpr2DGroupPosition(640.0f, 360.0f, group);
    EXPECT_FLOAT_EQ(a->m_sprite.x, 0.6f);
    EXPECT_FLOAT_EQ(a->m_sprite.y, 0.7f);
    EXPECT_FLOAT_EQ(b->m_sprite.x, 0.2f);
    EXPECT_FLOAT_EQ(b->m_sprite.y, 0.5f);

    // Without a stage of the group's name the members stay out but count as
    // shown.
    EXPECT_EQ(group->ShowAll(), 0);
    EXPECT_TRUE(a->IsShown());
    EXPECT_EQ(a->GetRenderStage(), nullptr);
    group->HideAll();
    EXPECT_FALSE(b->IsShown());

    // After the test's own references go, each member keeps the one the group took in Add;
    // releasing the group then frees everything.
    a->Release();
    b->Release();
    EXPECT_EQ(a->GetRefCount(), 1);  // the group's
    group->Release();
}

TEST(RenderGroups, OrderKeys) {
    struct Case {
        const char* name;
        int key;
        int expected;
    };
    // The constructor argument sets the key for SolidModel and Sprite3D groups; the other groups
    // are built with their fixed keys.
    RenderGroupSolidModel solidBg(2500), solid(3001);
    RenderGroupStandard standard;
    RenderGroupSprite3D sprite3DBg(4000), sprite3D(5000);
    RenderGroupSprite3D_NoCull noCull;
    RenderGroupSprite3DOver over;
    RenderGroupSprite2D sprite2D;
    const Case cases[] = {
        {"SolidModelBg", solidBg.GetOrderKey(), 2500}, {"", standard.GetOrderKey(), 3000},
        {"SolidModel", solid.GetOrderKey(), 3001},     {"Sprite3DBg", sprite3DBg.GetOrderKey(), 4000},
        {"Sprite3D", sprite3D.GetOrderKey(), 5000},    {"Sprite3D_NoCull", noCull.GetOrderKey(), 5000},
        {"Sprite3DOver", over.GetOrderKey(), 6000},    {"Sprite2D", sprite2D.GetOrderKey(), 8000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.key, c.expected) << c.name;
}
