/*
 * Copies a whole launch record, base part and fields alike, by assignment.
 */
#include "game/player/weapons/ShotSpawnParam.h"

void ShotSpawnParam::Copy(const ShotSpawnParam& other) { *this = other; }
