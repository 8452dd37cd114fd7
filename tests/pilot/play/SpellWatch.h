// A boss's fight as its spell attacks come, read from the banner: how many
// have come, whether one is up, and her life against the most it had since
// the banner last came or went.
#pragma once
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

}  // namespace pilot
