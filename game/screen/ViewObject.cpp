/*
 * The camera object. Each Update runs one of three modes and then publishes the eye, look-at point
 * and up vector to the object manager, and the listener position to the sound manager. Free mode
 * moves the eye with the bound view keys. Placed mode takes the eye, target and up vector from
 * stored positions and orientation. Follow mode puts the eye behind the followed object, offset by
 * the player's steering, with a decaying random shake. The object holds counted references on the
 * input manager, the follow target and the marker. It registers itself in g_pEnvironment2 from
 * Initialize until destruction.
 */
#include "game/screen/ViewObject.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/devices/InputManager.h"
#include "engine/assets/devices/SoundManager.h"
#include "engine/core/Utility.h"
#include "engine/core/render/RenderCommand.h"
#include "engine/core/render/RenderStage.h"
#include "game/state/Environment2.h"
#include "game/state/IPlayerView.h"
#include "game/state/InputCommands.h"
#include "platform/dinput/dinput.h"

using namespace Quorvex;

namespace {

constexpr InputManager::KeyBinding kViewKeys[] = {
    {Cmd::kViewLeft, DIK_A, -1},
    {Cmd::kViewRight, DIK_D, -1},
    {Cmd::kViewUp, DIK_Q, -1},
    {Cmd::kViewDown, DIK_E, -1},
    {Cmd::kViewFront, DIK_W, -1},
    {Cmd::kViewBack, DIK_S, -1},
    {Cmd::kViewFreeModeSwitch, DIK_F3, -1},
};

// Free mode speed, world units per second.
constexpr float kFreeSpeed = 10.0f;

// The eye sits this far from the followed machine before the lag.
const D3DXVECTOR3 kFollowOffset(0.0f, 1.0f, -15.0f);

}  // namespace

ViewObject::ViewObject(IObjectManager* objectManager, IAreaManager* areaManager, const AreaPos& position)
    : Object3D(objectManager, areaManager, position) {}

ViewObject::~ViewObject() {
    // The keys are unbound while the input reference is still held.
    BindKeys(false);
    // Destruction has begun: the field is cleared without a release.
    if (g_pEnvironment2 && g_pEnvironment2->viewObject == this) g_pEnvironment2->viewObject = nullptr;
    // Passing null releases the held references.
    SetFollowTarget(nullptr);
    SetMarker(nullptr);
}

int ViewObject::Initialize(int) {
    SetUpdatePriority(kUpdatePriority);
    if (ObjectManager* manager = GetObjectManager())
        if (RenderStage* begin = manager->GetRenderStage("Begin")) AttachStage(begin);
    // Follow mode starts with this default eye, which is overwritten once a target is set.
    m_mode = ModeFollow;
    m_eye = D3DXVECTOR3(0.0f, 30.0f, -30.0f);
    m_lookAt = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    BindKeys(true);
    if (g_pEnvironment2) g_pEnvironment2->SetViewObject(this);
    return 0;
}

void ViewObject::Finalize() {
    BindKeys(false);
    Object3D::Finalize();
}

void ViewObject::BindKeys(bool bind) {
    if (bind) {
        // Already bound: no second table binding and no extra reference.
        if (m_pBoundInput) return;
        ObjectManager* manager = GetObjectManager();
        InputManager* input = manager ? manager->GetInputManager() : nullptr;
        // Falls back to the environment's input manager when the object manager has none.
        if (!input && g_pEnvironment2) input = g_pEnvironment2->inputManager;
        if (!input) return;
        input->AddRef();
        m_pBoundInput = input;
        input->BindTable(kViewKeys);
        return;
    }
    // Unbinding when nothing is bound does nothing.
    if (!m_pBoundInput) return;
    m_pBoundInput->UnbindTable(kViewKeys);
    m_pBoundInput->Release();
    m_pBoundInput = nullptr;
}

void ViewObject::SetFollowTarget(Object3D* target) {
    // Referencing before releasing keeps a repeated target alive throughout.
    if (target) target->AddRef();
    if (m_pFollowTarget) m_pFollowTarget->Release();
    m_pFollowTarget = target;
}

void ViewObject::SetMarker(Object* marker) {
    if (marker) marker->AddRef();
    if (m_pMarker) m_pMarker->Release();
    m_pMarker = marker;
}

float ViewObject::GetDrawPriority() {
    // Each query also stores kDrawPriority again.
    SetDrawPriority(kDrawPriority);
    return kDrawPriority;
}

void ViewObject::Render(CalcVertexSet* list) { PushRenderCommand(list, RenderCommand::ClearShader, UINT_PTR(0)); }

void ViewObject::Update(float timeStep) {
    Object3D::Update(timeStep);
    // The draw priority is written again on every frame.
    SetDrawPriority(kDrawPriority);
    switch (m_mode) {
    case ModeFree: UpdateFree(timeStep); break;
    case ModePlaced: UpdatePlaced(); break;
    case ModeFollow: UpdateFollow(timeStep); break;
    // An unknown mode leaves the camera unpublished for that frame.
    default: break;
    }
}

void ViewObject::UpdateFree(float timeStep) {
    const float step = timeStep * kFreeSpeed;
    const D3DXVECTOR3 previous = m_eye;
    // Without a bound input manager the eye stays still, but the view is still applied.
    if (InputManager* input = m_pBoundInput) {
        if (input->IsCommandOn(Cmd::kViewLeft)) m_eye.x -= step;
        if (input->IsCommandOn(Cmd::kViewFront)) m_eye.z += step;
        if (input->IsCommandOn(Cmd::kViewRight)) m_eye.x += step;
        if (input->IsCommandOn(Cmd::kViewBack)) m_eye.z -= step;
        if (input->IsCommandOn(Cmd::kViewDown)) m_eye.y -= step;
        if (input->IsCommandOn(Cmd::kViewUp)) m_eye.y += step;
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The identity makes the camera look along +z with +y up.
    ApplyView(identity);
    // A zero timeStep keeps the previous velocity.
    if (timeStep > 0.0f) m_velocity = (m_eye - previous) / timeStep;
}

float ViewObject::SteeringLag(float value, float negativeLimit, float positiveLimit) {
    // A zero limit gives no lag instead of a division by zero.
    if (value < 0.0f) return negativeLimit != 0.0f ? value / negativeLimit : 0.0f;
    return positiveLimit != 0.0f ? -(value / positiveLimit) : 0.0f;
}

D3DXVECTOR3 ViewObject::FollowEye(const D3DXVECTOR3& targetPosition, const D3DXVECTOR3& lag, float speedRate) {
    // k is 1 with no sideways or vertical lag, and falls to 0 at a lag length of 1.
    const float k = std::clamp(1.0f - std::sqrt(lag.x * lag.x + lag.y * lag.y), 0.0f, 1.0f);
    // A speed rate of 1 widens the sideways and vertical swing by a factor of 1.8.
    const float speed = 1.0f + 0.8f * speedRate;
    // This offset is in world axes, not rotated by the target. For example, lag (0.5, 0, 0) at
    // rate 0 gives k 0.5, an offset of (10, 1.5, 0) and an eye at target + (10, 2.5, -15).
    const D3DXVECTOR3 offset(speed * 20.0f * lag.x, speed * 10.0f * (lag.y + 0.3f * k), 7.0f * lag.z);
    return targetPosition + kFollowOffset + offset;
}

void ViewObject::DecayShake(D3DXVECTOR3& amplitude, float step) {
    // Each axis moves toward zero by step without crossing it; 0.3 with a step of 0.5 becomes 0.
    for (float* axis : {&amplitude.x, &amplitude.y, &amplitude.z}) {
        if (*axis > 0.0f)
            *axis = std::max(0.0f, *axis - step);
        else if (*axis < 0.0f)
            *axis = std::min(0.0f, *axis + step);
    }
}

void ViewObject::AddShake() {
    // If RandomFloat returns values in 0..1, each axis moves within ±amplitude.
    m_eye.x += (2.0f * RandomFloat() - 1.0f) * m_shakeAmplitude.x;
    m_eye.y += (2.0f * RandomFloat() - 1.0f) * m_shakeAmplitude.y;
    m_eye.z += (2.0f * RandomFloat() - 1.0f) * m_shakeAmplitude.z;
}

void ViewObject::UpdateFollow(float timeStep) {
    // With no target the camera is neither moved nor published.
    if (!m_pFollowTarget) return;

    // The machine's attitude; a followed object that is not the player turns
    // the camera by its own orientation.
    D3DXMATRIX rotation;
    // The attitude stores pitch, yaw and roll in x, y and z, reordered here for the yaw-pitch-roll
    // call.
    if (auto* machine = dynamic_cast<IPlayerView*>(m_pFollowTarget)) {
        const D3DXVECTOR3& attitude = machine->GetAttitude();  // pitch, yaw, roll
        D3DXMatrixRotationYawPitchRoll(&rotation, attitude.y, attitude.x, attitude.z);
    } else {
        D3DXMatrixRotationQuaternion(&rotation, &m_pFollowTarget->GetOrientation());
    }

    const D3DXVECTOR3 previous = m_eye;
    const D3DXVECTOR3 target = m_pFollowTarget->GetWorldPosition();

    D3DXVECTOR3 lag(0.0f, 0.0f, 0.0f);
    float speedRate = 0.0f;
    // The lag comes from the player object, which need not be the followed one. Without a player
    // the lag is zero.
    if (const IPlayerView* player =
            g_pEnvironment2 ? dynamic_cast<const IPlayerView*>(ObjectOf(g_pEnvironment2->player)) : nullptr) {
        const D3DXVECTOR3& steering = player->GetVelocity();
        const D3DXVECTOR3& negative = player->GetVelocityMin();
        const D3DXVECTOR3& positive = player->GetVelocityMax();
        lag.x = SteeringLag(steering.x, negative.x, positive.x);
        lag.y = SteeringLag(steering.y, negative.y, positive.y);
        lag.z = SteeringLag(steering.z, negative.z, positive.z);
        speedRate = player->GetSpeedRate();
    }
    m_eye = FollowEye(target, lag, speedRate);
    // Measured once the lag is in: the eye of a machine in steady straight
    // flight does not move up or down.
    if (timeStep > 0.0f) m_velocity = (m_eye - previous) / timeStep;

    // The shake is added after velocity is measured, so the velocity never includes it.
    AddShake();
    // The amplitude shrinks by timeStep on each update, so an amplitude of 1 dies out after one
    // unit of time.
    DecayShake(m_shakeAmplitude, timeStep);

    ApplyView(rotation);
    D3DXQuaternionRotationMatrix(&m_orientation, &rotation);
}

void ViewObject::UpdatePlaced() {
    D3DXMATRIX rotation;
    // In placed mode the orientation only turns the up vector; the view direction comes from the
    // look-at point.
    D3DXMatrixRotationQuaternion(&rotation, &m_orientation);
    m_eye = m_areaPos.ToWorld();
    m_lookAt = m_placedLookAt.ToWorld();
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXVec3TransformNormal(&m_up, &up, &rotation);
    AddShake();
    // ApplyView is skipped here, so m_areaPos stays at the placed position rather than the shaken
    // eye.
    PublishCamera();
}

void ViewObject::ApplyView(const D3DXMATRIX& rotation) {
    const D3DXVECTOR3 front(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 direction;
    D3DXVec3TransformNormal(&direction, &front, &rotation);
    // The look-at point sits one unit ahead of the eye along the rotated +z.
    m_lookAt = m_eye + direction;
    D3DXVec3TransformNormal(&m_up, &up, &rotation);
    // The area position follows the eye, and the sound listener reads it.
    m_areaPos = AreaPos::FromWorld(m_eye);
    PublishCamera();
}

void ViewObject::PublishCamera() {
    if (SoundManager* sound = g_pEnvironment2 ? g_pEnvironment2->soundManager : nullptr)
        sound->SetListenerPosition(m_areaPos);
    if (ObjectManager* manager = GetObjectManager()) {
        manager->SetCamera(m_eye, m_lookAt, m_up);
        // The matrices are recomputed right after the camera is set; ScoreMarker's projection
        // reads them.
        manager->UpdateMatrices();
    }
}

// Implicit upcast to the counted-object interface.
IUnknown* CountedOf(ViewObject* view) { return view; }
