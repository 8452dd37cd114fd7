/*
 * Binds each launch name a Lua map may pass to "launch" to a routine that spawns one enemy from
 * the owner's pools and shapes it from the script's current launch record. The constructor fills
 * the launch map before Start runs the map's Initialize, so launches made from Initialize already
 * find their handlers. Each routine returns -1 without an owner, without a waypoint or when the
 * pool gives nothing, else 0 after counting the enemy as appeared.
 */
#include "game/enemy/EnemyScript_Derive.h"

#include <boost/bind/bind.hpp>

#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/enemy/types/Enemy_Big.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/enemy/types/Enemy_Ketama.h"
#include "game/enemy/types/Enemy_Tama.h"
#include "game/enemy/types/Enemy_Vader.h"

EnemyScript_Derive::EnemyScript_Derive(const char* fileName_, EnemyGenerator_Derive* owner_)
    : EnemyScript(fileName_, owner_, DeferStart{}) {
    using boost::bind;
    launchMap["fighter1"] = bind(&EnemyScript_Derive::LaunchFighter1, this);
    launchMap["fighter2"] = bind(&EnemyScript_Derive::LaunchFighter2, this);
    launchMap["doll"] = bind(&EnemyScript_Derive::LaunchDoll, this);
    launchMap["big"] = bind(&EnemyScript_Derive::LaunchBig, this);
    launchMap["big_next"] = bind(&EnemyScript_Derive::LaunchBigNext, this);
    launchMap["tama"] = bind(&EnemyScript_Derive::LaunchTama, this);
    launchMap["vader"] = bind(&EnemyScript_Derive::LaunchVader, this);
    launchMap["ketama"] = bind(&EnemyScript_Derive::LaunchKetama, this);
    // Only now, with all eight names bound, may the map's Initialize call launch and find a
    // handler.
    Start();
}

void EnemyScript_Derive::ApplyLife(EnemyEx* enemy, float factor) const {
    // Life becomes the factor times the value GetGauge2 points at: a factor of 0.5 on a gauge of
    // 200 gives 100.
    enemy->SetLife(factor * *enemy->GetGauge2());
}

void EnemyScript_Derive::ApplyPath(EnemyEx* enemy) const {
    enemy->GetMoveParam()->SetPath(record.waypoints.data(), static_cast<int>(record.waypoints.size()),
                                   record.moveSpeed);
}

// Spawns nothing and reports success, so a map's fighter1 launch never signals an exhausted pool.
int EnemyScript_Derive::LaunchFighter1() { return 0; }

// Every launch type spawns at the generator's position plus the first
// waypoint: a record without one has no spawn point and launches nothing.

int EnemyScript_Derive::LaunchFairy(int look) {
    if (!owner || record.waypoints.empty()) return -1;
    // Attack type 0, the record's default, falls back to FairyAimedBursts; any other value passes
    // through unchanged.
    const int type = record.attackType == 0 ? FairyAimedBursts : record.attackType;
    Enemy_Fighter2* fairy = owner->LaunchFighter2OnPath(
        record.waypoints.data(), static_cast<int>(record.waypoints.size()), record.moveSpeed, type);
    if (!fairy) return -1;
    ApplyLife(fairy, record.lifeFactor);
    // Look 0 leaves the fairy's own look; "doll" passes 1.
    if (look) fairy->SetLook(look);
    AddEnemiesAppeared(1);
    return 0;
}

int EnemyScript_Derive::LaunchFighter2() { return LaunchFairy(0); }
int EnemyScript_Derive::LaunchDoll() { return LaunchFairy(1); }

int EnemyScript_Derive::LaunchLarge(bool chained) {
    if (!owner || record.waypoints.empty()) return -1;
    // The large enemy is launched at the spawn point only; ApplyPath then hands it the record's
    // full waypoint list and speed.
    Enemy_Big* big = owner->LaunchBig(owner->GetAreaPos().Translated(record.waypoints.front()));
    if (!big) return -1;
    ApplyLife(big, record.lifeFactor);
    ApplyPath(big);
    big->SetAttackType(record.attackType);
    // This chain count of 1 is all that sets "big_next" apart from "big".
    if (chained) big->chainCount = 1;
    AddEnemiesAppeared(1);
    return 0;
}

int EnemyScript_Derive::LaunchBig() { return LaunchLarge(false); }
int EnemyScript_Derive::LaunchBigNext() { return LaunchLarge(true); }

int EnemyScript_Derive::LaunchTama() {
    if (!owner || record.waypoints.empty()) return -1;
    // Tama takes only the spawn point and the life factor: no path, speed or attack type from the
    // record.
    Enemy_Tama* tama = owner->LaunchTama(owner->GetAreaPos().Translated(record.waypoints.front()));
    if (!tama) return -1;
    ApplyLife(tama, record.lifeFactor);
    AddEnemiesAppeared(1);
    return 0;
}

int EnemyScript_Derive::LaunchVader() {
    if (!owner || record.waypoints.empty()) return -1;
    Enemy_Vader* vader = owner->LaunchVader(owner->GetAreaPos().Translated(record.waypoints.front()));
    if (!vader) return -1;
    ApplyLife(vader, record.lifeFactor);
    // Vader takes the record's attack type but, like tama, no path.
    vader->SetAttackType(record.attackType);
    AddEnemiesAppeared(1);
    return 0;
}

int EnemyScript_Derive::LaunchKetama() {
    if (!owner || record.waypoints.empty()) return -1;
    Enemy_Ketama* ketama = owner->LaunchKetama(owner->GetAreaPos().Translated(record.waypoints.front()));
    if (!ketama) return -1;
    // The orb keeps the life its class gives it, whatever the map's factor.
    ApplyLife(ketama, 1.0f);
    // Its attacks are cleared and its velocity zeroed before it counts as appeared.
    ketama->ClearAttacks();
    ketama->velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    AddEnemiesAppeared(1);
    return 0;
}
