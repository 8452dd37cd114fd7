/*
 * Enemy_Big is a pooled mesh enemy that arrives along a path, hovers while attacking, then flies
 * off. NextPhase moves it from arriving to hovering, from hovering to leaving, and from anything
 * later to Vanish. Update calls NextPhase once AttackTime reaches kAttackTime, and the path end is
 * handed to NextPhaseAtPathEnd. When shot down with a chainCount above zero, it launches a
 * successor from the generator. The successor carries its gauge and the next chainCount, and
 * alternate links of the chain come in from opposite sides.
 */
#include "game/enemy/types/Enemy_Big.h"

#include <boost/bind/bind.hpp>

#include "engine/core/Utility.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/enemy/types/EnemyTypeCommon.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/enemy/types/Enemy_Fighter3.h"
#include "game/player/Player.h"
#include "game/state/Environment2.h"
#include "game/world/effects/EffectGenerator.h"

using boost::placeholders::_1;

Enemy_Big::Enemy_Big(Quorvex::ObjectManager* objectManager, Quorvex::IAreaManager* areaManager,
                     const Quorvex::AreaPos& position, EnemyGenerator_Derive* generator_, EnemyListSet* listSet_)
    : PooledEnemy(objectManager, areaManager, position, generator_, listSet_) {}

Enemy_Big::~Enemy_Big() = default;

int Enemy_Big::Initialize(int param) {
    return InitializeMeshEnemy(this, param, "Mesh_Fairy", L"EnemyFighterBig", kScore);
}

void Enemy_Big::LaunchFrom(const EnemySpawnParam& record) {
    // Launch starts from the identity orientation in path mode 2. The phase fields are reset after
    // it, since a pooled instance may still hold values from an earlier flight.
    EnemyEx::Launch(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), record.manager, record.position, MoveModePath2, kLife,
                    D3DXVECTOR3(314.0f, 314.0f, 471.0f));
    bigPhase = PhaseArriving;
    chainCount = 0;
    hoverTime = 0.0f;
    MoveParam* mp = GetMoveParam();
    mp->onPathEnd = boost::bind(&Enemy_Big::NextPhaseAtPathEnd, this, _1);
    // refPoint stays at the launch world position until NextPhase replaces it with the path's end.
    mp->refPoint = GetWorldPosition();
}

// While an attack runs, its elapsed time decides when the hover ends; with no attack, the hover
// clock does.
float Enemy_Big::AttackTime() const { return attacks.empty() ? hoverTime : (*attacks.begin())->elapsed; }

void Enemy_Big::Update(float dt) {
    // The position before the update lets the aura follow this frame's movement.
    const Quorvex::AreaPos before = m_areaPos;
    // When UpdateInPlay returns false, everything below is skipped, the aura included.
    if (!UpdateInPlay(dt, kAgeLimit)) return;
    if (bigPhase == PhaseHovering) {
        hoverTime += dt;
        if (AttackTime() >= kAttackTime) NextPhase();
    } else {
        // It fires only while it hovers.
        SetAttackEnabled(false);
    }
    // The intensity is set to 1 on every frame before the aura update.
    aura.intensity = 1.0f;
    UpdateAura(dt, Quorvex::AreaPos::Difference(m_areaPos, before), aura);
}

void Enemy_Big::NextPhase() {
    MoveParam* mp = GetMoveParam();
    switch (bigPhase) {
    case PhaseArriving:
        mp->nextPos = boost::bind(&EnemyEx::NextPosNear, this, _1);
        // The hover anchor is the last waypoint, or endOffset when the path had none. NextPosNear
        // is bound as the source of further positions.
        if (!mp->waypoints.empty()) {
            const NextPos& last = mp->waypoints.back();
            mp->refPoint = D3DXVECTOR3(last.x, last.y, last.z);
        } else {
            mp->refPoint = mp->endOffset;
        }
        SetAttackEnabled(true);
        // hoverTime restarts, so without an attack the hover lasts kAttackTime from this point.
        hoverTime = 0.0f;
        bigPhase = PhaseHovering;
        break;
    case PhaseHovering: {
        // The leave path runs from the current offset against the generator to a point 100 up in y
        // and -100 in z from it. Without a generator, a default AreaPos is the reference.
        const Quorvex::AreaPos reference = generator ? generator->GetAreaPos() : Quorvex::AreaPos();
        const D3DXVECTOR3 points[2] = {Quorvex::AreaPos::Difference(m_areaPos, reference),
                                       D3DXVECTOR3(0.0f, 100.0f, -100.0f)};
        SetLeavePath(points, 2);
        bigPhase = PhaseLeaving;
        break;
    }
    default: Vanish(); break;
    }
}

// The segment from age to age + 1 begins and ends at the current offset. Clearing nextPos leaves
// the path as the only source of positions.
void Enemy_Big::SetLeavePath(const D3DXVECTOR3* waypoints, int n) {
    MoveParam* mp = GetMoveParam();
    mp->SetPath(waypoints, n, kLeaveSpeed);
    const Quorvex::AreaPos reference = generator ? generator->GetAreaPos() : Quorvex::AreaPos();
    const D3DXVECTOR3 offset = Quorvex::AreaPos::Difference(m_areaPos, reference);
    mp->SetSegment(reference, offset, offset, age, age + 1.0f);
    mp->nextPos.clear();
}

void Enemy_Big::Hit(Quorvex::Object* hitter) {
    // Order matters below: LaunchSuccessor reads this enemy's gauge and generator, so it runs
    // before AwardScore and Vanish.
    if (!Enemy_Fighter2::TakeHit(*this, hitter)) return;
    if (Player* player = g_pEnvironment2 ? g_pEnvironment2->player : nullptr) player->AddZenkGauge(0.5f);
    if (chainCount > 0) LaunchSuccessor();
    if (EffectGenerator* effects = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr)
        effects->CreateExplosion(m_areaPos, 40.0f, 0);
    AwardScore();
    Vanish();
}

Enemy_Big* Enemy_Big::LaunchSuccessor() {
    if (!generator) return nullptr;
    // Offsets from the generator the successor flies against. The path is
    // flown relative to the generator already, so its world position is not
    // added to them: added, it would count the generator twice and throw the
    // successor off by wherever the generator stands in the centre cell.
    D3DXVECTOR3 points[3] = {D3DXVECTOR3(700.0f, 0.0f, -10.0f), D3DXVECTOR3(500.0f, 0.0f, 400.0f),
                             D3DXVECTOR3(100.0f * (Quorvex::RandomFloat() - 0.5f) - 400.0f, 0.0f, 600.0f)};
    // Even chain counts mirror x, so the links come in from alternate sides. Example: a chainCount
    // of 2 launches its successor at x -700, and a count of 1 at x 700.
    if (chainCount % 2 == 0)
        for (D3DXVECTOR3& p : points) p.x = -p.x;
    // The successor is placed at the first waypoint's offset, so its path starts where it stands.
    Enemy_Big* next = generator->LaunchBig(generator->GetAreaPos().Translated(points[0]));
    if (!next) return nullptr;
    // The successor's life is this enemy's second gauge.
    next->SetLife(*GetGauge2());
    next->GetMoveParam()->SetPath(points, 3, kSuccessorSpeed);
    next->SetAttackType(AttackNWayThrowLead);
    // Start runs before variant is set, and the attack is then inserted into the successor's
    // attacks set.
    auto* thrown = new AttackParam_nWayThrow(next);
    thrown->Start();
    thrown->variant = 1;
    next->attacks.insert(thrown);
    next->chainCount = chainCount + 1;
    // Each successor counts as one more enemy that appeared.
    AddEnemiesAppeared(1);
    return next;
}

void Enemy_Big::Render(Quorvex::CalcVertexSet* list) { EnemyRenderMesh(this, list); }

// Drawn at scale 30 instead of the default 20, with the default three flag calls.
void Enemy_Big::UpdateWorldMatrix() { EnemyUpdateWorldMatrix20(this, 30.0f); }
