/*
 * Look passes each frame's boss and banner to the spell watch and phase clock, noting set 1.
 */
#include "tests/pilot/play/OrbRace.h"

namespace pilot {

void OrbRace::Look(EnemyEx* boss, int stage, const std::wstring& spellTitle, int shotSet, float clock) {
    m_watch.Look(boss, stage >= 6, spellTitle);
    m_missiles = shotSet == 1;
    m_phase.Look(Racing(), clock);
}

}  // namespace pilot
