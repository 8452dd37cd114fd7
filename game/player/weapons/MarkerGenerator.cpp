/*
 * Implements the marker pool, the counted handle a projectile keeps on its marker, and the
 * generator that feeds both. The generator builds its markers once and keeps each in either the
 * free set or the in-use set. Update first lets every in-use marker follow its target, then
 * rebuilds the candidate list of lockable characters with pixel positions and gives each newly
 * seen one a plain marker. AttachMarker moves a marker from free to in-use; ReturnToPool moves it
 * back and bumps its generation, so older MarkerLinks stop resolving. Sets, records and candidates
 * are guarded by the generator's recursive mutex, which markers re-enter from inside generator
 * calls.
 */
#include "game/player/weapons/MarkerGenerator.h"

#include <algorithm>

#include "engine/assets/ResourceManager.h"
#include "engine/core/AreaPos.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/RenderStage.h"
#include "game/player/PlayerResources.h"
#include "game/player/weapons/Bullet.h"
#include "game/player/weapons/LockonMarker.h"
#include "game/world/Character.h"

namespace {

// The generator's lock, or none once the generator is gone.
std::unique_lock<std::recursive_mutex> LockOf(const MarkerGenerator* generator) {
    // A marker whose generator is gone gets an empty lock that owns no mutex, so its methods still
    // run.
    if (!generator) return std::unique_lock<std::recursive_mutex>();
    return std::unique_lock<std::recursive_mutex>(generator->GetLock());
}

void Hold(Quorvex::Object* object) {
    if (object) object->AddRef();
}

void Drop(Quorvex::Object* object) {
    if (object) object->Release();
}

}  // namespace

// ---- Marker ----

Marker::Marker(MarkerGenerator* owner)
    : Quorvex::RenderObject(owner ? owner->GetManager() : nullptr, 0), generator(owner) {
    m_sprite.Init();
    m_sprite.SetMaterial(FindMaterial(GetManager(), "matEffect2D"));
    m_sprite.color = 0xFFFFFFFF;
}

// Destroying a marker releases its counted target.
Marker::~Marker() { DropTarget(); }

// The field is cleared before Release, so anything Release triggers sees no target on this marker.
void Marker::DropTarget() {
    Character* old = target;
    target = nullptr;
    Drop(old);
}

void Marker::SetCell(float u0, float v0, float u1, float v1) { Quorvex::SetUVRect(m_sprite.uv, u0, v0, u1, v1); }

// The new enemy is held before the old target is dropped, so re-attaching the same enemy never
// lets its count reach zero in between.
void Marker::Attach(Character* enemy, float lockAmount, int type) {
    auto lock = LockOf(generator);
    Hold(enemy);
    DropTarget();
    target = enemy;
    amount = lockAmount;
    MarkerType = type;
    MarkerState = MarkerLocked;
    if (type == MarkerTypeLock) {
        if (enemy) {
            // A lock takes lockAmount off the gauge. Once the gauge is at or below 0, the enemy
            // leaves the lockable group, so the generator stops listing it as a candidate; a gauge
            // of 100 with an amount of 100 empties in one lock.
            enemy->AddGauge(-lockAmount);
            if (*enemy->GetGauge() <= 0.0f) enemy->SetGroupFlag(GroupLockable, false);
        }
        SetCell(0.25f, 0.0f, 0.5f, 0.25f);
        width = height = 0.08f;
        offsetX = offsetY = 0.0f;
    } else if (type == MarkerTypePlain) {
        // A plain marker overrides the Locked state set above.
        MarkerState = MarkerPlain;
        // The plain cell is drawn with v flipped.
        SetCell(0.0f, 0.5f, 0.375f, 0.25f);
        width = 0.09f;
        height = 0.06f;
        offsetX = 0.0f;
        // The plain sprite sits 0.01875 screen heights below the target's point, scaled with
        // distance later.
        offsetY = 0.01875f;
    }
    UpdateScreenPositionLocked();
    // A marker that went straight back (target behind the camera) stays off
    // the screen.
    if (!target) return;
    // Only a marker that kept its target joins the 2D sprite stage.
    JoinRenderStage(this, "Sprite2D");
}

void Marker::Detach(bool giveBack) {
    auto lock = LockOf(generator);
    if (target) {
        if (MarkerType == MarkerTypeLock) {
            // A lock marker returns its amount (or adds 0) and makes the enemy lockable again
            // while the gauge is above 0. A plain marker instead removes the enemy from the
            // generator's marked set, so a later Update can give it a new plain marker.
            target->AddGauge(giveBack ? amount : 0.0f);
            if (*target->GetGauge() > 0.0f) target->SetGroupFlag(GroupLockable, true);
        } else if (MarkerType == MarkerTypePlain && generator) {
            generator->ForgetEnemy(target);
        }
    }
    DropTarget();
    MarkerState = MarkerIdle;
}

// The generation is bumped before the marker rejoins the free set, so a link from the earlier use
// stops resolving even if the marker is handed out again at once. The target is then dropped
// without touching its gauge; callers that need the amount back call Detach first.
void Marker::ReturnToPool() {
    auto lock = LockOf(generator);
    LeaveRenderStage(this);
    ++m_generation;
    if (generator) generator->MoveToFree(this);
    DropTarget();
}

void Marker::Release(Quorvex::Object* hitter) {
    auto lock = LockOf(generator);
    // The lock is given back when there is no target or when someone other than the target is the
    // hitter. A hit on the marker's own target keeps the amount consumed.
    Detach(!target || hitter != target);
    ReturnToPool();
}

bool Marker::ReleaseIfCurrent(unsigned generation, Quorvex::Object* hitter) {
    auto lock = LockOf(generator);
    // A stale generation returns false and changes nothing.
    if (generation != m_generation) return false;
    Release(hitter);
    return true;
}

void Marker::SetFired() {
    auto lock = LockOf(generator);
    MarkerState = MarkerFired;
    SetCell(0.5f, 0.0f, 0.75f, 0.25f);
}

void Marker::UpdateScreenPosition() {
    auto lock = LockOf(generator);
    UpdateScreenPositionLocked();
}

void Marker::UpdateScreenPositionLocked() {
    if (!target) return;
    visible = true;
    // A plain marker over an enemy whose gauge is used up is hidden but keeps its target.
    if (MarkerType == MarkerTypePlain && *target->GetGauge() <= 0.0f) {
        visible = false;
        return;
    }
    Quorvex::ObjectManager* manager = GetObjectManagerOf(this);
    const D3DXVECTOR3 world = target->GetWorldPosition();
    D3DXVECTOR3 projected(0.0f, 0.0f, 0.0f), view(world);
    // Without a manager the projection stays at zero and the view z stays at the world z, which
    // puts the sprite at the screen centre.
    if (manager) {
        D3DXVec3TransformCoord(&projected, &world, &manager->GetViewProjection());
        D3DXVec3TransformCoord(&view, &world, &manager->GetViewMatrix());
    }
    const float aspect = GetScreenAspect();
    // Clip-space x and y in −1..1 map to 0..aspect across and 0..1 downward, with y flipped. With
    // aspect 1.6, for example, projected (0.5, 0.5) gives (1.2, 0.25).
    m_sprite.x = (projected.x * 0.5f + 0.5f) * aspect;
    m_sprite.y = 0.5f - projected.y * 0.5f;
    float z = view.z;
    // Behind the camera, a lock or fired marker detaches with its amount returned and goes back to
    // the pool, while a plain marker only hides. The size below is still computed either way.
    if (z < 0.0f) {
        if (MarkerType != MarkerTypePlain) {
            Detach(true);
            ReturnToPool();
        }
        visible = false;
    }
    // Size falls linearly with view depth, capped at 1000: depth 0 keeps full size, 500 gives 0.6,
    // and 1000 or more gives 0.2.
    z = std::min(z, 1000.0f);
    const float s = 1.0f - 0.8f * (z * 0.001f);
    m_sprite.width = width * s;
    m_sprite.height = height * s;
    m_sprite.x += offsetX * s;
    m_sprite.y += offsetY * s;
}

// A marker that has no target at all also goes back here, which is how a marker already detached
// elsewhere ends up free.
bool Marker::Follow() {
    auto lock = LockOf(generator);
    if (target && !target->IsRemoveRequested() && *target->GetLife() > 0.0f) {
        UpdateScreenPositionLocked();
        return true;
    }
    if (target) Detach(true);
    ReturnToPool();
    return false;
}

void Marker::Render(Quorvex::CalcVertexSet* list) {
    auto lock = LockOf(generator);
    // Render calls Follow as well, so drawing a frame can also end a marker.
    if (!Follow() || !visible) return;
    Quorvex::PushRenderStatePreset(list, 2);
    Quorvex::PushSprite2D(list, m_sprite);
}

// ---- MarkerLink ----

void MarkerLink::Set(Marker* marker) {
    // The new marker is held before the old one is dropped. The generation is recorded at this
    // moment; setting null stores 0.
    Hold(marker);
    Marker* old = m_marker;
    m_marker = marker;
    m_generation = marker ? marker->GetGeneration() : 0;
    Drop(old);
}

// A stale link resolves to null while it still holds its reference, which keeps the marker object
// alive.
Marker* MarkerLink::Get() const { return m_marker && m_marker->GetGeneration() == m_generation ? m_marker : nullptr; }

void MarkerLink::Release(Quorvex::Object* hitter) {
    Marker* marker = m_marker;
    if (!marker) return;
    // The result is ignored; the link is cleared whether or not the marker was still current.
    marker->ReleaseIfCurrent(m_generation, hitter);
    Set(nullptr);
}

// ---- MarkerGenerator::EnemyInfo ----

MarkerGenerator::EnemyInfo::EnemyInfo(Character* who, float px, float py) : enemy(who), x(px), y(py) { Hold(enemy); }

// Copies add their own reference, so a copied list keeps its enemies alive independently of the
// generator's list.
MarkerGenerator::EnemyInfo::EnemyInfo(const EnemyInfo& other) : enemy(other.enemy), x(other.x), y(other.y) {
    Hold(enemy);
}

MarkerGenerator::EnemyInfo& MarkerGenerator::EnemyInfo::operator=(const EnemyInfo& other) {
    // On self-assignment it returns early; otherwise the new enemy is held before the old one is
    // dropped.
    if (this == &other) return *this;
    Hold(other.enemy);
    Drop(enemy);
    enemy = other.enemy;
    x = other.x;
    y = other.y;
    return *this;
}

MarkerGenerator::EnemyInfo::~EnemyInfo() { Drop(enemy); }

// ---- MarkerGenerator ----

MarkerGenerator::MarkerGenerator(Quorvex::IObjectManager* manager, Quorvex::IAreaManager* areaManager,
                                 const Quorvex::AreaPos& position)
    : Object3D(manager, areaManager, position) {
    // The resource manager is looked up once and held with its own reference until the destructor.
    if (Quorvex::ObjectManager* objects = GetObjectManagerOf(this)) m_resourceManager = objects->GetResourceManager();
    if (m_resourceManager) m_resourceManager->AddRef();
}

MarkerGenerator::~MarkerGenerator() {
    if (m_lockonMarker) m_lockonMarker->ForgetGenerator();
    m_lockonMarker = nullptr;
    // Sets and records are emptied under the lock. The markers are finished after the lock is
    // released, each unhooked from this generator first so their own locking takes no mutex.
    Quorvex::ObjectSet<Marker> markers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        markers.insert(m_free.begin(), m_free.end());
        markers.insert(m_inUse.begin(), m_inUse.end());
        m_free.clear();
        m_inUse.clear();
        for (Character* enemy : m_marked) Drop(enemy);
        m_marked.clear();
        m_candidates.clear();
    }
    // A projectile may still hold a marker: it must find no generator.
    for (Marker* marker : markers) {
        marker->SetGenerator(nullptr);
        LeaveRenderStage(marker);
        // The generator is already null here, so a lock marker adds 0 back and a plain marker
        // skips ForgetEnemy. Drop then releases the pool's reference.
        marker->Detach(false);
        Drop(marker);
    }
    if (m_resourceManager) m_resourceManager->Release();
    m_resourceManager = nullptr;
}

int MarkerGenerator::Initialize(int) {
    SetUpdatePriority(PriorityEnemyGenerator);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Tops the pool up to kMarkerCount from however many markers exist, so a second Initialize
    // creates none.
    for (int i = static_cast<int>(m_free.size() + m_inUse.size()); i < kMarkerCount; ++i) {
        auto* marker = new Marker(this);
        // The pool's own reference to each new marker, released in the destructor.
        marker->AddRef();
        m_free.insert(marker);
    }
    return 0;
}

void MarkerGenerator::Update(float dt) {
    Object3D::Update(dt);
    Quorvex::ObjectManager* manager = GetObjectManagerOf(this);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Iterates a snapshot, because Follow can move a marker from the in-use set to the free set
    // during the loop.
    for (Marker* marker : std::vector<Marker*>(m_inUse.begin(), m_inUse.end())) marker->Follow();
    // Candidates are rebuilt from scratch on each update, and clearing them drops the old entries'
    // references.
    m_candidates.clear();
    if (!manager) return;
    // The screen matrix yields pixel coordinates, the units LockonMarker compares against.
    const D3DXMATRIX& screen = manager->GetScreenMatrix();
    Quorvex::ObjectManager::GroupIterator it;
    for (Quorvex::Object* object = manager->GetFirstInGroup(GroupLockable, &it); object;
         object = manager->GetNextInGroup(&it)) {
        // Only characters carry a lock gauge.
        auto* enemy = dynamic_cast<Character*>(object);
        if (!enemy) continue;
        const D3DXVECTOR3 world = enemy->GetWorldPosition();
        D3DXVECTOR3 pixel;
        D3DXVec3TransformCoord(&pixel, &world, &screen);
        m_candidates.emplace_back(enemy, pixel.x, pixel.y);
        // Each enemy gets one plain marker the first time it is seen. m_marked holds a reference
        // until a plain marker's Detach or ForgetAllEnemies lets go. If the pool is empty, the
        // enemy is still recorded but gets no plain marker.
        if (!m_marked.count(enemy)) {
            AttachMarker(enemy, 0.0f, MarkerTypePlain);
            Hold(enemy);
            m_marked.insert(enemy);
        }
    }
}

int MarkerGenerator::AttachMarker(Character* enemy, float amount, int type) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // With no free marker it returns -1 and nothing changes.
    if (m_free.empty()) return -1;
    Marker* marker = *m_free.begin();
    // In use before it attaches, so that a marker that goes straight back
    // lands in the free set again.
    m_free.erase(m_free.begin());
    m_inUse.insert(marker);
    marker->Attach(enemy, amount, type);
    return 0;
}

void MarkerGenerator::ForgetEnemy(Character* enemy) {
    if (!enemy) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The reference is dropped only when the enemy was in the set, so repeated calls release it
    // once.
    if (m_marked.erase(enemy)) Drop(enemy);
}

void MarkerGenerator::ForgetAllEnemies() {
    // Records are swapped out under the lock and markers are returned after it is released.
    // ReturnToPool runs without Detach, so no lock amount goes back to a gauge. The swapped
    // candidates release their references when the local vector ends.
    std::vector<Marker*> inUse;
    Quorvex::ObjectSet<Character> marked;
    std::vector<EnemyInfo> candidates;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        inUse.assign(m_inUse.begin(), m_inUse.end());
        marked.swap(m_marked);
        candidates.swap(m_candidates);
    }
    for (Marker* marker : inUse) marker->ReturnToPool();
    for (Character* enemy : marked) Drop(enemy);
}

std::vector<MarkerGenerator::EnemyInfo> MarkerGenerator::CopyEnemyList() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Returns a copy whose entries each hold a reference, so callers can use it without the lock.
    return m_candidates;
}

std::vector<Marker*> MarkerGenerator::CopyInUseMarkers() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return std::vector<Marker*>(m_inUse.begin(), m_inUse.end());
}

void MarkerGenerator::MoveToFree(Marker* marker) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A marker that is not in the in-use set is left where it is.
    if (m_inUse.erase(marker)) m_free.insert(marker);
}

int MarkerGenerator::GetFreeCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<int>(m_free.size());
}

int MarkerGenerator::GetInUseCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<int>(m_inUse.size());
}
