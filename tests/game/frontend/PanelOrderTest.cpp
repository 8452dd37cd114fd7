// The option, stage-select and ranking screens open beside the title scene, as
// its siblings. Siblings of one render order are drawn in the order of their
// addresses, so a panel at the title's order showed or vanished under the
// title's sky by chance: each panel orders itself to draw after the title.
#include <gtest/gtest.h>

#include "game/frontend/SceneOption.h"
#include "game/frontend/SceneScore.h"
#include "game/frontend/SceneStageSelect.h"
#include "game/frontend/SceneTitle.h"

// This file's own names, apart from those of the other files compiled with it.
namespace panel_order_test {

namespace {

TEST(PanelOrder, EveryPanelDrawsAfterTheTitleItOpensBeside) {
    auto* title = new SceneTitle();
    title->AddRef();
    Quorvex::SceneBase* panels[] = {new SceneOption(), new SceneStageSelect(), new SceneScore()};
    for (Quorvex::SceneBase* panel : panels) {
        panel->AddRef();
        SCOPED_TRACE(panel->GetName());
        // Renders go by descending order: the smaller key is drawn later, on top.
        EXPECT_LT(panel->GetRenderOrder(), title->GetRenderOrder());
        panel->Release();
    }
    title->Release();
}

}  // namespace

}  // namespace panel_order_test
