// The stage-4 boss's third spell attack, as a player learns it by losing to
// it: her flare charges for several seconds and then fires one slow blast
// that burns for 4 s and takes the machine wherever it is in the box (the
// view's centre carries the machine along, so no braking gets it behind
// the blast), and she cannot be hurt from the launch until it has burnt out.
// The only way through is her 7000 life spent before the flare fires, a race
// of about 7 s on normal, 6 on hard and 4.5 on very hard from the moment her
// life first gives way. With the sets whose Zenk mode rains blasts on every
// enemy (3000 a second) the pilot keeps the Zenk gauge for it after her
// second spell attack, aims at her whatever comes but a sure hit, and takes
// Zenk mode as soon as her life goes down. The first set (gun and missiles)
// cannot win it from normal on: its gun hits 30 times a second for 20, and
// her lock gauge, which a phase change does not refill, lets at most three
// missiles of 100 fly at once, each the better part of a second on its way;
// on easy its usual fight wins it by a second or two, so long as it keeps out
// of Zenk mode there: that silences the gun, the most of its damage, while
// the missiles stay held to her lock gauge (about 320 a second in slowed
// time against 700 to 900).
#pragma once
#include <string>

#include "tests/pilot/play/SpellWatch.h"

class EnemyEx;
class Player;

namespace pilot {

class FlareRace {
public:
    // Once a frame: the boss up (null for none) on stage `stage`, the title
    // of the spell attack on the banner (empty for none) and the machine's
    // shot set (1 to 3).
    void Look(EnemyEx* boss, int stage, const std::wstring& spellTitle, int shotSet);
    // Her third spell attack is up.
    bool Up() const { return m_watch.Up() && m_watch.Count() == 3; }
    // The race is on: up, with a set whose Zenk mode rains blasts.
    bool Racing() const { return m_blasts && Up(); }
    // Between her second spell attack and the race: the Zenk gauge is kept.
    bool Saving() const { return m_blasts && m_watch.Active() && !m_watch.Up() && m_watch.Count() == 2; }
    // Zenk mode is kept back (but for a sure hit at low life): while saving
    // it, and in the race of a set whose Zenk mode silences the gun.
    bool HoldsZenk() const { return m_blasts ? Saving() : Up(); }
    // In the race, her life has given way (the first moments of a phase she
    // cannot be hurt): the time for Zenk mode.
    bool Hurting() const { return Racing() && m_watch.Life() < m_watch.TopLife(); }

private:
    SpellWatch m_watch;
    bool m_blasts = false;  // a set whose Zenk mode rains blasts
};

}  // namespace pilot
