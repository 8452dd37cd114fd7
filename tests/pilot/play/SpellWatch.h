// A boss's fight as its spell attacks come, read from the banner: how many
// have come, whether one is up, and her life against the most it had since
// the banner last came or went.
#pragma once
#include <algorithm>
#include <string>

class EnemyEx;

namespace pilot {

class SpellWatch {
public:
    // Once a frame: the boss up (null for none), whether it is the one this
    // watch is for, and the title on the banner (empty for none).
    void Look(EnemyEx* boss, bool watched, const std::wstring& spellTitle);
    bool Active() const { return m_active; }
    // Spell attacks seen in this fight (a continue plays it again from the start).
    int Count() const { return m_spell; }
    bool Up() const { return m_spellUp; }
    float Life() const { return m_life; }
    float TopLife() const { return m_topLife; }

private:
    bool m_active = false;
    const void* m_boss = nullptr;
    int m_spell = 0;
    bool m_spellUp = false;
    std::wstring m_title;
    float m_life = 0.0f, m_topLife = 0.0f;
};

// Seconds into a boss phase, from the clock the screen shows (its time left):
// the first value seen while the phase runs is its start (the clock shows
// none in the phase's first frame).
class PhaseClock {
public:
    void Look(bool running, float clock) {
        if (!running) m_start = 0.0f;
        if (running && m_start <= 0.0f) m_start = clock;
        m_elapsed = running ? std::max(m_start - clock, 0.0f) : 0.0f;
    }
    float Elapsed() const { return m_elapsed; }

private:
    float m_start = 0.0f;
    float m_elapsed = 0.0f;
};

// The seconds at the start of a boss phase in which she takes no hits.
constexpr float kBossGuard = 1.5f;

}  // namespace pilot
