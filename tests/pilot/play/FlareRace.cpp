#include "tests/pilot/play/FlareRace.h"

#include "game/enemy/EnemyEx.h"

namespace pilot {

void FlareRace::Look(EnemyEx* boss, int stage, const std::wstring& spellTitle) {
    m_active = stage == 4 && boss != nullptr;
    if (!m_active || boss != m_boss) {
        // A new fight (a continue plays the stage again from the start).
        m_spell = 0;
        m_title.clear();
    }
    m_boss = m_active ? boss : nullptr;
    const bool wasUp = m_spellUp;
    m_spellUp = m_active && !spellTitle.empty();
    if (m_spellUp && spellTitle != m_title) {
        ++m_spell;
        m_title = spellTitle;
    }
    const float life = m_active ? boss->GetLifeValue() : 0.0f;
    if (m_spellUp != wasUp) m_topLife = life;
    if (life > m_topLife) m_topLife = life;
    m_life = life;
}

}  // namespace pilot
