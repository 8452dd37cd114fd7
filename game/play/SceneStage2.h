// Stage 2: a flight over misty ground, three enemy waves and the stage-2 boss,
// who is fought, leaves, and returns for a closing dialogue at whose end it is
// blown away. The course is a list of timeline entries stepped by the stage
// base; each entry starts where the previous one ends.
#pragma once
#include "game/play/SceneStage.h"
#include "game/play/StageScript.h"

class Enemy_Fesko;

class SceneStage2 : public SceneStage {
public:
    // Line times of the stage's dialogues.
    static constexpr float kMinShowTime = 0.25f;
    static constexpr float kAutoTime = 3.5f;
    static constexpr int kEventCount = 15;

    SceneStage2();
    ~SceneStage2() override;

    // The stage base's set-up (which builds the list once), then the music
    // phase 2 (the playing music released unless it already was 2). 0, or -1.
    int OnInitialize(void* param) override;
    IAreaFactory* CreateAreaFactory() override;
    void BuildEventList() override;

    // A stage-2 look: fog and light colours (also sets the bloom threshold
    // to 0.75).
    static EnvironmentPreset MakePreset(int kind);
    // t <= 0: kind a, t >= 1: kind b, between them mixed.
    static void BlendPresets(int kindA, int kindB, float t);

    // The lines of dialogue 1 to 3 for the speak state (null at the end);
    // they also run the dialogue's actions.
    GraphicManager::SpeakSet* Dialogue1(SpeakParam& speak);
    GraphicManager::SpeakSet* Dialogue2(SpeakParam& speak);
    GraphicManager::SpeakSet* Dialogue3(SpeakParam& speak);

private:
    // The timeline's steps in order.
    void FadeIn(EventSet* e);           // from white in single-stage play; the movement limit centred
    void FirstWaves(EventSet* e);       // the first enemy waves
    void SmokeRises(EventSet* e);       // the sea's smoke rises
    void SecondWaves(EventSet* e);      // the second waves as the fog comes in
    void IceThickens(EventSet* e);      // the ice grows denser
    void DenseIce(EventSet* e);         // dense ice
    void BossTalk(EventSet* e);         // held: dialogue 1, which calls the boss in
    void BossFight(EventSet* e);        // held: the boss's fight, until it tells the stage to move on
    void LargeIceRises(EventSet* e);    // large ice rises while the boss holds still
    void BossLeavesFight(EventSet* e);  // the boss moves off; the stage moves on at once
    void BossLeavesTalk(EventSet* e);   // held: dialogue 2 as the boss takes its exit path
    void ThirdWaves(EventSet* e);       // the third waves
    void BossReturnsTalk(EventSet* e);  // held: dialogue 3, the boss back and blown away
    void HandOver(EventSet* e);         // the end of the run, or stage 3

    // The first call of an entry: kind, materials 0, 0 at 0.
    bool Enter(int kind);
    // One dialogue step with the stage's line times.
    void Speak(GraphicManager::SpeakSet* (SceneStage2::*lines)(SpeakParam&));
    void SetTransition(int which, float value);
    Enemy_Fesko* Boss() const;

    // Dialogue 3 has called the boss back.
    bool m_bossCalledBack = false;
};
