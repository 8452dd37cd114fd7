// The stage-4 boss's third spell attack, as a player learns it by losing to
// it: her flare charges for several seconds and then fires one slow blast
// that burns for 4 s and takes the machine wherever it is in the box (the
// view's centre carries the machine along, so no braking gets it behind
// the blast), and she cannot be hurt from the launch until it has burnt out.
// She takes no hits for the first 1.5 s either, so the only way through is
// her 7000 life spent between then and the launch, 1 + 5 x (2 - level) s in:
// 7.25 s on normal, 6 on hard and 4.5 on very hard.
//
// With the sets whose Zenk mode rains blasts on every enemy (3000 a second)
// the pilot keeps the Zenk gauge for it after her second spell attack, aims
// at her whatever comes but a sure hit, and takes Zenk mode as soon as her
// life goes down.
//
// The first set (gun and missiles) keeps its missile stock from her second
// spell attack on, and in the race sends a missile at every press the
// special weapon's 0.1 s cooldown allows, with a lock or without: one with
// no lock waiting flies straight along the machine's heading, and she hovers
// nearly still ahead, so it hits her as surely as a locked one and is not
// held to her lock gauge (at most three locks of 100 at once). The first ones
// go out early enough to arrive as her guard drops. With the gun (about 600
// a second) that is up to about 1460 a second while the stock lasts. Once the
// stock is spent, a full Zenk gauge still pays: its missiles cost no stock
// and fly three times as fast, so her three locks come back three times as
// often. Before the race the first set takes Zenk mode as in other fights:
// its missiles there cost no stock either.
#pragma once
#include <string>

#include "tests/pilot/play/SpellWatch.h"

class EnemyEx;
class Player;

namespace pilot {

class FlareRace {
public:
    // Once a frame: the boss up (null for none) on stage `stage`, the title
    // of the spell attack on the banner (empty for none), the machine's shot
    // set (1 to 3) and the boss phase's clock as the screen shows it.
    void Look(EnemyEx* boss, int stage, const std::wstring& spellTitle, int shotSet, float clock);
    // Her third spell attack is up.
    bool Up() const { return m_watch.Up() && m_watch.Count() == 3; }
    // The race is on: up, with a set whose Zenk mode rains blasts.
    bool Racing() const { return m_blasts && Up(); }
    // The race is on for the first set: every missile the cooldown allows.
    bool Missiles() const { return !m_blasts && Up(); }
    // The first set against her (whose opening phase's clock is nearly as
    // tight: 6000 life in 30 s).
    bool Fighting() const { return !m_blasts && m_watch.Active(); }
    // A missile sent now at her, `flight` seconds away, finds her guard down.
    bool GuardDownBy(float flight) const { return Missiles() && m_phase.Elapsed() + flight >= kBossGuard; }
    // Between her second spell attack and the race: the Zenk gauge is kept.
    bool Saving() const { return m_blasts && m_watch.Active() && !m_watch.Up() && m_watch.Count() == 2; }
    // From her second spell attack to the race: the first set keeps its
    // missile stock.
    bool KeepsStock() const { return !m_blasts && m_watch.Active() && m_watch.Count() == 2; }
    // In the race, her life has given way (the first moments of a phase she
    // cannot be hurt): the time for Zenk mode.
    bool Hurting() const { return Racing() && m_watch.Life() < m_watch.TopLife(); }

private:
    SpellWatch m_watch;
    bool m_blasts = false;  // a set whose Zenk mode rains blasts
    PhaseClock m_phase;     // into her third spell attack
};

}  // namespace pilot
