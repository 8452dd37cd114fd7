/*
 * Once a frame, refreshes the stage-4 boss watch, the shot-set flag and the phase clock.
 */
#include "tests/pilot/play/FlareRace.h"

namespace pilot {

void FlareRace::Look(EnemyEx* boss, int stage, const std::wstring& spellTitle, int shotSet, float clock) {
    m_watch.Look(boss, stage == 4, spellTitle);
    m_blasts = shotSet == 2 || shotSet == 3;
    // Up() reads the watch updated above, so this call must come after it.
    m_phase.Look(Up(), clock);
}

}  // namespace pilot
