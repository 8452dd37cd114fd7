#include "game/state/Environment2.h"

#include "engine/core/MessageLogManager.h"
#include "game/state/ParamManager2.h"
#include "platform/host/game_folders.h"

namespace {

Environment2 g_environment2Instance;

// Counted slot exchange: the new object is referenced before the old one is
// released, so setting the held object again keeps exactly one reference.
template <class T>
void Exchange(T*& slot, T* object) {
    if (object) CountedOf(object)->AddRef();
    T* old = slot;
    slot = object;
    if (old) CountedOf(old)->Release();
}

}  // namespace

Environment2* g_pEnvironment2 = &g_environment2Instance;

void Environment2::SaveSettings() {
    // The game goes on, but the player must know that progress is not kept.
    const std::string settings = orv::PlayerPath(ParamManager2::kFileName);
    if (settings.empty()) return;  // no place for the player's files, told at start
    if (paramManager && paramManager->Save(settings.c_str()) < 0)
        Quorvex::ReportFailure(settings, "cannot be written: " + paramManager->failure + "; progress is not saved");
    else if (paramManager && !paramManager->keptAs.empty())
        Quorvex::ReportFailure(settings, paramManager->keptWhy + "; kept as " + paramManager->keptAs +
                                             ", and written anew from this game's settings");
}

Environment2::~Environment2() {
    // Scenes clear these before the end; whatever is left is given back.
    SetCenterPosManager(nullptr);
    SetGroundGenerator(nullptr);
    SetViewObject(nullptr);
    SetLightObject(nullptr);
    SetPlayer(nullptr);
    // The boss pointer is plain (never referenced here): only forgotten.
    currentBoss = nullptr;
}

void Environment2::SetGroundGenerator(GroundGenerator* generator) { Exchange(groundGenerator, generator); }

void Environment2::SetCenterPosManager(CenterPosManager* manager) { Exchange(centerPosManager, manager); }

void Environment2::SetPlayer(Player* newPlayer) {
    Exchange(player, newPlayer);
    centerInfo.pObject = ObjectOf(newPlayer);
}

void Environment2::SetViewObject(ViewObject* view) { Exchange(viewObject, view); }

void Environment2::SetLightObject(LightObject* light) { Exchange(lightObject, light); }
