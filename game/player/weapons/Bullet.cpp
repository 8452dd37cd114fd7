/*
 * Base for every projectile and its pool. Initialize stores the owner and marks the object as a
 * projectile, and SetSide chooses the player or the enemy side. FilterCollision decides what a
 * shot may hit, and the collision handlers explode and end the flight. EndFlight returns a pooled
 * bullet to its factory, and otherwise leaves its render stage and asks for removal. BeginLaunch
 * puts an object back into its manager and a named stage. Also holds the pool drift lookup and the
 * bullet atlas helpers.
 */
#include "game/player/weapons/Bullet.h"

#include "engine/core/render/RenderStage.h"
#include "game/state/Environment2.h"
#include "game/world/AreaManager.h"
#include "game/world/Character.h"
#include "game/world/effects/EffectGenerator.h"

using Quorvex::AreaPos;
using Quorvex::Object;

Bullet::Bullet(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager, const AreaPos& start)
    : Object3D(manager, areaManager, start) {}

Bullet::~Bullet() = default;

int Bullet::Initialize(int) { return Initialize(InitParam{}); }

int Bullet::Initialize(const InitParam& record) {
    m_owner = record.owner;
    SetUpdatePriority(PriorityProjectile);
    SetGroupFlag(GroupProjectile, true);
    return 0;
}

const char* Bullet::GetTypeName() const { return "none"; }

// Exactly one of the two side flags ends up set.
void Bullet::SetSide(bool playerSide) {
    SetGroupFlag(GroupPlayerSide, playerSide);
    SetGroupFlag(GroupEnemySide, !playerSide);
}

bool Bullet::IsPlayerSide() const { return CheckGroupFlag(GroupPlayerSide); }

// Objects carrying neither side flag are never opposite to anything.
bool Bullet::OnOppositeSides(const Object* a, const Object* b) {
    if (!a || !b) return false;
    return (a->CheckGroupFlag(GroupPlayerSide) && b->CheckGroupFlag(GroupEnemySide)) ||
           (a->CheckGroupFlag(GroupEnemySide) && b->CheckGroupFlag(GroupPlayerSide));
}

// Checked in order. The no-hit flag always refuses. An opposite-side solid always hits, even a
// projectile. Other projectiles never hit. A same-side object never hits. Everything else hits
// only if it is a character with life above 0.
bool Bullet::FilterCollision(const Object* self, const Object* other) {
    if (!self || !other) return false;
    if (other->CheckGroupFlag(GroupNoProjectileHit)) return false;
    const bool opposite = OnOppositeSides(self, other);
    if (other->CheckGroupFlag(GroupSolid) && opposite) return true;
    if (other->CheckGroupFlag(GroupProjectile)) return false;
    if (!opposite) return false;
    // Only a live character absorbs a shot; anything else counts as not alive.
    auto* character = dynamic_cast<Character*>(const_cast<Object*>(other));
    return character && *character->GetLife() > 0.0f;
}

bool Bullet::CanCollide(Object3D* other) { return FilterCollision(this, other); }

void Bullet::Explode(float size, BYTE partMask) {
    EffectGenerator* generator = g_pEnvironment2 ? g_pEnvironment2->effectGenerator : nullptr;
    if (generator) generator->CreateExplosion(m_areaPos.ToWorld(), size, partMask);
}

CollisionShapeSet* Bullet::FindShape(const wchar_t* name) const {
    Quorvex::IAreaManager* areas = GetAreaManager();
    return areas ? areas->FindShapeSet(name) : nullptr;
}

PlaneRigidBody* Bullet::CreateFloatingBody(CollisionShapeSet* shape) {
    CreateRigidBody(shape, 0, 0.5f, 0.0f);
    PlaneRigidBody* body = GetRigidBody();
    if (body) body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    return body;
}

void Bullet::OnCollisionPiercing(Object* other) {
    if (!other) return;
    // Colliding with itself ends the flight without an explosion.
    if (other == this) {
        EndFlight();
        return;
    }
    // A piercing shot explodes on an opposite-side object but keeps flying.
    if (OnOppositeSides(this, other)) Explode(20.0f, 0x38);
}

void Bullet::OnCollisionConsumed(Object* other) {
    // A bullet already asked for removal ignores further hits, so one shot ends only once.
    if (!other || IsRemoveRequested()) return;
    if (other == this) {
        EndFlight();
        return;
    }
    if (OnOppositeSides(this, other)) {
        Explode(20.0f, 0x38);
        EndFlight();
    }
}

// A pooled bullet goes back to its factory instead of being removed.
void Bullet::EndFlight() {
    if (auto* product = dynamic_cast<Quorvex::IFactoryProduct*>(this)) {
        product->ReturnToFactory();
        return;
    }
    LeaveFlight();
}

// Clears any pending removal and re-adds the bullet to its manager. The bullet moves from its
// current stage to the named one; a missing stage leaves it where it was.
void Bullet::BeginLaunch(Quorvex::ObjectManager* manager, const char* stageName) {
    RequestRemove(false);
    if (manager) {
        manager->AddObject(this);
        if (stageName) {
            if (Quorvex::RenderStage* stage = manager->GetRenderStage(stageName)) {
                if (Quorvex::RenderStage* current = GetRenderStage()) current->SubObject(this);
                stage->AddObject(this);
            }
        }
    }
    if (GetAreaManager()) UpdateArea();
}

void Bullet::LeaveFlight() {
    if (Quorvex::RenderStage* stage = GetRenderStage()) stage->SubObject(this);
    RequestRemove(true);
}

// Runs the base update with zero elapsed time.
void Bullet::RebinIfMoved() { Object3D::Update(0.0f); }

void Bullet::AddPoolDrift(Quorvex::FactoryAdapter* pool) { m_areaPos.Add(GetPoolDrift(pool)); }

BulletFactory::BulletFactory(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager,
                             const AreaPos& start)
    : Object3D(manager, areaManager, start) {}

BulletFactory::~BulletFactory() = default;

int BulletFactory::Initialize(int) {
    SetUpdatePriority(PriorityPool);
    return 0;
}

// A pool that is not a BulletFactory gives no drift.
D3DXVECTOR3 GetPoolDrift(Quorvex::FactoryAdapter* pool) {
    if (auto* bulletPool = dynamic_cast<BulletFactory*>(pool)) return bulletPool->DriftVector;
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// The atlas is a 4 × 4 grid of 0.25 cells, each inset 0.003125 on every side. For example, column
// 2 and row 1 give left 0.503125, top 0.253125, right 0.746875 and bottom 0.496875.
void SetBulletAtlasCell(Quorvex::Sprite3DData* sprite, int column, int row) {
    if (!sprite) return;
    const float left = column * 0.25f + 0.003125f;
    const float top = row * 0.25f + 0.003125f;
    const float right = left + 0.24375f;
    const float bottom = top + 0.24375f;
    Quorvex::SetUVRect(sprite->uv, left, top, right, bottom);
}

void SetBulletAtlasCell(Quorvex::Sprite3DData* sprite, int colorType) {
    // (column, row) per colour type; any other value takes (1, 1).
    static const int kCells[12][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 0},
                                      {2, 1}, {3, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}};
    // The unsigned cast turns negative types into large values, so they also fall to (1, 1).
    const unsigned type = static_cast<unsigned>(colorType);
    if (type < 12)
        SetBulletAtlasCell(sprite, kCells[type][0], kCells[type][1]);
    else
        SetBulletAtlasCell(sprite, 1, 1);
}
