// Stage 4: a flight through caves with two enemy maps and the stage-4 boss,
// who is met three times, talked into leaving and followed out of the cave.
// Eighteen timeline entries of the stage base, each starting where the
// previous one ends; the last one hands over to stage 5.
#pragma once
#include "game/play/SceneStage.h"

class Enemy_Gralle;

class SceneStage4 : public SceneStage {
public:
    static constexpr int kEventCount = 18;
    // The ground's depth under the cave.
    static constexpr float kCaveOffset = -200.0f;

    SceneStage4();
    ~SceneStage4() override;

    // The stage base's set-up, then the area windows, area kind 2, look 6
    // and the world offset -200. 0, or -1.
    int OnInitialize(void* param) override;
    IAreaFactory* CreateAreaFactory() override;
    void BuildEventList() override;

    // The lines of dialogue 1 to 3 for the speak state (null at the end);
    // they also run the dialogue's actions.
    GraphicManager::SpeakSet* Dialogue1(SpeakParam& speak);
    GraphicManager::SpeakSet* Dialogue2(SpeakParam& speak);
    GraphicManager::SpeakSet* Dialogue3(SpeakParam& speak);

    const Quorvex::AreaPos& GetWorldReference() const { return m_worldReference; }

private:
    // The timeline's steps in order.
    void SinkIntoCave(EventSet* e);       // from white in single-stage play; the ground sinks to the cave
    void EnterCave(EventSet* e);          // the cave's reference position
    void IntoCorridor(EventSet* e);       // the look darkens as the player passes the base position
    void FirstMap(EventSet* e);           // the first enemy map starts
    void DarkenCorridor(EventSet* e);     // the look darkens further
    void FirstMapRuns(EventSet* e);       // the first map runs
    void BossTalk(EventSet* e);           // dialogue 1, which calls the boss in
    void BossFight(EventSet* e);          // the boss's fight
    void AfterFightTalk(EventSet* e);     // dialogue 2
    void SecondMapWithBoss(EventSet* e);  // the second map with the boss's aimed nukes, to the next base
    void Interval(EventSet* e);           // 60 s
    void SpellFight(EventSet* e);         // the boss's second spell and after
    void SendOffTalk(EventSet* e);        // dialogue 3, which sends the boss off
    void FollowOut(EventSet* e);          // after the boss, to the next base
    void LightenExit(EventSet* e);        // the exit's look comes up
    void LeaveCave(EventSet* e);          // out of the cave as the ground rises
    void MusicFadesOut(EventSet* e);      // the music fades out
    void HandOver(EventSet* e);           // stage 5

    void SetBossPhase(int phase);
    // Ends the entry once the area kind is reached and the player has passed
    // the factory's base position.
    void EndAtBase(int kind);

    Quorvex::AreaPos m_worldReference;
    // Dialogue 3 has sent the boss off (its held line is up).
    bool m_bossSentOff = false;
};
