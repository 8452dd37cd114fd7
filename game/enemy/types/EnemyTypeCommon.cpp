/*
 * Shared helpers that enemy classes call from their Initialize, Update, Render and attack code.
 * Most are free functions that return early, or do nothing, when the enemy, a manager or a
 * controller is missing. InitializeMeshEnemy and InitializeSpriteEnemy run Enemy::Initialize, then
 * the mesh or sprite setup, then CreateEnemyBody, in that order. The animation helpers work on a
 * D3DX animation controller: EnsureEnemyAnimation clones one from the mesh, and the lookup helpers
 * pick sets by name. TurnAnimation drives track 0 from a sideways speed through its own state
 * machine and asks the subclass for each state's set through PlayTurnSet.
 */
#include "game/enemy/types/EnemyTypeCommon.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/DrawMeshInfo.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/ResourceManager.h"
#include "engine/core/Utility.h"
#include "engine/core/render/DrawBuilders.h"
#include "game/enemy/AttackParam.h"
#include "game/enemy/EnemyGenerator_Derive.h"
#include "game/player/weapons/Bullet_Nuke.h"
#include "game/state/Environment2.h"
#include "game/state/SceneRequests.h"
#include "game/world/CollisionShapeSet.h"
#include "game/world/effects/EffectSupport.h"

void CreateEnemyBody(Object3D* enemy, const wchar_t* shapeSetName) {
    // Each lookup yields null when the step before it did, so a null enemy, or an area manager
    // without that shape set, ends at the return below.
    Quorvex::IAreaManager* areas = enemy ? enemy->GetAreaManager() : nullptr;
    CollisionShapeSet* shape = areas ? areas->FindShapeSet(shapeSetName) : nullptr;
    if (!shape) return;
    enemy->CreateRigidBody(shape, 0, 0.5f, 0.0f);
    if (PlaneRigidBody* body = enemy->GetRigidBody()) body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
}

int SetEnemyMesh(Enemy* enemy, const char* meshId) {
    Quorvex::ObjectManager* manager = enemy ? enemy->GetObjectManager() : nullptr;
    Quorvex::IResourceManager* resources = manager ? manager->GetResourceManager() : nullptr;
    // Without a resource manager the mesh record is cleared, so it holds no mesh from before; the
    // enemy itself may still be null here, hence the second check.
    if (!resources) {
        if (enemy) enemy->mesh.SetMesh(nullptr);
        return -1;
    }
    return enemy->mesh.SetMesh(resources, meshId);
}

bool FireRazer(EnemyEx* owner, const D3DXQUATERNION& orientation, const D3DXVECTOR3& baseVelocity, float speed) {
    if (!owner) return false;
    // Designated initializers must follow the declaration order of ShotSpawnParam's members.
    // Level, area position and manager are read from the owner at the moment of the call.
    ShotSpawnParam record({.owner = owner,
                           .orientation = orientation,
                           .velocity = baseVelocity,
                           .level = owner->level,
                           .position = owner->GetAreaPos(),
                           .speed = speed,
                           .manager = owner->GetManager()});
    return LaunchEnemyShot(owner, record, -1);
}

void EnemyUpdateWorldMatrix20(Enemy* enemy, float scale, int flagCalls) {
    if (!enemy) return;
    Quorvex::PushMesh(nullptr, enemy->mesh,
                      MakeWorldMatrix(enemy->GetOrientation(), enemy->GetWorldPosition(), scale));
    // Worked example with the default flagCalls of 3, starting from state 0: the three calls take
    // state to 1, 2 and 3. On the third call, 3 > 2 lowers the flag, and later calls leave state
    // alone.
    if (enemy->mesh.m_bInstanceReset) {
        ++enemy->state;
        if (enemy->state > flagCalls - 1) enemy->mesh.m_bInstanceReset = 0;
    }
}

void EnemyRenderMesh(Quorvex::RenderObject* object, Quorvex::CalcVertexSet* list) {
    if (!object || !list) return;
    // Preset 2 is pushed on every call here, unlike EnemyRenderSprite, which checks the list's
    // current preset first.
    Quorvex::PushRenderStatePreset(list, 2);
    Quorvex::PushDrawObject(list, object);
}

void EnemyRenderSprite(Quorvex::CalcVertexSet* list, Quorvex::Sprite3DInfo& sprite, const D3DXVECTOR3& position) {
    if (!list) return;
    sprite.position = position;
    // Pushing only on a change keeps back-to-back sprite draws from adding the same state command
    // each time.
    if (list->renderStatePreset != 2) Quorvex::PushRenderStatePreset(list, 2);
    Quorvex::PushSprite3DBillboard(list, sprite);
}

void AddEnemiesAppeared(int delta) {
    // Without an environment or game manager the count stays as it is. A negative delta lowers it.
    if (SceneRequests* game = g_pEnvironment2 ? g_pEnvironment2->gameManager : nullptr)
        game->enemiesAppeared += delta;
}

void EnsureEnemyAnimation(Enemy* enemy, ID3DXAnimationController*& animation) {
    // A held controller, a null enemy or a missing mesh returns at once. A failed clone leaves
    // animation null, so the next call tries again.
    if (animation || !enemy || !enemy->mesh.GetMesh()) return;
    ID3DXAnimationController* clone = nullptr;
    if (SUCCEEDED(enemy->mesh.GetMesh()->CloneAnimationController(&clone))) animation = clone;
}

int FindAnimationSetIndex(ID3DXAnimationController* animation, const char* name) {
    if (!animation || !name || !*name) return -1;
    const UINT count = animation->GetNumAnimationSets();
    for (UINT i = 0; i < count; ++i) {
        ID3DXAnimationSet* set = nullptr;
        // A failed fetch skips that index; the search goes on with the next one.
        if (FAILED(animation->GetAnimationSet(i, &set)) || !set) continue;
        const char* setName = set->GetName();
        // The compare runs over the shorter length, so either name being a prefix of the other
        // counts. Example: with sets "Turn" at 0 and "TurnL" at 1, the name "TurnLeft" matches
        // "Turn" and returns 0. The empty name is rejected above because a zero-length compare
        // would match every set.
        const bool match = setName && *setName &&
                           std::strncmp(setName, name, std::min(std::strlen(setName), std::strlen(name))) == 0;
        // GetAnimationSet adds a COM reference, so every fetched set is released, match or not,
        // before returning.
        set->Release();
        if (match) return static_cast<int>(i);
    }
    return -1;
}

int PlayAnimationSetOnTrack(ID3DXAnimationController* animation, UINT track, const char* name) {
    const int index = FindAnimationSetIndex(animation, name);
    if (index < 0) return index;
    ID3DXAnimationSet* set = nullptr;
    if (SUCCEEDED(animation->GetAnimationSet(static_cast<UINT>(index), &set)) && set) {
        animation->SetTrackAnimationSet(track, set);
        set->Release();
    }
    // Position 0 and a zero-length AdvanceTime apply the first pose at once. This also happens
    // when the set fetch failed and the track kept its earlier set.
    animation->SetTrackPosition(track, 0.0);
    animation->AdvanceTime(0.0, nullptr);
    return index;
}

void RestartAnimationTrack0(ID3DXAnimationController* animation, float speed) {
    if (!animation) return;
    const UINT tracks = animation->GetMaxNumTracks();
    // Tracks from 1 up are disabled so only track 0 contributes. Its weight is left at 0 here;
    // TurnAnimation's step raises it to 1 each frame.
    for (UINT t = 1; t < tracks; ++t) animation->SetTrackEnable(t, FALSE);
    animation->SetTrackEnable(0, TRUE);
    animation->SetTrackWeight(0, 0.0f);
    animation->SetTrackSpeed(0, speed);
    // ResetTime puts the controller's clock at 0, and AdvanceTime(0) then applies the pose without
    // moving time.
    animation->ResetTime();
    animation->AdvanceTime(0.0, nullptr);
}

int InitializeMeshEnemy(EnemyEx* enemy, int param, const char* meshId, const wchar_t* shapeSetName, int64_t score) {
    // The qualified call runs Enemy's version directly, not a derived override. The result of
    // SetEnemyMesh is not checked, so 0 comes back even without a mesh.
    enemy->Enemy::Initialize(param);
    SetEnemyMesh(enemy, meshId);
    CreateEnemyBody(enemy, shapeSetName);
    enemy->score = score;
    return 0;
}

int InitializeSpriteEnemy(EnemyEx* enemy, int param, Quorvex::Sprite3DInfo& sprite, const char* material,
                          const wchar_t* shapeSetName, int64_t score) {
    enemy->Enemy::Initialize(param);
    // Reset and ResetTransform come first so they cannot undo the material and the 30 by 30 size
    // set after them.
    sprite.Reset();
    sprite.ResetTransform();
    sprite.SetMaterial(FindMaterial(enemy->GetManager(), material));
    sprite.width = 30.0f;
    sprite.height = 30.0f;
    CreateEnemyBody(enemy, shapeSetName);
    enemy->score = score;
    return 0;
}

void RunStoredStep(const boost::function<void(float)>& step, float dt) {
    if (step.empty()) return;
    const boost::function<void(float)> copy = step;
    copy(dt);
}

void TurnAnimation::ResetTurnAnimation() {
    // These values match the member initialisers: blendTimer -1 means no blend is running, and
    // track and set -1 mean none is chosen.
    animationState = 0;
    blendTimer = -1.0f;
    currentTrack = -1;
    currentSet = -1;
    rampStart = rampEnd = rampValue = 0.0;
}

// blendTimer 0 starts the one-second blend. Track 0 is recorded even without a controller; the
// step touches the controller only when it is non-null.
void TurnAnimation::EnterAnimationState(ID3DXAnimationController* animation, int state, double start, double end) {
    animationState = state;
    rampStart = start;
    rampEnd = end;
    rampValue = start;
    blendTimer = 0.0f;
    currentTrack = 0;
    if (!animation) return;
    // PlayTurnSet runs before the restart, so the set the subclass places on track 0 is the one
    // RestartAnimationTrack0 rewinds and plays at trackSpeed_.
    currentSet = PlayTurnSet(state);
    RestartAnimationTrack0(animation, static_cast<float>(trackSpeed_));
}

void TurnAnimation::StepTurnAnimation(ID3DXAnimationController* animation, float sideSpeed, float dt) {
    const double now = animation ? animation->GetTime() : 0.0;
    // Below neutral, state 2 is entered only when the state is neither 2 nor 3, so a turn in
    // progress is not restarted each frame. The ramp starts from the controller's current time, or
    // from 0 without a controller.
    if (sideSpeed < neutralSpeed_) {
        if (animationState != 2 && animationState != 3) EnterAnimationState(animation, 2, now, 1.0);
    } else if (sideSpeed > neutralSpeed_) {
        if (animationState != 5 && animationState != 6) EnterAnimationState(animation, 5, now, 1.0);
    } else {
        // At exactly neutral speed, a half-done turn (2 or 5) eases back from its current ramp
        // value, and a finished one (3 or 6) eases back from 1. States 1, 4 and 7 stay. Any other
        // state, such as 0 after ResetTurnAnimation, enters neutral 1.
        switch (animationState) {
        case 1:
        case 4:
        case 7: break;
        case 2: EnterAnimationState(animation, 4, rampValue, 0.0); break;
        case 3: EnterAnimationState(animation, 4, 1.0, 0.0); break;
        case 5: EnterAnimationState(animation, 7, rampValue, 0.0); break;
        case 6: EnterAnimationState(animation, 7, 1.0, 0.0); break;
        default: EnterAnimationState(animation, 1, 0.0, 1.0); break;
        }
    }

    // The weight goes back to 1 every frame because RestartAnimationTrack0 leaves it at 0.
    if (animation && currentTrack >= 0) animation->SetTrackWeight(currentTrack, 1.0f);
    if (blendTimer >= 0.0f) {
        blendTimer += dt;
        if (blendTimer >= 1.0f) {
            blendTimer = -1.0f;
            // Example: in state 2, once the dt sum reaches 1, state 3 is entered with a ramp from
            // 0 to 1, which starts a new blend. States 1, 3 and 6 give -1, so their blend just
            // stops.
            const int next = animationState == 2                            ? 3
                             : animationState == 5                          ? 6
                             : (animationState == 4 || animationState == 7) ? 1
                                                                            : -1;
            if (next >= 0) EnterAnimationState(animation, next, 0.0, 1.0);
        }
    }
    // The ramp moves by (end - start) per second. Example: start 0.4 and end 0 lower it by 0.4
    // each second; equal ends leave it still.
    rampValue += (rampEnd - rampStart) * dt;
    if (animation && currentTrack >= 0) animation->SetTrackPosition(currentTrack, rampValue * trackSpeed_);
}

void LaunchEnemyNuke(EnemyEx* enemy, const D3DXQUATERNION& aim, float size, int kind) {
    Quorvex::FactoryAdapter* pool =
        enemy && enemy->generator ? enemy->generator->GetPool(EnemyGenerator_Derive::PoolNuke) : nullptr;
    if (!pool) return;
    D3DXQUATERNION facing = aim;
    // The aim is normalised on a copy, so the caller's quaternion is untouched.
    D3DXQuaternionNormalize(&facing, &facing);
    Bullet_Nuke::SetParam record(enemy->GetAreaPos(), facing, enemy, 0, enemy->GetTargetVelocity(), size,
                                 enemy->GetObjectManager(), 1.0f, 0.0f, kind);
    // The reference that AcquireProduct returns is released straight away; nothing here keeps the
    // nuke.
    if (Quorvex::IFactoryProduct* nuke = pool->AcquireProduct(&record)) nuke->Release();
}
