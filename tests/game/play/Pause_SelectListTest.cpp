// Menu lists: cursor movement over enabled items, the one-shot confirmation,
// showing only in the active state, and the highlight of the selected item.
#include <algorithm>
#include <utility>
#include <vector>

#include "game/support/UiFixture.h"
#include "engine/core/render/CalcVertexSet.h"
#include "engine/core/render/RenderCommand.h"
#include "game/play/Pause_SelectList.h"
#include "game/play/ScenePause.h"

// This file's own names, apart from those of the other files compiled with it.
namespace pause_select_list_test {

namespace {

// A list of plain items whose callbacks record the chosen index.
class TestList : public Pause_SelectListBase {
public:
    // Keeps the item count for Initialize and a pointer to the fixture's vector. The list only
    // appends to that vector and never owns it, so the vector must outlive every item callback.
    TestList(Quorvex::ObjectManager* objects, Quorvex::InputManager* input, int count, std::vector<int>* chosen)
        : Pause_SelectListBase(objects, input), m_count(count), m_chosen(chosen) {}
    // The base list is set up first. If that fails, -1 comes back before any item is appended, so
    // a failed list stays empty.
    int Initialize(int param) override {
        if (Pause_SelectListBase::Initialize(param) < 0) return -1;
        for (int i = 0; i < m_count; ++i)
            AppendItem(
                new Pause_SelectUnit(dynamic_cast<Quorvex::ObjectManager*>(GetManager())),
                [this, i] { m_chosen->push_back(i); }, 0.5f, 0.1f * i);
        return 0;
    }

private:
    int m_count;
    std::vector<int>* m_chosen;
};

// Each test builds at most one list, through MakeList. TearDown finalizes and releases it, so a
// test that fails halfway still frees its list.
class MenuListTest : public UiTest {
protected:
    TestList* MakeList(int count) {
        list = new TestList(objects, manager, count, &chosen);
        list->AddRef();
        // This is EXPECT rather than ASSERT because this helper returns a value. The list comes
        // back even when Initialize failed, and the checks that follow report what went wrong.
        EXPECT_EQ(list->Initialize(0), 0);
        return list;
    }
    void TearDown() override {
        if (list) {
            // Finalize runs while the fixture's own reference still keeps the list alive. Release
            // then drops that reference.
            list->Finalize();
            list->Release();
        }
        UiTest::TearDown();
    }
    // Returns one flag per item, in index order. The tests compare it with a vector whose only
    // true entry is the cursor's index.
    std::vector<bool> Selected() const {
        std::vector<bool> selected;
        for (int i = 0; i < list->GetCount(); ++i) selected.push_back(list->GetItem(i)->IsSelected());
        return selected;
    }

    TestList* list = nullptr;
    std::vector<int> chosen;
};

// Items 0 and 2 are disabled, so the cursor can only rest on 1 or 3. Each step checks both the
// cursor and that it alone is selected.
TEST_F(MenuListTest, CursorWrapsAndSkipsDisabledItems) {
    MakeList(4);
    list->GetItem(0)->SetEnabled(false);
    list->GetItem(2)->SetEnabled(false);
    list->Open(1);
    EXPECT_EQ(list->GetCursor(), 0) << "Open puts the cursor on the first item, enabled or not";

    struct Step {
        int key;  // -1: no key this frame
        int cursor;
        const char* what;
    };
    const Step steps[] = {
        {-1, 1, "resting on a disabled item moves down to the next enabled one"},
        {DIK_DOWN, 3, "down skips the disabled item"},
        {DIK_DOWN, 1, "down from the last wraps, past the disabled first item"},
        {DIK_UP, 3, "up from the first enabled wraps to the last"},
        {DIK_UP, 1, "up skips the disabled item"},
        {DIK_W, 3, "W is up too"},
        {DIK_S, 1, "S is down too"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step is one update of the list, with that step's key (none for -1). Its trace text
        // names the rule being checked.
        Tap(step.key, [&] { list->Update(0.016f); });
        EXPECT_EQ(list->GetCursor(), step.cursor);
        std::vector<bool> expected(4, false);
        expected[step.cursor] = true;
        EXPECT_EQ(Selected(), expected) << "only the item under the cursor is selected";
    }

    // With every item enabled again, Open puts the cursor back on 0. The next two taps then test
    // plain wrapping at both ends.
    for (int i = 0; i < 4; ++i) list->GetItem(i)->SetEnabled(true);
    list->Open(1);
    Tap(DIK_UP, [&] { list->Update(0.016f); });
    EXPECT_EQ(list->GetCursor(), 3) << "up on the first item goes to the last";
    Tap(DIK_DOWN, [&] { list->Update(0.016f); });
    EXPECT_EQ(list->GetCursor(), 0) << "down on the last item goes to the first";
    // Moving the cursor never runs an item's callback.
    EXPECT_TRUE(chosen.empty());
}

TEST_F(MenuListTest, ConfirmRunsOnceUntilReopenedOrCleared) {
    MakeList(3);
    list->Open(1);
    Tap(DIK_DOWN, [&] { list->Update(0.016f); });
    // Down moved the cursor to 1, so Enter runs callback 1 once and marks the list as fired.
    Tap(DIK_RETURN, [&] { list->Update(0.016f); });
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_TRUE(list->IsFired());

    // While the fired flag is set, the list reads no keys. The second Enter adds nothing, and Down
    // leaves the cursor on 1.
    Tap(DIK_RETURN, [&] { list->Update(0.016f); });
    Tap(DIK_DOWN, [&] { list->Update(0.016f); });
    EXPECT_EQ(chosen, std::vector<int>{1}) << "nothing is read after a callback ran";
    EXPECT_EQ(list->GetCursor(), 1);

    // Clearing the flag from outside makes the list read keys again. The cursor is still on 1, so
    // Enter picks 1 a second time.
    list->SetFired(false);
    Tap(DIK_RETURN, [&] { list->Update(0.016f); });
    EXPECT_EQ(chosen, (std::vector<int>{1, 1})) << "the owner cleared the flag";

    // Open clears the fired flag and puts the cursor back on 0. From there Up wraps to 2, and the
    // Enter in the same frame confirms 2.
    list->Open(1);
    EXPECT_FALSE(list->IsFired());
    // Up and Enter in one frame: the confirmation reads the moved cursor.
    Frame({{DIK_UP, true}, {DIK_RETURN, true}});
    list->Update(0.016f);
    EXPECT_EQ(chosen, (std::vector<int>{1, 1, 2}));
}

// This list has no owner and holds two items. It shows them only when opened in state 2; opening
// it in any other state just sets the item's type and picture.
TEST_F(MenuListTest, ItemsShowOnlyInTheActiveState) {
    auto* continues = new Pause_SelectListDead(objects, manager, nullptr);
    continues->AddRef();
    ASSERT_EQ(continues->Initialize(0), 0);
    ASSERT_EQ(continues->GetCount(), 2);
    Pause_SelectUnit* item = continues->GetItem(0);

    continues->Open(1);
    EXPECT_EQ(item->GetRenderStage(), nullptr) << "another state only changes the pictures";
    EXPECT_EQ(item->GetType(), 1);
    // Sprite sizes and positions are stored as fractions of the 720-line layout, so multiplying by
    // 720 gives layout pixels.
    EXPECT_FLOAT_EQ(item->GetSprite().width * 720.0f, 96.0f) << "the continue item's default picture";

    continues->Open(2);
    EXPECT_EQ(item->GetRenderStage(), sprite2D);
    EXPECT_EQ(continues->GetItem(1)->GetRenderStage(), sprite2D);
    EXPECT_FLOAT_EQ(item->GetSprite().width * 720.0f, 160.0f) << "its own picture in the continue menu";
    EXPECT_FLOAT_EQ(item->GetSprite().x * 720.0f, 640.0f);
    EXPECT_FLOAT_EQ(continues->GetItem(1)->GetSprite().y * 720.0f, 500.0f);

    // Close takes the items off the stage again, just as opening in a non-active state leaves them
    // off.
    continues->Close();
    EXPECT_EQ(item->GetRenderStage(), nullptr);
    continues->Finalize();
    continues->Release();
}

// Both menus drive the same ScenePause. Right Shift acts as cancel and Enter confirms the first
// item of the continue menu.
TEST_F(MenuListTest, PauseMenusResumeTheirOwner) {
    auto* pause = new ScenePause();
    pause->AddRef();
    auto* menu = new Pause_SelectList(objects, manager, pause);
    menu->AddRef();
    auto* continues = new Pause_SelectListDead(objects, manager, pause);
    continues->AddRef();
    ASSERT_EQ(menu->Initialize(0), 0);
    ASSERT_EQ(continues->Initialize(0), 0);

    pause->SetMode(ScenePause::ModePause, false);
    menu->Open(1);
    Tap(DIK_RSHIFT, [&] { menu->Update(0.016f); });
    EXPECT_EQ(pause->GetMode(), ScenePause::ModeIdle) << "cancel resumes";

    pause->SetMode(ScenePause::ModeContinue, false);
    continues->Open(2);
    Tap(DIK_RSHIFT, [&] { continues->Update(0.016f); });
    EXPECT_EQ(pause->GetMode(), ScenePause::ModeContinue) << "the continue menu ignores cancel";
    Tap(DIK_RETURN, [&] { continues->Update(0.016f); });
    EXPECT_EQ(pause->GetMode(), ScenePause::ModeIdle) << "continue resumes before the stage restarts";

    // The lists are released before the pause scene they were given, so no list outlives its
    // owner.
    menu->Finalize();
    menu->Release();
    continues->Finalize();
    continues->Release();
    pause->Release();
}

// The blend presets the item asks for in its draw commands, in order, and the
// colour and extent (clip space) of each sprite it draws.
struct Extent {
    // The bounding box of one sprite's four corners, in clip space.
    float left, right, bottom, top;
};
struct Draws {
    std::vector<int> presets;
    std::vector<D3DCOLOR> colours;
    std::vector<Extent> extents;
};
// Renders the item into a fresh command set. It collects the blend-preset arguments in command
// order, then reads the vertices four at a time as one sprite each, taking the colour of the first
// corner.
Draws DrawsOf(Pause_SelectUnit* item) {
    Quorvex::CalcVertexSet commands;
    commands.Allocate(4096, 1024, 64);
    item->Render(&commands);
    Draws draws;
    for (int i = 0; i < commands.commandCount; ++i)
        if (commands.commands[i].operation == Quorvex::RenderCommand::SetRenderStatePreset)
            draws.presets.push_back(static_cast<int>(commands.commands[i].argument));
    // Only the low 16 bits of vertexCount are used as the number of vertices.
    for (int v = 0; v < (commands.vertexCount & 0xFFFF); v += 4) {
        const Quorvex::SpriteVertex* corners = commands.Vertices() + v;
        draws.colours.push_back(corners[0].color);
        // The box starts at corner 0 and grows to take in the other three corners.
        Extent e{corners[0].x, corners[0].x, corners[0].y, corners[0].y};
        for (int c = 1; c < 4; ++c) {
            e.left = std::min(e.left, corners[c].x);
            e.right = std::max(e.right, corners[c].x);
            e.bottom = std::min(e.bottom, corners[c].y);
            e.top = std::max(e.top, corners[c].y);
        }
        draws.extents.push_back(e);
    }
    return draws;
}

// Only the selected item pulses. The other one stays opaque grey and draws as a single sprite
// under preset 2.
TEST_F(MenuListTest, SelectedItemPulsesAdditiveOthersStayGrey) {
    MakeList(2);
    list->Open(1);
    Pause_SelectUnit* selected = list->GetItem(0);
    Pause_SelectUnit* other = list->GetItem(1);

    struct Step {
        float dt;
        D3DCOLOR color;
    };
    // Phase advances by pi per second: alpha = sin(phase) x 0.25 + 0.75.
    const Step steps[] = {{0.5f, 0xFFFFFFFF}, {1.0f, 0x80FFFFFF}, {0.5f, 0xBFFFFFFF}};
    for (const Step& step : steps) {
        selected->Update(step.dt);
        other->Update(step.dt);
        EXPECT_EQ(selected->GetSprite().color, step.color) << step.dt;
        EXPECT_EQ(other->GetSprite().color, 0xFF808080u);
    }
    const Draws idle = DrawsOf(other);
    EXPECT_EQ(idle.presets, std::vector<int>{2});
    EXPECT_EQ(idle.colours, std::vector<D3DCOLOR>{0xFF808080});

    // Disabling the item resets its phase to 0, turns it grey and drops the additive pass, so only
    // preset 2 remains.
    selected->SetEnabled(false);
    selected->Update(0.1f);
    EXPECT_EQ(selected->GetSprite().color, 0xFF808080u) << "a disabled item does not pulse";
    EXPECT_FLOAT_EQ(selected->GetBlinkPhase(), 0.0f);
    EXPECT_EQ(DrawsOf(selected).presets, std::vector<int>{2});
}

// Added light alone vanishes on a bright sky: the lit item is drawn over an
// opaque black stroke of its own picture that reaches past it on every side,
// at the bright and at the dim end of its pulse.
TEST_F(MenuListTest, SelectedItemStandsOnADarkStrokeThroughItsPulse) {
    // The expected presets are 2 and then 3: the black stroke is drawn first, and the lit item is
    // drawn last on top of it.
    MakeList(2);
    list->Open(1);
    Pause_SelectUnit* selected = list->GetItem(0);
    for (const auto& [dt, lit] : {std::pair{0.5f, 0xFFFFFFFFu}, std::pair{1.0f, 0x80FFFFFFu}}) {
        SCOPED_TRACE(dt);
        selected->Update(dt);
        const Draws draws = DrawsOf(selected);
        EXPECT_EQ(draws.presets, (std::vector<int>{2, 3}));
        ASSERT_GE(draws.colours.size(), 2u);
        EXPECT_EQ(draws.colours.back(), lit) << "the item itself, additive, last";
        const Extent item = draws.extents.back();
        Extent shade = draws.extents.front();
        // Every sprite except the last must be opaque black. Their boxes are merged to get the
        // full reach of the stroke.
        for (size_t i = 0; i + 1 < draws.colours.size(); ++i) {
            EXPECT_EQ(draws.colours[i], 0xFF000000u) << "shade " << i;
            shade.left = std::min(shade.left, draws.extents[i].left);
            shade.right = std::max(shade.right, draws.extents[i].right);
            shade.bottom = std::min(shade.bottom, draws.extents[i].bottom);
            shade.top = std::max(shade.top, draws.extents[i].top);
        }
        // Clip space spans 2 across the picture: 2 layout pixels of 720 lines.
        const float strokeY = 2.0f * 2.0f / 720.0f;
        // Worked through: strokeY is 4/720, about 0.00556. Across the 16:9 width the same 2 pixels
        // cover 9/16 of that in clip units, so strokeX is 0.003125.
        const float strokeX = strokeY * 9.0f / 16.0f;
        EXPECT_NEAR(item.left - shade.left, strokeX, 1e-4f);
        EXPECT_NEAR(shade.right - item.right, strokeX, 1e-4f);
        EXPECT_NEAR(item.bottom - shade.bottom, strokeY, 1e-4f);
        EXPECT_NEAR(shade.top - item.top, strokeY, 1e-4f);
    }
}

// With no enabled item, the cursor stays on 0 where Open put it, and Enter neither runs a callback
// nor sets the fired flag.
TEST_F(MenuListTest, ListWithoutEnabledItemsStaysPut) {
    MakeList(3);
    for (int i = 0; i < 3; ++i) list->GetItem(i)->SetEnabled(false);
    list->Open(1);
    Tap(DIK_DOWN, [&] { list->Update(0.016f); });
    Tap(DIK_RETURN, [&] { list->Update(0.016f); });
    EXPECT_EQ(list->GetCursor(), 0);
    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(list->IsFired());
}

}  // namespace

}  // namespace pause_select_list_test
