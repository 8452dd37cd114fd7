// A bare pool of pre-built enemies: a free set and an in-use set, both in
// creation order.
#pragma once
#include "engine/core/Object.h"

class Enemy;

class EnemyListSet {
public:
    EnemyListSet() = default;
    EnemyListSet(const EnemyListSet&) = delete;
    EnemyListSet& operator=(const EnemyListSet&) = delete;
    // Releases the reference the set holds on each of its enemies.
    virtual ~EnemyListSet();

    // The earliest created free enemy moved into the in-use set, or
    // null when none is free. Adds no reference and does not initialise it.
    Enemy* Acquire();
    // Moves a vanished enemy back to the free set.
    void Return(Enemy* enemy);
    // A pre-built enemy joins the free set; the set takes over one reference.
    void AddFree(Enemy* enemy);

    Quorvex::ObjectSet<Enemy> freeSet;
    Quorvex::ObjectSet<Enemy> inUseSet;
};
