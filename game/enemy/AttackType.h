// The attack types an enemy is given (EnemyEx::SetAttackType, the maps'
// cmd.setAttackType). The maps name them: each is a global of the same name in
// a map's Lua state (kAttackTypeNames). A number not listed runs no pattern.
#pragma once

// The one list of the attack types, so that the enum and the maps' names
// cannot drift apart.
//  - Fairies only (fighter2 and doll): the fairy's own fire step instead of a
//    pattern. On any other enemy these run nothing. A fairy launched by a map
//    with type 0 gets FairyAimedBursts.
//  - From AttackLaser on, patterns of the attack set, for any enemy. "Lead":
//    aims ahead of the target by its velocity. AttackLaser has a fixed aim;
//    AttackLaser2 and AttackLaserAimed2 are as 10 and 11; Even and Odd fans
//    have an even or odd number of ways; AttackNWayThrowPair throws two fans
//    10 degrees apart.
#define ORV_ATTACK_TYPES(X)    \
    X(AttackNone, 0)           \
    X(FairyAimedBursts, 2)     \
    X(FairyCrossVolleys, 3)    \
    X(AttackLaser, 10)         \
    X(AttackLaserAimed, 11)    \
    X(AttackLaser2, 12)        \
    X(AttackLaserAimed2, 13)   \
    X(AttackNWay, 20)          \
    X(AttackNWayEven, 21)      \
    X(AttackNWayOdd, 22)       \
    X(AttackNWayLead, 23)      \
    X(AttackNWayEvenLead, 24)  \
    X(AttackNWayOddLead, 25)   \
    X(AttackNWayThrowPair, 26) \
    X(AttackNWayThrowLead, 27) \
    X(AttackCircle, 30)        \
    X(AttackLine, 40)          \
    X(AttackLineLead, 41)      \
    X(AttackSingle, 50)        \
    X(AttackSingleLead, 51)    \
    X(AttackOneShot, 61)       \
    X(AttackShotGun, 71)       \
    X(AttackShotGunLead, 72)

enum AttackType : int {
#define ORV_ATTACK_TYPE_ENUMERATOR(name, number) name = number,
    ORV_ATTACK_TYPES(ORV_ATTACK_TYPE_ENUMERATOR)
#undef ORV_ATTACK_TYPE_ENUMERATOR
};

// Every attack type by its name, as the enemy maps see them.
struct AttackTypeName {
    const char* name;
    AttackType type;
};
inline constexpr AttackTypeName kAttackTypeNames[] = {
#define ORV_ATTACK_TYPE_NAME(name, number) {#name, name},
    ORV_ATTACK_TYPES(ORV_ATTACK_TYPE_NAME)
#undef ORV_ATTACK_TYPE_NAME
};
