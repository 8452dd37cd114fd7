/*
 * Runs the stage result panel: a title card, four count-up rows and a next-stage prompt.
 * Initialize creates the parts and binds the skip command, and Start resets the sequence and shows
 * the title. Update is a state machine. Each row r uses state 2r to wait 0.5 and show the row,
 * then state 2r + 1 to count it up to its target. After the rows come a 1-unit pause, the prompt,
 * another 1-unit pause and then m_finished. The targets are read from the game manager, and EndRow
 * writes the bonus and commits the score into it.
 */
#include "game/play/ResultSet.h"

#include "engine/assets/devices/InputManager.h"
#include "engine/assets/devices/SoundManager.h"
#include "engine/assets/devices/SoundUnit.h"
#include "engine/core/render/ObjectManager.h"
#include "game/play/Result_StageScore.h"
#include "game/play/Result_Title.h"
#include "game/state/Environment2.h"
#include "game/state/InputCommands.h"
#include "game/state/SceneRequests.h"
#include "platform/dinput/dinput.h"

using namespace Quorvex;

namespace {

// Return; pad button 0, which is pad slot 4 (the stick's four directions come first).
constexpr InputManager::KeyBinding kSkipBinding[] = {{Cmd::kSkipResult, DIK_RETURN, 4}};

SceneRequests* Requests() { return g_pEnvironment2 ? g_pEnvironment2->gameManager : nullptr; }

// Each part gets one reference, held by ResultSet, and is initialised at once.
template <class T>
T* NewResultPart(ObjectManager* manager) {
    T* part = new T(manager);
    part->AddRef();
    part->Initialize(0);
    return part;
}

template <class T>
void DropResultPart(T*& part) {
    if (!part) return;
    part->Hide();
    part->RequestRemove(true);
    part->Release();
    part = nullptr;
}

}  // namespace

ResultSet::ResultSet(ObjectManager* manager, InputManager* input)
    : Object(manager, CreateRegister), m_manager(manager), m_input(input) {}

ResultSet::~ResultSet() {
    DropResultPart(m_title);
    for (Result_StageScore*& row : m_rows) DropResultPart(row);
    DropResultPart(m_nextStage);
    if (m_input) {
        // Undoes the BindTable made in Initialize.
        m_input->UnbindTable(kSkipBinding);
    }
}

int ResultSet::Initialize(int param) {
    Object::Initialize(param);
    m_title = NewResultPart<Result_Title>(m_manager);
    m_rows[0] = NewResultPart<Result_StageScore>(m_manager);
    m_rows[1] = NewResultPart<Result_StageShotDown>(m_manager);
    m_rows[2] = NewResultPart<Result_StageGraze>(m_manager);
    m_rows[3] = NewResultPart<Result_TotalScore>(m_manager);
    m_nextStage = NewResultPart<Result_NextStage>(m_manager);
    if (m_input) {
        m_input->BindTable(kSkipBinding);
    }
    return 0;
}

void ResultSet::Start() {
    m_timer = 0.0f;
    // A negative duration means unset; the next row step sets it to 2.
    m_duration = -1.0f;
    m_state = 0;
    m_finished = 0;
    if (m_title) m_title->Show();
}

void ResultSet::Hide() {
    // Any negative state makes Update return at once.
    m_state = -1;
    if (m_title) m_title->Hide();
    if (m_nextStage) m_nextStage->Hide();
    for (Result_StageScore* row : m_rows) {
        if (row) row->Hide();
    }
}

// Row 2 shows stageBonus, which EndRow(1) computes before row 2 starts counting.
int64_t ResultSet::RowTarget(int row) const {
    const SceneRequests* gm = Requests();
    if (!gm) return 0;
    switch (row) {
    case 0: return gm->stageScore;
    case 1: return gm->enemiesShotDown;
    case 2: return gm->stageBonus;
    default: return gm->totalScore;
    }
}

void ResultSet::PlaySound(const wchar_t* id) {
    SoundManager* sounds = g_pEnvironment2 ? g_pEnvironment2->soundManager : nullptr;
    if (!sounds) return;
    if (SoundUnit* unit = sounds->FindSound(id)) unit->Play(SoundUnit::PLAY_REWIND);
}

void ResultSet::EndRow(int row) {
    SceneRequests* gm = Requests();
    if (!gm) return;
    if (row == 1) {
        // A stage where no enemy appeared earns no bonus (rather than a
        // division by zero).
        const double appeared = gm->enemiesAppeared;
        // Example: 30 shot down out of 40 appeared, with a stage score of 10000, gives 30 / 40 x
        // 10000 x 0.1 = 750.
        gm->stageBonus = appeared > 0.0 ? static_cast<int64_t>(static_cast<double>(gm->enemiesShotDown) / appeared *
                                                               static_cast<double>(gm->stageScore) * 0.1)
                                        : 0;
    } else if (row == 3) {
        gm->CommitStageScore();
    }
}

void ResultSet::Update(float dt) {
    if (m_state < 0) return;
    if (m_state < 8) {
        const int r = m_state / 2;
        Result_StageScore* row = m_rows[r];
        const int64_t target = RowTarget(r);
        if (m_duration < 0.0f) m_duration = 2.0f;
        // Holding skip sets the duration to 0. The odd state's timer is already at least 0.5, so
        // the count ends at once without dividing by zero.
        if (m_input && m_input->IsCommandOn(Cmd::kSkipResult)) m_duration = 0.0f;
        if (m_state % 2 == 0) {
            if (m_timer >= 0.5f) {
                if (row) {
                    row->Show();
                    row->m_value = 0;
                }
                ++m_state;
            }
        } else if (m_timer < m_duration + 0.5f) {
            // The timer carries on from the wait, so counting starts at 0.5. For example, a target
            // of 1000 with duration 2 shows 500 at timer 1.5.
            const double counted = static_cast<double>(target) / m_duration * (m_timer - 0.5f);
            const int64_t value = static_cast<int64_t>(counted);
            if (row) row->m_value = value < target ? value : target;
            PlaySound(L"scr_cnt");
        } else {
            EndRow(r);
            // Resets the timer so that the next row's 0.5 wait starts from zero.
            m_timer = 0.0f;
            m_duration = -1.0f;
            if (row) row->m_value = target;
            ++m_state;
            PlaySound(L"scr_dcd");
        }
    } else if (m_state == 8) {
        if (m_timer >= 1.0f) {
            m_timer = 0.0f;
            m_state = 9;
        }
    } else if (m_state == 9) {
        if (m_nextStage) m_nextStage->Show();
        PlaySound(L"lockon");
        m_state = 10;
    } else if (m_state == 10) {
        if (m_timer >= 1.0f) {
            m_timer = 0.0f;
            m_state = 11;
        }
    } else {
        // State 11 and any later state set m_finished on every call.
        m_finished = 1;
    }
    // The timer advances after the checks, so each state sees the time from before this call's dt.
    m_timer += dt;
}
