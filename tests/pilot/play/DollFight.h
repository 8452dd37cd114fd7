// The stage-5 boss, a doll user, as a player reads her fight. Her second
// spell attack lays beams that hurt about 40 each; her fourth sends homing
// dolls, about one a second, that chase the machine at up to 600 units a
// second and, within 200 units, burst into a shotgun volley and a blast 50
// in radius that flies at 380 to 470 units a second to where the machine
// was: two of those (56 to 74 each) end the machine. A machine near the side
// of the box round the view's centre meets the blasts from the middle and
// can get away neither way, so the pilot keeps to the middle of the box;
// there, with a homing doll near, it weaves across at full thrust, so that
// it is always moving when one bursts, and plays out where each will burst.
// It brakes to the slowest against the beams (they hurt a quarter more at
// full speed) and flies at a middling speed elsewhere: the gun's hits and
// the speed refill the Zenk gauge, and the gauge's missile hits keep Zenk
// mode going longer. It takes Zenk mode in those two spell attacks as soon
// as the gauge is full and a threat is near: hits then hurt a twentieth, and
// the missiles go out at every lock, spending her life several times as fast
// as the gun. In her third it leaves Zenk mode for a while so that the
// fourth begins with most of a gauge.
//
// With the gun and missiles (Velrin's first set, Bramel) her fourth spell
// attack is a race: she hovers nearly still some 1060 units ahead, so that
// a missile sent along the heading hits her as a locked one does, and her
// guard is down 1.5 s in while the first homing doll bursts some 5.5 s in.
// So it sends a missile at every press the special weapon's cooldown lets
// through from the moment one would arrive as her guard drops, puts the
// reticle where the gun's bullets reach her, dodges only a sure hit and
// does not weave (the keys that move the machine turn the reticle too, and
// the gun's hits on her fill the Zenk gauge again), and takes Zenk mode as
// the first dolls close in. Zenk mode's missiles cost no stock but fire
// none from an empty one, so her third spell attack, long and slow to
// hurt, is fought with what the stock gives back above 90.
#pragma once
#include <string>

#include "platform/d3dx9/d3dx9.h"
#include "tests/pilot/play/Chasers.h"
#include "tests/pilot/play/SpellWatch.h"

class EnemyEx;
class Player;

namespace pilot {

class DollFight {
public:
    // Once a frame: the boss up (null for none) on stage `stage`, and the
    // title of the spell attack on the banner (empty for none).
    void Look(Player* player, EnemyEx* boss, int stage, const std::wstring& spellTitle, bool trace = false);
    // The stage-5 boss is up.
    bool Active() const { return m_watch.Active(); }
    // Her spell attack under way: 1 to 4, 0 between them.
    int Spell() const { return m_watch.Up() ? m_watch.Count() : 0; }
    // Her fourth spell attack against the gun and missiles.
    bool Racing() const { return m_missiles && Spell() == 4; }
    // In that race, a missile sent now, `flight` seconds from her, finds
    // her guard down (`clock` the phase's seconds left).
    bool GuardDownBy(float clock, float flight) const;
    // A way across the box (path[i] after i steps, half sizes `box`): a cost
    // for ending up near its sides, and for staying put while a doll closes
    // (in the race none before a homing doll is near).
    float RoomCost(const D3DXVECTOR2* path, int steps, const D3DXVECTOR2& box) const;
    // Zenk mode is wanted now (with a full gauge): `danger` from bullets or
    // beams in sight, `imminent` when no way gets out of a sure hit, `life`
    // as a fraction, `clock` the phase's seconds left.
    bool WantZenk(bool danger, bool imminent, float life, float clock) const;
    // Zenk mode, once taken, may go on (`clock` the phase's seconds left):
    // not into a new phase, where she cannot be hurt, nor in her third spell
    // attack between 30 % and 15 % of her life, so that the gauge fills
    // again there and the fourth begins with most of it.
    bool KeepZenk(float clock) const;
    // How much more than a bullet the blast of a doll weighs against the
    // ways the keys can go: it takes four times a bullet's life.
    float BlastWeight() const { return Spell() == 4 ? 3.0f : 0.0f; }
    // What a way costs against the blasts the homing dolls in sight will
    // fire when they come within reach (as ChaserWatch::ComingCost), weighed
    // as the blasts already flying.
    float ComingCost(const D3DXVECTOR2* path, int steps, float step, float machineZ, float untouchable,
                     float certain) const;
    // The homing dolls that burst near the machine and those shot down.
    const ChaserWatch& Dolls() const { return m_dolls; }
    // Once a frame: with a homing doll near and Zenk mode off, the keys
    // (-1, 0, 1) that keep the machine weaving across the middle of the box,
    // and true (not in the race). A blast flies to where the machine was as
    // its doll burst, in a third of a second: a machine then already moving
    // gets clear, one that turns back and forth on the spot does not.
    bool Weave(const D3DXVECTOR3& machine, bool zenk, int& right, int& up);
    // The key along one axis of the box (-1, 0, 1) that the aim asks for,
    // with the machine at `at` of half size `half`: in her second and fourth
    // spell attacks none that takes it further out past half way, and back
    // in near the side.
    int Inward(int key, float at, float half) const;
    // The speed rate to keep.
    float Pace() const;
    // The missile stock kept (0: none): with the gun and missiles, from her
    // third spell attack on, for the race of the fourth.
    float KeptStock() const;
    // Frames from one press of the special weapon to the next, with `clock`
    // the phase's seconds left and `stock` missiles in hand (0: every press
    // the weapon's cooldown lets through).
    int MissileGap(float clock, float stock) const;

private:
    // The beams or the chasing dolls are up.
    bool Hard() const { return Spell() == 2 || Spell() == 4; }

    SpellWatch m_watch;
    bool m_missiles = false;  // the set of the gun and missiles
    ChaserWatch m_dolls{true};
    int m_weave[2] = {1, 1};  // across, up
};

}  // namespace pilot
