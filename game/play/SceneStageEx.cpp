/*
 * Sets up the extra stage as the stage 6 timeline run with kExCourse's numbers: no white fade,
 * other area kinds, music, glide, map and boss event. It also uses its own area factory and sets
 * the boss time limit to kStartCountdown after the stage 6 set-up succeeds.
 */
#include "game/play/SceneStageEx.h"

#include <new>

#include "game/enemy/StageTimetables.h"
#include "game/state/Environment2.h"
#include "game/world/terrain/AreaFactories.h"

const SceneStage6::Course SceneStageEx::kExCourse = {
    .whiteFade = false,
    .firstKind = 1,
    .music = 15,
    .firstGlide = -150.0f,
    .mapDuration = 40.0f,
    .mapKind = 3,
    .map = "./data/map/enemapex_1.lua",
    .lastKind = 4,
    .bossEvent = &AddEvent_StageExBoss,
};

SceneStageEx::SceneStageEx() : SceneStage6(kExCourse) {}

SceneStageEx::~SceneStageEx() = default;

int SceneStageEx::OnInitialize(void* param) {
    if (SceneStage6::OnInitialize(param) < 0) return -1;
    if (g_pEnvironment2) g_pEnvironment2->bossTimeLimit = kStartCountdown;
    return 0;
}

IAreaFactory* SceneStageEx::CreateAreaFactory() {
    return new (std::nothrow) AreaFactory_Ex(GetAreaManager(), GetObjectManager());
}
