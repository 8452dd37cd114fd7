// The attack types an enemy is given (EnemyEx::SetAttackType, the maps'
// cmd.setAttackType): the maps write these numbers, so they never change.
// A number not listed runs no pattern.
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
