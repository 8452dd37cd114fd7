// The attack types an enemy is given (EnemyEx::SetAttackType, the maps'
// cmd.setAttackType). The maps name them: each is a global of the same name in
// a map's Lua state (kAttackTypeNames). A number not listed runs no pattern.
#pragma once

enum AttackType : int {
    AttackNone = 0,

    // Fairies only (fighter2 and doll): the fairy's own fire step instead of
    // a pattern. On any other enemy these run nothing. A fairy launched by a
    // map with type 0 gets FairyAimedBursts.
    FairyAimedBursts = 2,
    FairyCrossVolleys = 3,

    // Patterns of the attack set, for any enemy. "Lead": aims ahead of the
    // target by its velocity.
    AttackLaser = 10,  // fixed aim
    AttackLaserAimed = 11,
    AttackLaser2 = 12,       // as 10
    AttackLaserAimed2 = 13,  // as 11
    AttackNWay = 20,
    AttackNWayEven = 21,  // an even number of ways
    AttackNWayOdd = 22,   // an odd number of ways
    AttackNWayLead = 23,
    AttackNWayEvenLead = 24,
    AttackNWayOddLead = 25,
    AttackNWayThrowPair = 26,  // two thrown fans 10 degrees apart
    AttackNWayThrowLead = 27,
    AttackCircle = 30,
    AttackLine = 40,
    AttackLineLead = 41,
    AttackSingle = 50,
    AttackSingleLead = 51,
    AttackOneShot = 61,
    AttackShotGun = 71,
    AttackShotGunLead = 72,
};

// Every attack type by its name, as the enemy maps see them.
struct AttackTypeName {
    const char* name;
    AttackType type;
};
inline constexpr AttackTypeName kAttackTypeNames[] = {
    {"AttackNone", AttackNone},
    {"FairyAimedBursts", FairyAimedBursts},
    {"FairyCrossVolleys", FairyCrossVolleys},
    {"AttackLaser", AttackLaser},
    {"AttackLaserAimed", AttackLaserAimed},
    {"AttackLaser2", AttackLaser2},
    {"AttackLaserAimed2", AttackLaserAimed2},
    {"AttackNWay", AttackNWay},
    {"AttackNWayEven", AttackNWayEven},
    {"AttackNWayOdd", AttackNWayOdd},
    {"AttackNWayLead", AttackNWayLead},
    {"AttackNWayEvenLead", AttackNWayEvenLead},
    {"AttackNWayOddLead", AttackNWayOddLead},
    {"AttackNWayThrowPair", AttackNWayThrowPair},
    {"AttackNWayThrowLead", AttackNWayThrowLead},
    {"AttackCircle", AttackCircle},
    {"AttackLine", AttackLine},
    {"AttackLineLead", AttackLineLead},
    {"AttackSingle", AttackSingle},
    {"AttackSingleLead", AttackSingleLead},
    {"AttackOneShot", AttackOneShot},
    {"AttackShotGun", AttackShotGun},
    {"AttackShotGunLead", AttackShotGunLead},
};
