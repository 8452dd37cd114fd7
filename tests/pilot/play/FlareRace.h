// The stage-4 boss's third spell attack, as a player learns it by losing to
// it: her flare charges for several seconds and then fires one slow blast
// that burns for 4 s and takes the machine wherever it is in the box (the
// view's centre carries the machine along, so no braking gets it behind
// the blast), and she cannot be hurt from the launch until it has burnt out.
// The only way through is her 7000 life spent before the flare fires, a race
// of about 7 s on normal, 6 on hard and 4.5 on very hard from the moment her
// life first gives way. So after her second spell attack the pilot keeps
// the Zenk gauge for it, and in it aims at her whatever comes but a sure hit
// and sends a missile at every lock. With the
// first set (gun and missiles) that is all it has, and not enough from
// normal on: the gun hits 30 times a second for 20 (600 a second), and
// her lock gauge, which a phase change does not refill, lets at most three
// missiles of 100 fly at once, each the better part of a second on its way.
// With the other sets it takes Zenk mode as soon as her life goes down: its
// blasts take 3000 a second from every enemy.
#pragma once
#include <string>

#include "tests/pilot/play/SpellWatch.h"

class EnemyEx;
class Player;

namespace pilot {

class FlareRace {
public:
    // Once a frame: the boss up (null for none) on stage `stage`, and the
    // title of the spell attack on the banner (empty for none).
    void Look(EnemyEx* boss, int stage, const std::wstring& spellTitle);
    // The race is on: her third spell attack is up.
    bool Racing() const { return m_watch.Up() && m_watch.Count() == 3; }
    // Between her second spell attack and the race: the Zenk gauge is kept.
    bool Saving() const { return m_watch.Active() && !m_watch.Up() && m_watch.Count() == 2; }
    // In the race, her life has given way (the first moments of a phase she
    // cannot be hurt): the time for Zenk mode.
    bool Hurting() const { return Racing() && m_watch.Life() < m_watch.TopLife(); }
    // Zenk mode in the race, with shot set `kind` (1 gun and missiles, 2
    // and 3 the sets whose Zenk mode rains blasts on every enemy): the first
    // set's gun falls silent there, and the missiles that take its place go
    // out only as fast as her few locks come back, so it keeps Zenk mode for
    // a sure hit at low life; the others take it as soon as she can be hurt.
    bool WantZenk(int kind, bool imminent, float life) const {
        return kind == 1 ? imminent && life < 0.35f : Hurting();
    }

private:
    SpellWatch m_watch;
};

}  // namespace pilot
