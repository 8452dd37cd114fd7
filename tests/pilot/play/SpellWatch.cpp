#include "tests/pilot/play/SpellWatch.h"

#include "game/enemy/EnemyEx.h"

namespace pilot {

void SpellWatch::Look(EnemyEx* boss, bool watched, const std::wstring& spellTitle) {
    m_active = watched && boss != nullptr;
    if (!m_active || boss != m_boss) {
        m_spell = 0;
        // A title already up when she comes is none of hers: a fight the
        // stage cut short before (stage 3's, when its course ran out first)
        // leaves its last title on the banner.
        m_title = m_active && boss != m_boss ? spellTitle : std::wstring();
    }
    m_boss = m_active ? boss : nullptr;
    const bool wasUp = m_spellUp;
    m_spellUp = m_active && !spellTitle.empty();
    if (m_spellUp && spellTitle != m_title) {
        ++m_spell;
        m_title = spellTitle;
    }
    const float life = m_active ? boss->GetLifeValue() : 0.0f;
    if (m_spellUp != wasUp || life > m_topLife) m_topLife = life;
    m_life = life;
}

}  // namespace pilot
