// The first steps of a root scene that drives a headless run: once the title
// has been up for a few frames, frames run as fast as they draw (each a
// nominal 1/60 s) and one request of the game manager is made.
#pragma once
#include "engine/core/Environment.h"
#include "game/app/GameManager.h"
#include "game/app/SceneFirst.h"

namespace game_test {

class TitleStart {
public:
    explicit TitleStart(void (GameManager::*request)()) : request_(request) {}

    // True from the frame the request was made.
    bool Step(SceneFirst* root) {
        if (made_) return true;
        if (!GameManager::FindScene(root, "title") || ++wait_ <= 5) return false;
        static_cast<Quorvex::Environment*>(Quorvex::g_pEnvironment)->SetFrameLimit(false);
        (root->GetGameManager()->*request_)();
        made_ = true;
        return true;
    }

private:
    void (GameManager::*request_)();
    int wait_ = 0;
    bool made_ = false;
};

}  // namespace game_test
