// The stage-4 boss's third spell attack, as a player learns it by losing to
// it: her flare charges for several seconds and then fires one slow blast
// that burns for 4 s and takes the machine wherever it is in the box (the
// view's centre carries the machine along, so no braking gets it behind
// the blast), and she cannot be hurt from the launch until it has burnt out.
// The only way through is her 7000 life spent before the flare fires, a race
// of about 7 s on normal, 6 on hard and 4.5 on very hard from the moment her
// life first gives way. So from her second spell attack on the pilot keeps
// the Zenk gauge and most of the missile stock for it, and in it aims at her
// whatever comes but a sure hit, sends a missile at every lock and takes
// Zenk mode as soon as her life goes down.
#pragma once
#include <string>

class EnemyEx;
class Player;

namespace pilot {

class FlareRace {
public:
    // Once a frame: the boss up (null for none) on stage `stage`, and the
    // title of the spell attack on the banner (empty for none).
    void Look(EnemyEx* boss, int stage, const std::wstring& spellTitle);
    // The race is on: her third spell attack is up.
    bool Racing() const { return m_active && m_spellUp && m_spell == 3; }
    // Between the start of her second spell attack and the race.
    bool Saving() const { return m_active && !Racing() && m_spell >= 2; }
    // In the race, her life has given way (the first moments of a phase she
    // cannot be hurt): the time for Zenk mode.
    bool Hurting() const { return Racing() && m_life < m_topLife; }
    // Missiles kept back while saving.
    static constexpr float kKeptStock = 70.0f;

private:
    bool m_active = false;
    const void* m_boss = nullptr;
    int m_spell = 0;  // spell attacks seen in this fight
    bool m_spellUp = false;
    std::wstring m_title;
    float m_life = 0.0f, m_topLife = 0.0f;  // hers, and the most in this spell attack
};

}  // namespace pilot
