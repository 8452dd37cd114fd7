// The root scene of a headless run (RunProgram) that a test drives frame by
// frame: each frame it lets go of the key pressed in the frame before, counts
// the frame and the frames of the current step, then runs the test's Drive.
// A run that checks what the game does rather than what it shows may draw only
// one frame in several (DrawOneFrameIn): the steps stay the same, and the
// software rasterizer's time, most of such a run's, shrinks with the frames drawn.
#pragma once
#include "engine/core/DeviceSetup.h"
#include "engine/core/SceneBase.h"
#include "game/app/GameManager.h"
#include "game/app/SceneFirst.h"
#include "game/support/ProgramRun.h"
#include "platform/win32/window.h"

namespace game_test {

class DrivingRoot : public SceneFirst {
public:
    void OnUpdate(float timeStep) override {
        SceneFirst::OnUpdate(timeStep);
        ++m_frames;
        if (m_drawEvery > 1 && m_frames % m_drawEvery != 0) SetSkipFrame(1);
        m_key.Release(GetWindowRecord()->window);
        ++m_wait;
        Drive();
    }

protected:
    virtual void Drive() = 0;

    void DrawOneFrameIn(int frames) { m_drawEvery = frames; }
    int Frames() const { return m_frames; }
    Quorvex::SceneBase* Find(const char* name) { return GameManager::FindScene(this, name); }
    // Down in this frame, up in the next.
    void Press(int key) { m_key.Press(GetWindowRecord()->window, key); }
    bool Holding() const { return m_key.Holding(); }
    // The script's next step; its frames count from 0 again.
    void Next(int step) {
        m_step = step;
        m_wait = 0;
    }
    void Quit() {
        if (!m_quit) PostQuitMessage(0);
        m_quit = true;
    }

    int m_step = 0;
    int m_wait = 0;  // frames since the step began

private:
    int m_frames = 0;
    int m_drawEvery = 1;
    bool m_quit = false;
    KeyTap m_key;
};

// The factory RunProgram takes.
template <class Root>
Quorvex::SceneBase* MakeRoot() {
    return new Root();
}

}  // namespace game_test
