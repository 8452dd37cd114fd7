#include "tests/pilot/play/OrbRace.h"

#include <algorithm>

namespace pilot {

void OrbRace::Look(EnemyEx* boss, int stage, const std::wstring& spellTitle, int shotSet, float clock) {
    m_watch.Look(boss, stage >= 6, spellTitle);
    m_missiles = shotSet == 1;
    // The clock shows the phase's time left: its first value is the start.
    if (!Racing()) m_startClock = 0.0f;
    if (Racing() && m_startClock <= 0.0f) m_startClock = clock;
    m_elapsed = Racing() ? std::max(m_startClock - clock, 0.0f) : 0.0f;
}

}  // namespace pilot
