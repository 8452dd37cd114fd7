// The keys that start a stage from the stage select panel on easy.
#pragma once
#include <vector>

#include "platform/dinput/dinput.h"

namespace game_test {

// Row 1 left (easy), down, right to the level, down twice, Return.
inline std::vector<int> StageSelectKeys(int level) {
    std::vector<int> keys{DIK_A, DIK_S};
    keys.insert(keys.end(), level - 1, DIK_D);
    keys.insert(keys.end(), {DIK_S, DIK_S, DIK_RETURN});
    return keys;
}

}  // namespace game_test
