// A solid-model group draws its backdrop after the opaque solids that follow
// it, at the far plane: the picture is the one of the backdrop drawn first.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/RenderTestSupport.h"
#include "engine/assets/RenderGroups.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/render/DrawBuilders.h"
#include "platform/d3d9/device_fixture.h"

// This file's own names, apart from those of the other files compiled with it.
namespace backdrop_test {

using Quorvex::CalcVertexSet;
using Quorvex::ObjectManager;
using Quorvex::RenderGroupSolidModel;
using Quorvex::RenderObject;

namespace {

// A rectangle in clip space (x, y from -1 to 1, y up) at depth z.
void DrawClipRect(IDirect3DDevice9* device, float x0, float y0, float x1, float y1, float z, D3DCOLOR color) {
    const SpriteVertex quad[4] = {
        {x0, y1, z, color, 0, 0}, {x1, y1, z, color, 1, 0}, {x0, y0, z, color, 0, 1}, {x1, y0, z, color, 1, 1}};
    device->SetFVF(kSpriteFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
}

// Draws its rectangle when the replay reaches it, under blend preset 2.
class Panel : public RenderObject {
public:
    Panel(ObjectManager* manager, float priority, float x0, float y0, float x1, float y1, float z, D3DCOLOR color)
        : RenderObject(manager, CreateRegister), x0_(x0), y0_(y0), x1_(x1), y1_(y1), z_(z), color_(color) {
        SetDrawPriority(priority);
    }
    void Render(CalcVertexSet* list) override {
        Quorvex::PushRenderStatePreset(list, 2);
        Quorvex::PushDrawObject(list, this);
    }
    void Draw() override { DrawRect(); }

protected:
    void DrawRect() { DrawClipRect(GetDevice(), x0_, y0_, x1_, y1_, z_, color_); }

private:
    float x0_, y0_, x1_, y1_, z_;
    D3DCOLOR color_;
};

// An opaque solid: red over the lower half, far away.
class Ground : public Panel, public Quorvex::IOpaqueSolid {
public:
    Ground(ObjectManager* manager, float priority) : Panel(manager, priority, -1, -1, 1, 0, 0.9f, 0xFFFF0000) {}
    bool CoversWhatIsBehind() override { return covers; }
    bool covers = true;
};

// The whole screen in blue, nearer than the ground, drawn as the sky is:
// without depth test where it is reached, or later by its group.
class Sky : public Panel, public Quorvex::IBackdrop {
public:
    Sky(ObjectManager* manager, RenderGroupSolidModel* group, bool defer)
        : Panel(manager, 100, -1, -1, 1, 1, 0.5f, 0xFF0000FF), group_(group), defer_(defer) {}
    void Draw() override {
        if (defer_ && group_->DeferBackdrop(this)) return;
        GetDevice()->SetRenderState(D3DRS_ZENABLE, FALSE);
        DrawBackdrop();
        GetDevice()->SetRenderState(D3DRS_ZENABLE, TRUE);
    }
    void DrawBackdrop() override {
        ++draws;
        DrawRect();
    }
    int draws = 0;

private:
    RenderGroupSolidModel* group_;
    bool defer_;
};

class Backdrop : public DeviceTest {
protected:
    struct Scene {
        bool defer = true;
        bool groundCovers = true;
        bool glass = true;
        bool outsideTheGroup = false;  // the sky's Draw called before the group's
    };

    // Draws one frame of the group: the sky, the ground and, last, a
    // half-transparent white square over the right half of both. Answers
    // how often the sky was drawn.
    int Draw(const Scene& scene) {
        auto* shaders = new Quorvex::ShaderManager();
        shaders->AddRef();
        shaders->SetDevice(device_);
        ObjectManager* manager = render_test::NewManagerOn(device_, shaders, 1);
        auto* group = new RenderGroupSolidModel(2500);
        group->AddRef();
        EXPECT_EQ(group->Initialize(manager, "SolidModelBg", 10, 0), 0);
        auto* sky = new Sky(manager, group, scene.defer);
        sky->AttachStage(group);
        auto* ground = new Ground(manager, 50);
        ground->covers = scene.groundCovers;
        ground->AttachStage(group);
        if (scene.glass) (new Panel(manager, 10, 0.25f, -0.5f, 0.75f, 0.5f, 0.2f, 0x80FFFFFF))->AttachStage(group);

        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        manager->Update(0.0f);
        if (scene.outsideTheGroup) {
            sky->Draw();
            EXPECT_EQ(sky->draws, 1) << "drawn at once outside the group's draw";
        }
        group->Draw();
        device_->EndScene();
        ReadBack();
        const int draws = sky->draws;
        group->Release();
        manager->Release();
        shaders->Release();
        return draws;
    }
    // At a fraction of the width and of the height from the top.
    Rgba AtFraction(float x, float y) const { return At(int(x * kWidth), int(y * kHeight)); }
};

TEST_F(Backdrop, WaitsForTheOpaqueGroundAndKeepsThePicture) {
    ASSERT_EQ(Draw({.defer = false}), 1);
    const std::vector<uint8_t> drawnFirst = pixels_;
    ASSERT_EQ(Draw({.defer = true}), 1);
    EXPECT_TRUE(pixels_ == drawnFirst) << "the picture of the sky drawn first";
    EXPECT_TRUE(Near(AtFraction(0.1f, 0.25f), FromArgb(0xFF0000FF))) << "sky where no ground is";
    EXPECT_TRUE(Near(AtFraction(0.1f, 0.75f), FromArgb(0xFFFF0000))) << "ground, though the sky is nearer";
    // The glass after the ground blends over the sky: the sky came first
    // (alpha too blends by source alpha: half of 1 plus half of a half).
    EXPECT_TRUE(Near(AtFraction(0.75f, 0.4f), FromArgb(0xBF8080FF), 3)) << AtFraction(0.75f, 0.4f);
    EXPECT_TRUE(Near(AtFraction(0.75f, 0.6f), FromArgb(0xBFFF8080), 3)) << AtFraction(0.75f, 0.6f);
}

TEST_F(Backdrop, DrawnAtTheGroupsEndOrBeforeWhatMayShowIt) {
    const struct {
        const char* name;
        Scene scene;
    } cases[] = {
        {"nothing after the ground", {.glass = false}},
        {"a ground that does not cover", {.groundCovers = false}},
        {"the sky drawn outside the group", {.outsideTheGroup = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int draws = c.scene.outsideTheGroup ? 2 : 1;
        Scene first = c.scene;
        first.defer = false;
        ASSERT_EQ(Draw(first), draws);
        const std::vector<uint8_t> drawnFirst = pixels_;
        ASSERT_EQ(Draw(c.scene), draws);
        EXPECT_TRUE(pixels_ == drawnFirst);
        EXPECT_TRUE(Near(AtFraction(0.1f, 0.25f), FromArgb(0xFF0000FF))) << AtFraction(0.1f, 0.25f);
    }
}

}  // namespace

}  // namespace backdrop_test
