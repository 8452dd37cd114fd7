// Every 2D screen in windows of several shapes: the picture is the largest
// centred 16:9 rectangle of the window, and every sprite of the title logo and
// menu, the pause and continue menus, the result panel, the option,
// stage-select, ranking and name-entry panels, the ending credits, the bonus
// pictures, the dialogue windows, the spell banner, the character-select
// windows and the HUD lies inside it
// (a speaker's portrait may be cut at its edge), standing where it stands in a
// 1280 x 720 window scaled with the picture (so nothing is stretched); panel sprites lie
// inside their panel picture; at 1280 x 720 they stand at their layout pixels;
// digits in a row keep apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/MaterialUnit.h"
#include "engine/assets/RecordingDevice.h"
#include "engine/assets/RenderObjectSpr2D.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/core/Environment.h"
#include "engine/core/render/CalcVertexSet.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/scene/ProbeScene.h"
#include "game/support/FlowTestSupport.h"
#include "game/frontend/CharacterSelect_Window.h"
#include "game/frontend/Pause_SelectListTitle.h"
#include "game/frontend/SceneBonus.h"
#include "game/frontend/SceneCharacterSelect.h"
#include "game/frontend/SceneEnding.h"
#include "game/frontend/SceneOption.h"
#include "game/frontend/SceneScore.h"
#include "game/frontend/SceneStageSelect.h"
#include "game/frontend/Title_Logo.h"
#include "game/play/HudManager.h"
#include "game/play/Hud_PartBase.h"
#include "game/play/Hud_Score.h"
#include "game/play/Pause_SelectList.h"
#include "game/play/Result_StageScore.h"
#include "game/play/Result_Title.h"
#include "game/screen/GraphicObject.h"
#include "game/screen/GraphicObject_Spell.h"
#include "game/screen/NumberObject.h"
#include "game/screen/ScreenLayout.h"
#include "game/support/UiObjects.h"
#include "platform/d3d9/device.h"

using Quorvex::RenderObjectSpr2D;
using Quorvex::Sprite2DInfo;

namespace {

// A rectangle in window pixels.
struct Box {
    float left, top, width, height;
    float right() const { return left + width; }
    float bottom() const { return top + height; }
};

struct Client {
    int width, height;  // of the window
};
const Client kClients[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {640, 360}, {2560, 1080}};

// The picture in the current window, as the game sizes it: the environment's
// client is the picture.
RECT g_picture{0, 0, 1280, 720};

// Where the sprite batch draws a sprite in the window: x and widths in units
// of the environment's aspect across the picture, y and heights in picture
// heights, anchored at the top-left corner or at the centre.
Box ClientBox(const Sprite2DInfo& s) {
    const float aspect = Quorvex::g_pEnvironment->GetAspect();
    const float w = static_cast<float>(Quorvex::g_pEnvironment->GetClientWidth());
    const float h = static_cast<float>(Quorvex::g_pEnvironment->GetClientHeight());
    Box b{s.x / aspect * w, s.y * h, s.width / aspect * w, s.height * h};
    if (s.centered) {
        b.left -= b.width * 0.5f;
        b.top -= b.height * 0.5f;
    }
    b.left += static_cast<float>(g_picture.left);
    b.top += static_cast<float>(g_picture.top);
    return b;
}

constexpr float kSlack = 0.01f;  // window pixels

void ExpectInside(const Box& inner, const Box& outer, const std::string& what) {
    EXPECT_GE(inner.left, outer.left - kSlack) << what;
    EXPECT_GE(inner.top, outer.top - kSlack) << what;
    EXPECT_LE(inner.right(), outer.right() + kSlack) << what;
    EXPECT_LE(inner.bottom(), outer.bottom() + kSlack) << what;
    EXPECT_GT(inner.width, 0.0f) << what;
    EXPECT_GT(inner.height, 0.0f) << what;
}

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right() - kSlack && b.left < a.right() - kSlack && a.top < b.bottom() - kSlack &&
           b.top < a.bottom() - kSlack;
}

// The picture's rectangle in the window.
Box Screen() {
    return Box{static_cast<float>(g_picture.left), static_cast<float>(g_picture.top),
               static_cast<float>(g_picture.right - g_picture.left),
               static_cast<float>(g_picture.bottom - g_picture.top)};
}

// The digit pictures fill the middle 70 % of their cells: a row of digits
// reads apart when each steps right of the last by at least that much.
constexpr float kDigitInk = 0.7f;

void ExpectDigitRow(const std::vector<Box>& row, const std::string& what) {
    for (size_t i = 1; i < row.size(); ++i) {
        const float step = row[i].left - row[i - 1].left;
        EXPECT_GE(step, kDigitInk * row[i].width - kSlack) << what << " digit " << i;
        EXPECT_NEAR(row[i].top, row[i - 1].top, kSlack) << what << " digit " << i;
    }
}

// Layout pixels as window pixels on 1280 x 720: where the sprite is anchored
// (its top-left corner, or its centre for a centred one).
void ExpectAt(const Sprite2DInfo& s, float x, float y, const std::string& what) {
    const Box b = ClientBox(s);
    const float k = s.centered ? 0.5f : 0.0f;
    EXPECT_NEAR(b.left + k * b.width, x, 0.05f) << what;
    EXPECT_NEAR(b.top + k * b.height, y, 0.05f) << what;
}

class ScreenLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        resources = new Quorvex::ResourceManager();
        resources->AddRef();
        const struct {
            const char* name;
            unsigned width, height;
        } kMaterials[] = {{"matOption", 1024, 512},      {"matOptionPanel", 512, 512}, {"matStgSelPanel", 512, 512},
                          {"matStageSelect", 1024, 512}, {"matStgSS1", 256, 256},      {"matScore", 1024, 512},
                          {"matHud", 1024, 1024},        {"matHud2", 1024, 1024},      {"matEnding", 1024, 1024},
                          {"matMsg", 1024, 256},         {"matWhite", 64, 64},         {"matSpeak", 1024, 512},
                          {"matVelrin", 512, 512},       {"matDweli", 512, 512},       {"matSelWindow", 512, 512}};
        for (const auto& m : kMaterials) {
            textures.push_back(std::make_unique<assets_test::SizedTexture>(m.width, m.height));
            auto* material = new Quorvex::MaterialUnit(m.name);
            material->SetTexture(0, textures.back().get());
            resources->SetResource(m.name, material);
        }
        objects = MakeUiObjectManager(nullptr, nullptr, resources);
    }
    void TearDown() override {
        objects->Shutdown();
        objects->Release();
        resources->Release();
    }

    void UseClient(const Client& c) {
        g_picture = orv::d3d9::CentredFit(16, 9, c.width, c.height);
        Quorvex::g_pEnvironment->SetClientWidth(g_picture.right - g_picture.left);
        Quorvex::g_pEnvironment->SetClientHeight(g_picture.bottom - g_picture.top);
    }

    // Each named sprite inside the picture and, once seen in the 1280 x 720
    // window (the first of the table), at the same place and size relative to
    // the picture in every other window: scaled with it, never stretched.
    void ExpectFamily(const std::string& family, const std::vector<std::pair<std::string, Box>>& sprites) {
        ExpectRelativePlaces(family, sprites, true);
    }

    void ExpectRelativePlaces(const std::string& family, const std::vector<std::pair<std::string, Box>>& sprites,
                              bool inside) {
        const Box screen = Screen();
        std::vector<Box>& seen = m_reference[family];
        const bool first = seen.empty();
        for (size_t i = 0; i < sprites.size(); ++i) {
            const auto& [name, box] = sprites[i];
            const std::string what = family + " " + name;
            if (inside) ExpectInside(box, screen, what);
            const Box relative{(box.left - screen.left) / screen.height, (box.top - screen.top) / screen.height,
                               box.width / screen.height, box.height / screen.height};
            if (first) {
                seen.push_back(relative);
                continue;
            }
            ASSERT_LT(i, seen.size()) << what;
            constexpr float kTolerance = 1e-4f;  // picture heights
            EXPECT_NEAR(relative.left, seen[i].left, kTolerance) << what;
            EXPECT_NEAR(relative.top, seen[i].top, kTolerance) << what;
            EXPECT_NEAR(relative.width, seen[i].width, kTolerance) << what;
            EXPECT_NEAR(relative.height, seen[i].height, kTolerance) << what;
        }
        EXPECT_EQ(sprites.size(), seen.size()) << family;
    }

    // As ExpectFamily, for sprites that may stand partly outside the picture:
    // only their places relative to it.
    void ExpectFamilyPlaces(const std::string& family, const std::vector<std::pair<std::string, Box>>& sprites) {
        ExpectRelativePlaces(family, sprites, false);
    }

    // The panel art keeps its frames in the outer 8 of its 512 texels: no
    // sprite may reach into them, and no two labels or pictures overlap (the
    // 32 px glyph and digit cells aside, which overlap by design).
    static void ExpectClearOfFramesAndEachOther(const PanelSprSet& panel, const Box& picture,
                                                const std::string& what) {
        constexpr float kFrameTexels = 8.0f, kPictureTexels = 512.0f;
        const float bandX = picture.width * kFrameTexels / kPictureTexels;
        const float bandY = picture.height * kFrameTexels / kPictureTexels;
        const Box inside{picture.left + bandX, picture.top + bandY, picture.width - 2 * bandX,
                         picture.height - 2 * bandY};
        std::vector<Box> labels;
        for (const PanelSprSet::Entry& e : panel.GetEntries()) {
            if (e.sprite == panel.GetPicture()) continue;
            const Box box = ClientBox(e.sprite->m_sprite);
            ExpectInside(box, inside, what + " clear of the frames");
            if (e.width > 40.0f || e.height > 40.0f) labels.push_back(box);  // words and pictures, not glyph cells
        }
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(Overlap(labels[i], labels[j])) << what << " labels " << i << " and " << j;
    }

    static std::vector<std::pair<std::string, Box>> PanelSprites(const PanelSprSet& panel) {
        std::vector<std::pair<std::string, Box>> sprites;
        int i = 0;
        for (const PanelSprSet::Entry& e : panel.GetEntries())
            sprites.push_back({"sprite " + std::to_string(i++), ClientBox(e.sprite->m_sprite)});
        return sprites;
    }

    // Every sprite of the panel inside the client and its picture; the
    // picture's box.
    Box ExpectPanelInside(const PanelSprSet& panel, const std::string& what) {
        EXPECT_NE(panel.GetPicture(), nullptr) << what;
        if (!panel.GetPicture()) return Box{};
        const Box picture = ClientBox(panel.GetPicture()->m_sprite);
        ExpectInside(picture, Screen(), what + " picture");
        int i = 0;
        for (const PanelSprSet::Entry& e : panel.GetEntries())
            ExpectInside(ClientBox(e.sprite->m_sprite), picture, what + " sprite " + std::to_string(i++));
        return picture;
    }

    static std::vector<Box> Row(RenderObjectSpr2D* const* sprites, int count) {
        std::vector<Box> row;
        for (int i = 0; i < count; ++i) row.push_back(ClientBox(sprites[i]->m_sprite));
        return row;
    }

    std::map<std::string, std::vector<Box>> m_reference;
    // The menus bind their commands; nothing is pressed.
    scene_test::Counted<Quorvex::InputManager> input;
    scene_test::EnvironmentScope environment;
    flow_test::FreshEnvironment state;
    std::vector<std::unique_ptr<assets_test::SizedTexture>> textures;
    Quorvex::ResourceManager* resources = nullptr;
    Quorvex::ObjectManager* objects = nullptr;
};

TEST_F(ScreenLayoutTest, RuleScalesTheLayoutToFitAndCentresIt) {
    struct Case {
        float width, height;
        float scale, x0, y0;  // client pixels per layout pixel, and where layout (0, 0) lands
    } cases[] = {{1280, 720, 1.0f, 0, 0},
                 {1920, 1080, 1.5f, 0, 0},
                 {640, 360, 0.5f, 0, 0},
                 {1024, 768, 0.8f, 0, 96},
                 {2560, 1080, 1.5f, 320, 0}};
    for (const Case& c : cases) {
        const ScreenLayout layout(c.width, c.height, 16.0f / 9.0f);
        EXPECT_FLOAT_EQ(layout.Scale(), c.scale) << c.width;
        EXPECT_NEAR(layout.ClientX(0.0f), c.x0, 1e-3f) << c.width;
        EXPECT_NEAR(layout.ClientY(0.0f), c.y0, 1e-3f) << c.width;
        EXPECT_NEAR(layout.ClientX(1280.0f), c.width - c.x0, 1e-3f) << c.width;
        EXPECT_NEAR(layout.ClientXOfUnits(layout.X(100.0f)), c.x0 + 100.0f * c.scale, 1e-2f) << c.width;
    }
}

TEST_F(ScreenLayoutTest, OptionPanel) {
    SceneOption::RegisterCells(objects);
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        SceneOption::SprSet panel(objects, resources);
        panel.Build();
        ExpectPanelInside(panel, "option");
        ExpectFamily("option", PanelSprites(panel));
        ExpectDigitRow(Row(panel.musicDigit, 3), "music volume");
        ExpectDigitRow(Row(panel.buttonDigit[0], 2), "shot button");
        if (c.width != 1280) continue;
        // Too wide for its designed origin (832, 104): centred across, the
        // picture grown to hold the digits and "%" (up to offset 612).
        EXPECT_FLOAT_EQ(panel.GetScale(), 1.0f);
        ExpectAt(panel.GetPicture()->m_sprite, 294, 40, "picture");
        EXPECT_NEAR(ClientBox(panel.GetPicture()->m_sprite).width, 692.0f, 0.05f);
        EXPECT_NEAR(ClientBox(panel.GetPicture()->m_sprite).height, 512.0f, 0.05f);
        ExpectAt(panel.rowLabel[1]->m_sprite, 342 + 64, 104 + 32, "music");
        ExpectAt(panel.musicDigit[2]->m_sprite, 342 + 550, 104 + 32, "music ones");
        ExpectAt(panel.reverseAxisValue->m_sprite, 342 + 525, 104 + 292, "reverse axis value");
    }
}

TEST_F(ScreenLayoutTest, StageSelectPanelKeepsRoomForLockedFighters) {
    SceneStageSelect::RegisterCells(objects);
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        for (int unlocked : {0, 1}) {
            state->active_velrin_b = state->active_toska = state->active_bramel = unlocked;
            SceneStageSelect::SprSet panel(objects, resources);
            panel.Build();
            const Box picture = ExpectPanelInside(panel, unlocked ? "all fighters" : "first fighter only");
            ExpectFamily(unlocked ? "stage select, all fighters" : "stage select", PanelSprites(panel));
            ExpectDigitRow(Row(panel.level + 1, 5), "levels");
            if (c.width != 1280) continue;
            // The same place whatever is unlocked: room for "stgbramel" (to 694).
            EXPECT_NEAR(picture.left, 253.0f, 0.05f);
            EXPECT_NEAR(picture.width, 774.0f, 0.05f);
            ExpectAt(panel.difficulty[4]->m_sprite, 301 + 514, 104 + 32, "very hard");
            ExpectAt(panel.level[1]->m_sprite, 301 + 96, 104 + 144, "level 1");
            if (unlocked) ExpectAt(panel.fighter[4]->m_sprite, 301 + 614, 104 + 252, "bramel");
        }
    }
}

TEST_F(ScreenLayoutTest, RankingViewAndNameEntry) {
    SceneScore::RegisterCells(objects);
    state->active_velrin_b = state->active_toska = state->active_bramel = 1;
    state->activeStage[1] = 6;
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        SceneScore::SprSetTotal view(objects, resources);
        view.Build();
        const Box viewPicture = ExpectPanelInside(view, "view");
        ExpectFamily("score view", PanelSprites(view));
        ExpectClearOfFramesAndEachOther(view, viewPicture, "view");
        ASSERT_NE(view.difficulty[4], nullptr);
        ASSERT_NE(view.level[6], nullptr);
        ExpectDigitRow(Row(view.scoreDigit[14], SceneScore::kScoreDigits), "last rank's score");
        ExpectDigitRow(Row(view.nameGlyph[0], SceneScore::kNameLength), "first rank's name");

        SceneScore::SprSetInput entry(objects, resources);
        entry.Build();
        const Box entryPicture = ExpectPanelInside(entry, "entry");
        ExpectFamily("name entry", PanelSprites(entry));
        ExpectClearOfFramesAndEachOther(entry, entryPicture, "entry");
        for (int column : {0, 15}) {
            entry.SetCursor(column, 7);
            ExpectInside(ClientBox(entry.cursor->m_sprite), ClientBox(entry.GetPicture()->m_sprite), "cursor");
        }
        ExpectDigitRow(Row(entry.nameSlot, SceneScore::kNameLength), "name slots");
        if (c.width != 1280) continue;
        // The view's selectors (to offset 1044) and its list (from -472) are
        // wider than the layout: the panel is drawn smaller, centred across,
        // at its designed height.
        const float k = 1248.0f / 1636.0f;
        EXPECT_NEAR(view.GetScale(), k, 1e-5f);
        const float x0 = 640.0f - k * 258.0f;
        ExpectAt(view.rowLabel[1]->m_sprite, x0 + k * 350, 104 + k * 50, "select difficulty");
        ExpectAt(view.difficulty[4]->m_sprite, x0 + k * 864, 104 + k * 82, "very hard");
        ExpectAt(view.scoreDigit[0][0]->m_sprite, x0 + k * -82, 104, "score digit");
        // The entry fits once centred: at its own size.
        EXPECT_FLOAT_EQ(entry.GetScale(), 1.0f);
        ExpectAt(entry.ok->m_sprite, 616 + 416, 104 + 352, "OK");
        ExpectAt(entry.glyph[0]->m_sprite, 616 - 384, 104 + 128, "first glyph");
    }
}

TEST_F(ScreenLayoutTest, EndingCreditsAndBonusPictures) {
    SceneEnding::RegisterPictures(objects);
    SceneEnding::RegisterPictureCell(objects, "bonus_extra", "matMsg", 0, 0, 16, 1);
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        const Box screen = Screen();
        const Box left{screen.left, screen.top, screen.width / 2, screen.height};
        const Box right{screen.left + screen.width / 2, screen.top, screen.width / 2, screen.height};
        std::vector<std::pair<std::string, Box>> credits;
        int shown = 0;
        for (int step = 0; step < SceneEnding::kStepCount; ++step) {
            SceneEnding::PictureList pictures;
            const int count = SceneEnding::AddCredits(pictures, objects, step);
            ASSERT_EQ(static_cast<int>(pictures.size()), count);
            shown += count;
            // Steps 5 to 8 show on the right half, the others on the left.
            const bool onRight = step >= 5 && step <= 8;
            for (const SceneEnding::Picture& p : pictures) {
                ExpectInside(ClientBox(p.sprite->m_sprite), onRight ? right : left, "step " + std::to_string(step));
                credits.push_back({"step " + std::to_string(step), ClientBox(p.sprite->m_sprite)});
            }
            if (c.width == 1280 && step == 5) {
                ExpectAt(pictures[0].sprite->m_sprite, 920, 100, "end_plan");
                EXPECT_NEAR(ClientBox(pictures[0].sprite->m_sprite).width, 64.0f * 2 / 3, 0.05f);
            }
            SceneEnding::ReleasePictures(pictures);
        }
        EXPECT_EQ(shown, 38);
        ExpectFamily("ending", credits);

        SceneEnding::PictureList bonus;
        for (float y : {250.0f, 300.0f, 350.0f}) SceneEnding::AddPicture(bonus, objects, "bonus_extra", 800, y, 5.5f);
        std::vector<std::pair<std::string, Box>> bonusBoxes;
        for (const SceneEnding::Picture& p : bonus) bonusBoxes.push_back({"picture", ClientBox(p.sprite->m_sprite)});
        ExpectFamily("bonus", bonusBoxes);
        if (c.width == 1280) ExpectAt(bonus[2].sprite->m_sprite, 800 * 2 / 3.0f, 350 * 2 / 3.0f, "bonus");
        SceneEnding::ReleasePictures(bonus);
    }
}

TEST_F(ScreenLayoutTest, Hud) {
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        auto* hud = new HudManager(objects, nullptr);
        hud->AddRef();
        ASSERT_EQ(hud->Initialize(0), 0);
        std::vector<Hud_MissileRest*> tens, units;
        hud->SetMissileIcons(tens, 9, 0, 0.0f, 0.0f, 1000);
        hud->SetMissileIcons(units, 9, 1, 9 * 16 + 8, 32.0f, 10);
        hud->GetCountdown()->SetNumber(99999);

        std::vector<std::pair<std::string, Box>> sprites;
        const auto add = [&](const std::string& name, const Sprite2DInfo& s) {
            sprites.push_back({name, ClientBox(s)});
        };
        for (Hud_Gauge* gauge : std::initializer_list<Hud_Gauge*>{hud->GetLife(), hud->GetTargetLife(),
                                                                  hud->GetBooster(), hud->GetZenkMode()}) {
            gauge->SetFill(1.0f);
            add("gauge frame", gauge->m_sprite);
            add("gauge bar", gauge->m_bar);
        }
        Hud_Score* score = hud->GetScore();
        add("score label", score->m_label);
        std::vector<Box> scoreDigits, countdown;
        for (int i = 0; i < NumberRenderer::DigitSprites; ++i) {
            add("score digit", *score->GetDigitSprite(i));
            scoreDigits.push_back(ClientBox(*score->GetDigitSprite(i)));
        }
        for (Hud_MissileRest* icon : tens) add("tens icon", icon->m_sprite);
        for (Hud_MissileRest* icon : units) add("units icon", icon->m_sprite);
        const auto& digits = hud->GetCountdown()->GetGroup()->GetEntries();
        ASSERT_EQ(digits.size(), 5u);
        for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
            add("countdown digit", it->sprite->m_sprite);
            countdown.push_back(ClientBox(it->sprite->m_sprite));
        }
        ExpectFamily("hud", sprites);
        ExpectDigitRow(scoreDigits, "score");
        ExpectDigitRow(countdown, "countdown");

        if (c.width == 1280) {
            ExpectAt(hud->GetLife()->m_sprite, 30, 630, "life");
            ExpectAt(hud->GetTargetLife()->m_sprite, 384, 90, "boss life");
            ExpectAt(hud->GetZenkMode()->m_sprite, 670, 630, "zenk frame");
            EXPECT_NEAR(ClientBox(hud->GetZenkMode()->m_sprite).right(), 1280.0f, 0.05f) << "cut at the edge";
            ExpectAt(*score->GetDigitSprite(NumberRenderer::DigitSprites - 1), 371, 30, "score units");
            ExpectAt(units[0]->m_sprite, 182, 582, "first units icon");
            // x 1650 of a 1920-wide screen, the same fraction of 1280; 24 apart.
            ExpectAt(digits[0].sprite->m_sprite, 1100, 90, "countdown units");
            ExpectAt(digits[4].sprite->m_sprite, 1100 - 4 * 24, 90, "countdown ten-thousands");
        }
        hud->SetMissileIcons(tens, 0, 0, 0.0f, 0.0f, 1000);
        hud->SetMissileIcons(units, 0, 1, 0.0f, 0.0f, 10);
        hud->RequestRemove(true);
        hud->Release();
    }
}

}  // namespace

namespace {

std::vector<std::pair<std::string, Box>> MenuSprites(const Pause_SelectListBase& list) {
    std::vector<std::pair<std::string, Box>> sprites;
    for (int i = 0; i < list.GetCount(); ++i)
        sprites.push_back({"item " + std::to_string(i), ClientBox(list.GetItem(i)->GetSprite())});
    return sprites;
}

TEST_F(ScreenLayoutTest, TitleLogoAndMenu) {
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        auto* logo = new Title_Logo(objects);
        logo->AddRef();
        ASSERT_EQ(logo->Initialize(0), 0);
        logo->StartLines();
        logo->StartTiles();
        logo->Update(2.0f);  // every tween at its end
        std::vector<std::pair<std::string, Box>> sprites{{"main", ClientBox(logo->GetMain())},
                                                         {"band", ClientBox(logo->GetBand())}};
        for (int i = 0; i < Title_Logo::kTileCount; ++i) sprites.push_back({"tile", ClientBox(logo->GetTile(i))});
        for (int i = 0; i < Title_Logo::kLineCount; ++i) sprites.push_back({"line", ClientBox(logo->GetLine(i))});
        for (int i = 0; i < Title_Logo::kFooterCount; ++i)
            sprites.push_back({"footer", ClientBox(logo->GetFooter(i))});
        ExpectFamily("title logo", sprites);
        logo->RequestRemove(true);
        logo->Release();

        state->activeStage[1] = 6;  // EXTRA START offered too
        auto* menu = new Pause_SelectListTitle(input.p, objects, nullptr);
        menu->AddRef();
        ASSERT_EQ(menu->Initialize(0), 0);
        menu->Open(Pause_SelectListTitle::kActiveState);
        ASSERT_EQ(menu->GetCount(), 6);
        ExpectFamily("title menu", MenuSprites(*menu));
        menu->Finalize();
        menu->Release();
    }
}

TEST_F(ScreenLayoutTest, PauseAndContinueMenus) {
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        auto* pause = new Pause_SelectList(objects, input.p, nullptr);
        pause->AddRef();
        ASSERT_EQ(pause->Initialize(0), 0);
        pause->Open(1);
        ASSERT_EQ(pause->GetCount(), 2);
        ExpectFamily("pause menu", MenuSprites(*pause));
        pause->Finalize();
        pause->Release();

        auto* continues = new Pause_SelectListDead(objects, input.p, nullptr);
        continues->AddRef();
        ASSERT_EQ(continues->Initialize(0), 0);
        continues->Open(2);
        ASSERT_EQ(continues->GetCount(), 2);
        ExpectFamily("continue menu", MenuSprites(*continues));
        continues->Finalize();
        continues->Release();
    }
}

// The dialogue windows and the spell banner are placed in picture units: the
// speech window at rest and the banner through its whole path stand inside the
// picture; a speaker's portrait may be cut at the picture's left or right edge
// by design, but never leaves it. At every size they keep their places.
TEST_F(ScreenLayoutTest, DialogueWindowsAndSpellBanner) {
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        const Box screen = Screen();
        std::vector<Quorvex::RenderObject*> made;
        const auto window = [&] {
            auto* w = new GraphicObject(objects, nullptr);
            w->AddRef();
            EXPECT_EQ(w->Initialize(0), 0);
            made.push_back(w);
            return w;
        };
        const auto settle = [](GraphicObject* w) {
            for (int i = 0; i < 500 && w->GetClock() >= 0.0f; ++i) w->Update(0.01f);
            w->Update(0.01f);
        };
        GraphicObject* left = window();
        left->SetLeftPortrait("velrin", false);
        GraphicObject* right = window();
        right->SetRightPortrait("dweli", false);
        GraphicObject* speech = window();
        speech->SetLeftText(L"speech", false);
        std::vector<std::pair<std::string, Box>> sprites;
        for (GraphicObject* w : {left, right, speech}) {
            settle(w);
            sprites.push_back({"window " + std::to_string(w->GetState()), ClientBox(w->GetSpriteA())});
        }
        for (size_t i = 0; i < 2; ++i) {
            const Box& portrait = sprites[i].second;
            EXPECT_TRUE(Overlap(portrait, screen)) << sprites[i].first;
            EXPECT_GE(portrait.right(), screen.left + portrait.width / 2) << sprites[i].first << " mostly shown";
            EXPECT_LE(portrait.left, screen.right() - portrait.width / 2) << sprites[i].first << " mostly shown";
        }
        ExpectInside(sprites[2].second, screen, "speech window");

        auto* banner = new GraphicObject_Spell(objects, nullptr);
        banner->AddRef();
        made.push_back(banner);
        Quorvex::CalcVertexSet commands;
        commands.Allocate(4096, 1024, 64);
        banner->SetTitle(L"SPELL");
        // Fade in at the centre, slide to the right edge, rise to the top.
        for (float dt : {0.5f, 1.0f, 1.0f, 2.0f, 0.1f}) {
            banner->Update(dt);
            commands.Reset();
            banner->Render(&commands);
            const Box box = ClientBox(banner->GetSprite());
            ExpectInside(box, screen, "spell banner after " + std::to_string(dt));
            sprites.push_back({"spell banner", box});
        }
        // Portraits and speech window, then the banner's path: the same places
        // relative to the picture at every size.
        ExpectFamilyPlaces("dialogue and banner", sprites);
        for (Quorvex::RenderObject* object : made) {
            objects->SubObject(object);
            object->Release();
        }
    }
}

// A boss can arrive while the stage result is up (stage 1): its life bar and
// the result's words must both stay readable.
TEST_F(ScreenLayoutTest, ResultPanelStaysClearOfTheBossLifeBar) {
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        // Counted parts of the object manager, as the result set holds them.
        std::vector<Quorvex::RenderObject*> parts;
        const auto keep = [&parts](auto* part) {
            part->AddRef();
            parts.push_back(part);
            return part;
        };
        Result_Title* title = keep(new Result_Title(objects));
        Result_NextStage* next = keep(new Result_NextStage(objects));
        std::vector<Result_StageScore*> rows{
            keep(new Result_StageScore(objects)), keep(new Result_StageShotDown(objects)),
            keep(new Result_StageGraze(objects)), keep(new Result_TotalScore(objects))};
        std::vector<std::pair<std::string, Box>> sprites{{"title", ClientBox(title->m_sprite)},
                                                         {"next stage", ClientBox(next->m_sprite)}};
        for (Result_StageScore* row : rows) sprites.push_back({"row label", ClientBox(row->m_label)});
        ExpectFamily("result panel", sprites);

        auto* hud = new HudManager(objects, nullptr);
        hud->AddRef();
        ASSERT_EQ(hud->Initialize(0), 0);
        hud->GetTargetLife()->SetFill(1.0f);
        const Box bar = ClientBox(hud->GetTargetLife()->m_sprite);
        // The title's words take the middle 55 % of its card's height.
        const Box card = ClientBox(title->m_sprite);
        const Box words{card.left, card.top + card.height * 0.225f, card.width, card.height * 0.55f};
        EXPECT_FALSE(Overlap(words, bar)) << "STAGE RESULT under the boss's life bar";
        EXPECT_FALSE(Overlap(words, ClientBox(rows[0]->m_label))) << "STAGE RESULT on the first row";
        for (Result_StageScore* row : rows) EXPECT_FALSE(Overlap(ClientBox(row->m_label), bar));
        hud->RequestRemove(true);
        hud->Release();
        for (Quorvex::RenderObject* part : parts) {
            part->RequestRemove(true);
            part->Release();
        }
    }
}

// The scene's own page placement, on windows of the test's object manager:
// none of the rest of its set (models, guide, camera) is made.
class SelectPages : public SceneCharacterSelect {
public:
    explicit SelectPages(Quorvex::ObjectManager* objects) {
        for (CharacterSelect_Window*& window : m_pWindows) {
            window = new CharacterSelect_Window(objects);
            window->AddRef();
            EXPECT_EQ(window->Initialize(0), 0);
        }
    }
    ~SelectPages() override {
        for (CharacterSelect_Window* window : m_pWindows) window->RequestRemove(true);
    }
    CharacterSelect_Window* Window(int i) const { return m_pWindows[i]; }
};

// Where the quads of one render of the object land in the window: the drawn
// corners, so a turned sprite (the leader line) counts with its whole extent.
std::vector<std::pair<std::string, Box>> DrawnQuads(Quorvex::RenderObject& object, const std::string& name) {
    Quorvex::CalcVertexSet commands;
    commands.Allocate(4096, 1024, 64);
    commands.Reset();
    object.Render(&commands);
    const Box screen = Screen();
    std::vector<std::pair<std::string, Box>> quads;
    for (int q = 0; q + 4 <= commands.vertexCount; q += 4) {
        float x0 = 1.0f, x1 = -1.0f, y0 = 1.0f, y1 = -1.0f;
        for (int i = q; i < q + 4; ++i) {
            const Quorvex::SpriteVertex& v = commands.Vertices()[i];
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
        // Clip space across the picture, y up.
        quads.push_back(
            {name + " quad " + std::to_string(q / 4),
             Box{screen.left + (x0 + 1.0f) * 0.5f * screen.width, screen.top + (1.0f - y1) * 0.5f * screen.height,
                 (x1 - x0) * 0.5f * screen.width, (y1 - y0) * 0.5f * screen.height}});
    }
    return quads;
}

// Each page of the character select as the player walks through them: every
// shown window, once its glide and fade are over, draws its leader line,
// anchor mark and frame inside the picture, in the same place relative to it
// at every size. (The texts are drawn by the font at the frame's offsets; the
// window keeps no extent of them.)
TEST_F(ScreenLayoutTest, CharacterSelectWindows) {
    const struct {
        int page;
        std::vector<int> shown;  // windows
    } kPages[] = {
        {0, {0}}, {SceneCharacterSelect::kCameraEquipment, {0, 1}}, {SceneCharacterSelect::kCameraOutput, {1}}};
    for (const Client& c : kClients) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UseClient(c);
        SelectPages select(objects);
        for (const auto& p : kPages) {
            select.BuildPage(p.page);
            std::vector<std::pair<std::string, Box>> sprites;
            for (int i = 0; i < 3; ++i) {
                CharacterSelect_Window* window = select.Window(i);
                for (int step = 0; step < 200; ++step) window->Advance(0.01f);
                const auto quads = DrawnQuads(*window, "window " + std::to_string(i));
                const bool shown = std::find(p.shown.begin(), p.shown.end(), i) != p.shown.end();
                // Line, anchor mark and frame; a hidden window draws nothing.
                EXPECT_EQ(quads.size(), shown ? 3u : 0u) << "page " << p.page << " window " << i;
                sprites.insert(sprites.end(), quads.begin(), quads.end());
            }
            ExpectFamily("character select page " + std::to_string(p.page), sprites);
        }
    }
}

}  // namespace
