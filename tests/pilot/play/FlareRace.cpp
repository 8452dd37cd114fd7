#include "tests/pilot/play/FlareRace.h"

#include <algorithm>

namespace pilot {

void FlareRace::Look(EnemyEx* boss, int stage, const std::wstring& spellTitle, int shotSet, float clock) {
    m_watch.Look(boss, stage == 4, spellTitle);
    m_blasts = shotSet == 2 || shotSet == 3;
    // The clock shows the phase's time left: its first value is the start
    // (it shows none in the phase's first frame).
    if (!Up()) m_startClock = 0.0f;
    if (Up() && m_startClock <= 0.0f) m_startClock = clock;
    m_elapsed = Up() ? std::max(m_startClock - clock, 0.0f) : 0.0f;
}

}  // namespace pilot
