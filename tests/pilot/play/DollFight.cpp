#include "tests/pilot/play/DollFight.h"

#include <algorithm>
#include <cmath>

#include "game/enemy/EnemyEx.h"
#include "game/enemy/types/Enemy_Orsel.h"
#include "game/player/Player.h"
#include "game/state/Environment2.h"

namespace pilot {

namespace {

// How far out across the box the machine may drift before it pays, and what
// it pays at the side (against the near misses and sure hits of DodgeCost).
constexpr float kFreeX = 0.4f, kSideX = 1.5f, kSideDolls = 60.0f;
constexpr float kFreeY = 0.6f, kSideY = 1.0f, kSideDollsY = 4.0f;
// Within this of a homing doll the machine weaves across the box between
// these turning points, each way at full thrust.
constexpr float kWeaveFrom = 600.0f, kWeaveX = 80.0f, kWeaveY = 30.0f;
// Zenk mode against the dolls once a homing doll is this near.
constexpr float kZenkDoll = 700.0f;

float Beyond(float at, float half, float free) {
    const float out = std::max(std::fabs(at) / half - free, 0.0f) / (1.0f - free);
    return out * out;
}

}  // namespace

void DollFight::Look(Player* player, EnemyEx* boss, int stage, const std::wstring& spellTitle, bool trace) {
    m_dolls.trace = trace;
    m_watch.Look(boss, stage == 5, spellTitle);
    m_missiles = player->GetShotSetKind() == 1;
    m_dolls.Look(player, Spell() == 4 ? boss : nullptr, g_pEnvironment2->centerInfo.pos);
}

float DollFight::RoomCost(const D3DXVECTOR2* path, int steps, const D3DXVECTOR2& box) const {
    const int spell = Spell();
    if (spell != 2 && spell != 4) return 0.0f;
    // In the race the gun's aim may take the machine out towards her while
    // no homing doll is near yet: she comes out of her third spell attack
    // to one side, some 150 off the middle.
    if (Racing() && m_dolls.Nearest() >= kWeaveFrom) return 0.0f;
    // Against the chasing dolls more, and more up and down, where the box
    // is a quarter as deep: their blasts come from any side.
    const float side = spell == 4 ? kSideDolls : kSideX;
    const float sideY = spell == 4 ? kSideDollsY : kSideY;
    float cost = 0.0f;
    for (const D3DXVECTOR2& at : {path[steps / 2], path[steps]})
        cost += 0.5f * (side * Beyond(at.x, box.x, kFreeX) + sideY * Beyond(at.y, box.y, kFreeY));
    return cost + m_dolls.StillCost(path[0], path[steps / 2], box);
}

float DollFight::ComingCost(const D3DXVECTOR2* path, int steps, float step, float machineZ, float untouchable,
                            float certain) const {
    if (Spell() != 4) return 0.0f;
    return (1.0f + BlastWeight()) * m_dolls.ComingCost(path, steps, step, machineZ, untouchable, certain);
}

bool DollFight::GuardDownBy(float clock, float flight) const {
    return Racing() && clock > 0.0f && Enemy_Orsel::kPhaseLimit - clock + flight >= kBossGuard;
}

bool DollFight::WantZenk(bool danger, bool imminent, float life, float clock) const {
    if (!Active()) return false;
    // A phase that would run out its clock: the missiles of Zenk mode end it.
    if (clock > 0.0f && clock < 10.0f) return true;
    // Not while she cannot be hurt, at the start of a phase (its clock
    // shows first when her attacks begin).
    if (clock <= 0.0f || clock >= 118.0f) return false;
    // Against her dolls once a homing doll closes in, not before (the first
    // come some five seconds into the phase): the missiles then have dolls
    // to lock on, whose hits keep Zenk mode going.
    if (Spell() == 4) return imminent || m_dolls.Nearest() < kZenkDoll;
    if (Hard()) return danger || imminent || m_dolls.Close();
    // Her third spell attack has much life and little to fear: Zenk mode as
    // soon as the gauge is full (KeepZenk leaves it before the end).
    if (Spell() == 3) return true;
    return imminent && life < 0.35f;
}

bool DollFight::KeepZenk(float clock) const {
    // A new phase: she cannot be hurt, and the old one's dolls are gone.
    if (clock <= 0.0f || clock > 118.5f) return false;
    // Her third spell attack: left with 30 % of her life to go, so that the
    // gauge fills again while the gun and the missiles spend half of that;
    // Zenk mode ends the rest, and the gauge left goes to the fourth.
    return Spell() != 3 || m_watch.Life() > 0.3f * m_watch.TopLife() || m_watch.Life() < 0.15f * m_watch.TopLife();
}

bool DollFight::Weave(const D3DXVECTOR3& machine, bool zenk, int& right, int& up) {
    // Not in the race: the keys that weave turn the reticle off her as well,
    // and the gun's hits on her are what fill the Zenk gauge again. The
    // ways' costs still play out where each doll will burst.
    if (Spell() != 4 || zenk || Racing() || m_dolls.Nearest() >= kWeaveFrom) return false;
    // Turned back at the turning points only: between them the machine keeps
    // its way, and gathers speed across.
    if (machine.x > kWeaveX) m_weave[0] = -1;
    if (machine.x < -kWeaveX) m_weave[0] = 1;
    if (machine.y > kWeaveY) m_weave[1] = -1;
    if (machine.y < -kWeaveY) m_weave[1] = 1;
    right = m_weave[0];
    up = m_weave[1];
    return true;
}

int DollFight::Inward(int key, float at, float half) const {
    if (!Hard()) return key;
    const float out = at / half;
    if (out * static_cast<float>(key) <= 0.0f || std::fabs(out) < 0.5f) return key;
    return std::fabs(out) < 0.8f ? 0 : -key;
}

float DollFight::Pace() const {
    // A beam hurts a quarter more at full speed than at the slowest: slow,
    // three of them end the machine, fast, two. The gun's and the missiles'
    // hits refill the gauge faster the faster the machine, and so does speed
    // itself: against the dolls Zenk mode then takes a third of the fight or
    // more.
    return Spell() == 2 ? 0.0f : 0.8f;
}

float DollFight::KeptStock() const {
    constexpr float kRaceStock = 90.0f;
    return m_missiles && m_watch.Active() && m_watch.Count() == 3 ? kRaceStock : 0.0f;
}

int DollFight::MissileGap(float clock, float stock) const {
    // The stock (99 at most, one back every 0.7 s) is kept for the two
    // spell attacks, where each missile takes 100 of her life: as fast as
    // they come there, and wherever a phase would run out its clock; else
    // above 70 a little faster than they come back, below a little slower.
    if (Hard() || (clock > 0.0f && clock < 40.0f)) return 0;
    // Her third spell attack has much life and little to fear.
    return stock > (Spell() == 3 ? 40.0f : 70.0f) ? 15 : 45;
}

}  // namespace pilot
