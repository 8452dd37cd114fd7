// The program's entry: runs the engine's main loop with the game's root scene.
#include "engine/core/WinMain.h"
#include "game/app/SceneFirst.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE prevInstance, LPWSTR cmdLine, int showCmd) {
    return Quorvex::RunWinMain(CreateRootScene, instance, prevInstance, cmdLine, showCmd);
}
