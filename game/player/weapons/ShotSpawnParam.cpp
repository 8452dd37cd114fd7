#include "game/player/weapons/ShotSpawnParam.h"

void ShotSpawnParam::Copy(const ShotSpawnParam& other) { *this = other; }

void MakeShotSpawnParam(const Quorvex::AreaPos& position, const D3DXQUATERNION& orientation, ShotSpawnParam& out,
                        Quorvex::Object* owner, const D3DXVECTOR3& velocity, float level,
                        Quorvex::IObjectManager* manager, float speed, int kind) {
    out = ShotSpawnParam({.owner = owner,
                          .orientation = orientation,
                          .velocity = velocity,
                          .level = level,
                          .position = position,
                          .speed = speed,
                          .kind = kind,
                          .manager = manager});
}
