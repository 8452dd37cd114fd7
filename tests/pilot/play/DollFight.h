// The stage-5 boss, a doll user, as a player reads her fight. Her second
// spell attack lays beams that hurt about 40 each, her fourth sends dolls
// that chase the machine and, within 200 units, burst into a blast 50 in
// radius aimed at where it stood: two of those end the machine. Both catch a
// machine pressed against the side of the box round the view's centre (it
// can only get away one way), so the pilot keeps to the middle of the box.
// It flies at a middling speed, whose gun hits refill the Zenk gauge several
// times as fast as the slowest, keeps the gauge for those two spell attacks
// and takes Zenk mode there as soon as it is full: hits then hurt a
// twentieth, and the homing missiles it fires then spend the spell's life
// several times as fast as the gun.
#pragma once
#include <string>

#include "platform/d3dx9/d3dx9.h"
#include "tests/pilot/play/Chasers.h"

class EnemyEx;
class Player;

namespace pilot {

class DollFight {
public:
    // Once a frame: the boss up (null for none) on stage `stage`, and the
    // title of the spell attack on the banner (empty for none).
    void Look(Player* player, EnemyEx* boss, int stage, const std::wstring& spellTitle);
    // The stage-5 boss is up.
    bool Active() const { return m_active; }
    // Her spell attack under way: 1 to 4, 0 between them.
    int Spell() const { return m_spellUp ? m_spell : 0; }
    // A way across the box (path[i] after i steps, half sizes `box`): a cost
    // for ending up near its sides, and for staying put while a doll closes.
    float RoomCost(const D3DXVECTOR2* path, int steps, const D3DXVECTOR2& box) const;
    // Zenk mode is wanted now (with a full gauge): `danger` from bullets or
    // beams in sight, `imminent` when no way gets out of a sure hit, `life`
    // as a fraction, `clock` the phase's seconds left.
    bool WantZenk(bool danger, bool imminent, float life, float clock) const;
    // How much more than a bullet the blast of a doll weighs against the
    // ways the keys can go: it takes four times a bullet's life.
    float BlastWeight() const { return Spell() == 4 ? 3.0f : 0.0f; }
    // The speed rate to keep.
    float Pace() const;
    // Frames from one press of the special weapon to the next, with `clock`
    // the phase's seconds left and `stock` missiles in hand.
    int MissileGap(float clock, float stock) const;

private:
    // The beams or the chasing dolls are up.
    bool Hard() const { return Spell() == 2 || Spell() == 4; }

    bool m_active = false;
    const void* m_boss = nullptr;
    int m_spell = 0;        // spell attacks seen in this fight
    bool m_spellUp = false;
    std::wstring m_title;
    float m_life = 0.0f, m_topLife = 0.0f;  // hers, and the most in this phase
    ChaserWatch m_dolls;
};

}  // namespace pilot
