#include "tests/pilot/play/FlareRace.h"

namespace pilot {

void FlareRace::Look(EnemyEx* boss, int stage, const std::wstring& spellTitle) {
    m_watch.Look(boss, stage == 4, spellTitle);
}

}  // namespace pilot
