// Enemies a boss lets loose at the machine: orbs that chase it and burst
// when they come close. The pilot shoots the nearest before it arrives.
#pragma once

class EnemyEx;
class Object3D;
class Player;

namespace pilot {

// The nearest enemy other than the boss within `reach` of the machine and
// ahead of it (where the gun reaches), or null.
Object3D* NearestChaser(Player* player, const EnemyEx* boss, float reach);

}  // namespace pilot
