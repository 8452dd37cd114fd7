// Where the pilot puts the reticle so that the gun's bullets reach a
// target, what the lock-on shows, and (trace only) where the damage done to
// a boss's phase came from.
#pragma once
#include <string>

#include "engine/core/AreaPos.h"
#include "platform/d3dx9/d3dx9.h"

class Object3D;
class Player;

namespace Quorvex {
class ObjectManager;
}

namespace pilot {

// The gun fires from the machine along the ray from the camera's eye
// through the reticle: the reticle belongs on the screen point of
// eye + (target - machine), which the eye's offset from the machine and the
// machine's place in the box move off the target itself. The target's own
// movement across the view over the bullets' flight is led.
class GunSight {
public:
    // The world point to put the reticle on; the target's place when there
    // is no camera to aim from.
    D3DXVECTOR3 Point(Quorvex::ObjectManager* objects, const Player* player, const Object3D* target,
                      const Quorvex::AreaPos& centre);

private:
    const Object3D* m_target = nullptr;
    D3DXVECTOR3 m_last{0.0f, 0.0f, 0.0f};  // from the view's centre, the frame before
};

// Lock markers on enemies that no weapon has been sent to yet.
int LockedMarkers(const Player* player);

// Where a boss phase's time and damage went (trace only).
struct PhaseTally {
    int frames = 0;
    int dodging = 0;   // frames spent out of the aim's way
    int locked = 0;    // frames with a lock waiting for a missile
    int zenk = 0;      // frames in Zenk mode
    int missiles = 0;  // sent (the stock went down, or in Zenk mode)
    int overheated = 0;
    float gunDamage = 0.0f;      // a frame's loss below a missile's power
    float missileDamage = 0.0f;  // whole missiles' worth of a frame's loss
    float speedRate = 0.0f;      // summed over the frames

    // The boss lost `damage` this frame.
    void Damage(float damage);
    std::string Describe() const;
};

}  // namespace pilot
