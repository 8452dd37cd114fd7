// The last boss's fourth spell attack with the first set (gun and missiles),
// as a player learns it by losing to it: rings of orbs leave her from its
// third second on, ever faster (at hard about one every 0.6 s), each of 300
// life, chasing the machine and firing a blast that takes about half of it
// when it comes close. Shooting them down takes most of the gun's time, so
// her 9000 life lasts the best part of a minute and some hundred orbs come.
// Spent instead between her guard dropping (1.5 s in) and the orbs' coming,
// with the gun and a missile at every press the cooldown allows (locked or,
// with the heading through her, along it), her life goes in about seven
// seconds and only a handful of orbs come; Zenk mode (a twentieth of a hit's
// power) stands in for a dodge that would take the reticle off her.
//
// A machine lost to her tries another line on the next attempt: which way it
// leans when a blast comes.
#pragma once
#include <string>

#include "tests/pilot/play/SpellWatch.h"

class EnemyEx;

namespace pilot {

class OrbRace {
public:
    // Once a frame: the boss up (null for none) on stage `stage` (6, or 7 the
    // extra stage), the title of the spell attack on the banner (empty for
    // none), the machine's shot set (1 to 3) and the boss phase's clock.
    void Look(EnemyEx* boss, int stage, const std::wstring& spellTitle, int shotSet, float clock);
    // Her fourth spell attack is up, with the first set, and she is not yet
    // down.
    bool Racing() const { return m_missiles && m_watch.Up() && m_watch.Count() == 4; }
    // A missile sent now at her, `flight` seconds away, finds her guard down.
    bool GuardDownBy(float flight) const { return Racing() && m_phase.Elapsed() + flight >= kBossGuard; }
    // A machine lost in the race: the next attempt leans the other way.
    void Lost() { m_side = -m_side; }
    // Which way to lean (1 or -1) among ways as safe as each other.
    int Side() const { return m_side; }

private:
    SpellWatch m_watch;
    bool m_missiles = false;  // the first set
    PhaseClock m_phase;       // into her fourth spell attack
    int m_side = 1;
};

}  // namespace pilot
