/*
 * Runs one overlay window as a state machine. Each request goes through Enter, which keeps the old
 * state and starts m_clock at 0. Every Update then calls StepTransition to set the two sprites'
 * pictures and colours, and UpdateLayout to slide them toward their rest place. It then advances
 * the clock at a speed that depends on the state, times the rate, until the clock passes 1 and is
 * set back to -1 (at rest). Render pushes the drawable sprites and queues the object for Draw.
 * Draw then writes the speech text at rest, or fills the screen with the effect colour through the
 * copy-texture shader.
 */
#include "game/screen/GraphicObject.h"

#include <cmath>
#include <cstring>

#include "engine/assets/FontManager.h"
#include "engine/assets/devices/SoundManager.h"
#include "engine/assets/devices/SoundUnit.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/assets/shaders/Shader_CopyTexture.h"
#include "engine/core/Environment.h"
#include "engine/core/render/DrawBuilders.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderStage.h"
#include "game/screen/GraphicManager.h"
#include "game/screen/GraphicUnits.h"
#include "game/state/Environment2.h"

using namespace Quorvex;

namespace {


// Picture sizes in layout units: a portrait fills the height, a speech
// window half of it.
constexpr float kPictureWidth = 1.4222222f;
constexpr float kPortraitHeight = 1.0f;
constexpr float kSpeechHeight = 0.5f;

// Text offsets inside the speech window picture, left and right layout.
constexpr float kLeftTextX = 0.30555555f;
constexpr float kRightTextX = 0.13472222f;
constexpr float kTextY = 0.24027778f;

// Maps picture keys to material resource names for FindGraphicMaterial. "speak" is the key
// RequestText uses for the speech window picture.
struct KeyMaterial {
    const char* key;
    const char* material;
};
constexpr KeyMaterial kKeyMaterials[] = {
    {"speak", "matSpeak"},
    {"velrin", "matVelrin"},
    {"velrin_koma", "matVelrinKoma"},
    {"bramel", "matBramel2"},
    {"dweli", "matDweli"},
    {"dweli2", "matDweli2"},
    {"spellDweli", "matSpellDweli"},
    {"fesko", "matFesko"},
    {"spellFesko", "matSpellFesko"},
    {"pentra", "matPentra"},
    {"spellPentra", "matSpellPentra"},
    {"gralle", "matGralle"},
    {"spellGralle", "matSpellGralle"},
    {"orsel", "matOrsel"},
    {"spellOrsel", "matSpellOrsel"},
    {"toska", "matToska"},
    {"spellToska", "matSpellToska"},
};

// The right-hand states 2, 4, 6, 8 and 10 are mirrored and placed from the right edge. For
// example, 4 is mirrored, while 3 and 12 are not.
bool IsMirrored(int state) { return state >= 2 && state <= 10 && state % 2 == 0; }
// States 11 to 13 draw no sprites, only the full-screen colour.
bool IsScreenEffect(int state) { return state >= GraphicObject::StateFlash && state <= GraphicObject::StateFadeFrom; }
bool IsCutIn(int state) { return state == GraphicObject::StateCutIn || state == GraphicObject::StateCutInMirrored; }
// The text states 1, 2, 5 and 6 use the half-height speech picture.
bool IsSpeech(int state) { return state == 1 || state == 2 || state == 5 || state == 6; }

// Clock speed per second of a state (before the rate).
float ClockSpeed(int state) {
    // A clock speed of 2 means the states up to 8 finish in 0.5 s. The cut-ins and the flash (9 to
    // 11) take 2 s, and the fades take 1 s. Each of these is divided by the rate, so a fade at
    // rate 0.5 lasts 2 s.
    if (state <= 8) return 2.0f;
    if (state <= 11) return 0.5f;
    return 1.0f;
}

// The picture slides from start to rest only when the previous state is listed in from, or when
// always is set.
struct Layout {
    D3DXVECTOR2 rest;
    D3DXVECTOR2 start;
    int from[3];  // previous states that use the start position
    bool always;
};

// Rest and start positions of an unmirrored picture.
Layout LayoutOf(int state) {
    const D3DXVECTOR2 origin(0.0f, 0.0f), speech(0.0f, 0.5f), aside(-0.0833333f, 0.5555556f),
        back(-0.0833333f, 0.0555556f);
    switch (state) {
    case 1:
    // Example: entering 1 from silent state 5 slides from aside to speech, because 5 is in the
    // list. Entering 1 from state 3 starts at rest and does not slide.
    case 2: return {speech, aside, {0, 5, 6}, false};
    case 5:
    case 6: return {aside, speech, {0, 1, 2}, false};
    case 7:
    case 8: return {back, origin, {0, 3, 4}, false};
    case 9:
    // The cut-ins always sweep across the screen, from x -0.889 to 0.889. For state 10 the
    // mirroring reverses the direction.
    case 10: return {D3DXVECTOR2(0.8888889f, 0.0f), D3DXVECTOR2(-0.8888889f, 0.0f), {-1, -1, -1}, true};
    // Also used for state 0, the portrait states 3 and 4, and the effects. The effects never reach
    // UpdateLayout.
    default: return {origin, back, {0, 7, 8}, false};
    }
}

// Falls back to 16:9 when there is no environment.
float Aspect() { return g_pEnvironment ? g_pEnvironment->GetAspect() : 16.0f / 9.0f; }

// A sprite is drawn only when it has a material and its alpha byte is not zero. ClearSprite fails
// both tests.
bool Drawable(const Sprite2DInfo& sprite) { return sprite.GetMaterial() && (sprite.color >> 24) != 0; }

}  // namespace

GraphicObject::GraphicObject(ObjectManager* objects, GraphicManager* owner)
    : RenderObject(objects, CreateRegister), m_pManager(owner) {}

GraphicObject::~GraphicObject() { ReleaseEffectTexture(); }

// Update, Render and Draw forward to these callbacks, so they do nothing until Initialize has
// bound them to this object.
int GraphicObject::Initialize(int) {
    SetUpdatePriority(kUpdatePriority);
    JoinSprite2DStage(this);
    ClearSprite(m_spriteA);
    ClearSprite(m_spriteB);
    m_clock = -1.0f;
    m_currentKey.clear();
    m_incomingKey.clear();
    m_rate = 1.0f;
    m_update = [this](float dt) { OnUpdate(dt); };
    m_render = [this](CalcVertexSet& list) { OnRender(list); };
    m_draw = [this] { OnDraw(); };
    m_state = StateIdle;
    m_previousState = StateIdle;
    m_textColor = 0xFFFFFFFF;
    return 0;
}

void GraphicObject::Update(float timeStep) {
    if (m_update) m_update(timeStep);
}

void GraphicObject::Render(CalcVertexSet* list) {
    // A null list is skipped.
    if (list && m_render) m_render(*list);
}

void GraphicObject::Draw() {
    if (IDirect3DDevice9* device = GetDevice()) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    if (m_draw) m_draw();
}

// Ties draw order to the current state. For example, a window in state 12 reports 512 and one in
// state 3 reports 503.
float GraphicObject::GetDrawPriority() {
    const float priority = 500.0f + static_cast<float>(m_state);
    SetDrawPriority(priority);
    return priority;
}

// ---------------------------------------------------------------------------
// Requests

void GraphicObject::Enter(int state) {
    // The previous state is kept so that the outgoing picture fades with that state's colours and
    // so that UpdateLayout can pick the start position.
    m_previousState = m_state;
    m_state = state;
    m_clock = 0.0f;
}

// A null key counts as empty, and an empty key clears the picture at the end of the transition.
void GraphicObject::RequestPortrait(int state, const char* key) {
    const std::string name = key ? key : "";
    // While a transition runs, the request is compared with the incoming key; at rest it is
    // compared with the shown key. Repeating a request every frame therefore never restarts the
    // clock.
    const std::string& shown = m_clock >= 0.0f ? m_incomingKey : m_currentKey;
    if (m_state == state && name == shown) return;
    Enter(state);
    m_incomingKey = name;
    m_rate = 1.0f;
    m_effectColor = D3DXCOLOR();
}

// Compared against the stored line, not the key. An empty line makes the incoming key empty, so
// the speech picture is cleared at the end. Any other line uses the "speak" picture.
void GraphicObject::RequestText(int state, const wchar_t* text, D3DCOLOR colour) {
    const std::wstring line = text ? text : L"";
    if (m_state == state && line == m_text) return;
    Enter(state);
    m_incomingKey = line.empty() ? "" : "speak";
    m_text = line;
    m_textColor = colour;
    m_rate = 1.0f;
    m_effectColor = D3DXCOLOR();
}

void GraphicObject::SetLeftPortrait(const char* key, bool listening) {
    RequestPortrait(listening ? StateLeftListening : StateLeftPortrait, key);
}

void GraphicObject::SetRightPortrait(const char* key, bool listening) {
    RequestPortrait(listening ? StateRightListening : StateRightPortrait, key);
}

void GraphicObject::SetLeftText(const wchar_t* text, bool silent) {
    RequestText(silent ? StateLeftTextSilent : StateLeftText, text, kLeftTextColor);
}

void GraphicObject::SetRightText(const wchar_t* text, bool silent) {
    RequestText(silent ? StateRightTextSilent : StateRightText, text, kRightTextColor);
}

void GraphicObject::ShowSpellCutIn(const char* key) {
    const std::string name = key ? key : "";
    // Any request is ignored while a state 10 cut-in is running, whatever its key. At rest, only a
    // request with the same current key is ignored.
    if (m_state == StateCutInMirrored && (m_clock >= 0.0f || m_currentKey == name)) return;
    Enter(StateCutInMirrored);
    m_incomingKey = name;
    m_rate = 1.0f;
    m_effectColor = D3DXCOLOR();
    // The sound plays only when the request was accepted.
    PlaySpellSound();
}

// Nothing plays when the sound manager or the "spell" sound is missing, or when its interval check
// blocks the current time. Stopping first makes PLAY_REWIND start the sound from the beginning.
// The play time is recorded for the next interval check.
void GraphicObject::PlaySpellSound() {
    SoundManager* sounds = g_pEnvironment2 ? g_pEnvironment2->soundManager : nullptr;
    SoundUnit* sound = sounds ? sounds->FindSound(L"spell") : nullptr;
    if (!sound || sound->IsIntervalBlocked(timeGetTime())) return;
    sound->Stop();
    sound->Play(SoundUnit::PLAY_REWIND);
    sound->SetLastPlayTime(timeGetTime());
}

void GraphicObject::RequestEffect(int state, const D3DXCOLOR& colour, float rate) {
    // Repeated requests change nothing, except that a finished flash has left
    // nothing on screen: the next spell attack's flash runs again.
    if (m_state == state && (state != StateFlash || m_clock >= 0.0f)) return;
    Enter(state);
    // Effects show no picture, so the incoming key is dropped. Any earlier effect texture is
    // released before the new colour and rate take over.
    m_incomingKey.clear();
    ReleaseEffectTexture();
    m_effectColor = colour;
    m_rate = rate;
}

void GraphicObject::StartColorFlash(const D3DXCOLOR& colour) { RequestEffect(StateFlash, colour, 1.0f); }

void GraphicObject::StartFadeToColor(const D3DXCOLOR& colour, float rate) {
    RequestEffect(StateFadeTo, colour, rate);
}

void GraphicObject::StartFadeFromColor(const D3DXCOLOR& colour, float rate) {
    RequestEffect(StateFadeFrom, colour, rate);
}

// Nulled after release so that the destructor and later requests do not release it twice.
void GraphicObject::ReleaseEffectTexture() {
    if (m_pEffectTexture) m_pEffectTexture->Release();
    m_pEffectTexture = nullptr;
}

// ---------------------------------------------------------------------------
// Pictures

const char* GraphicObject::MaterialOfKey(const std::string& key) {
    // Linear search; the first match wins, and "" is returned when no key matches.
    for (const KeyMaterial& entry : kKeyMaterials)
        if (key == entry.key) return entry.material;
    return "";
}

// Listening states 7 and 8 are shown at half brightness and half alpha. Silent speech states 5 and
// 6 have alpha 0, so they are invisible at rest. Speaking text states 1 and 2 have alpha 0.7, and
// every other state is opaque white. During a cross-fade the factor scales only the alpha: leaving
// state 3 at clock 0.25 gives alpha 0.75.
D3DCOLOR GraphicObject::RestColor(int state, float alphaFactor) {
    float brightness = 1.0f, alpha = 1.0f;
    if (state == 7 || state == 8)
        brightness = 0.5f, alpha = 0.5f;
    else if (state == 5 || state == 6)
        brightness = 0.5f, alpha = 0.0f;
    else if (state == 1 || state == 2)
        alpha = 0.7f;
    return ColorFromFloats(alpha * alphaFactor, brightness, brightness, brightness);
}

// Both the zero colour and the null material make Drawable false.
void GraphicObject::ClearSprite(Sprite2DInfo& sprite) {
    sprite.color = 0;
    sprite.SetMaterial(nullptr);
}

void GraphicObject::SetSpriteKey(const std::string& key, Sprite2DInfo& sprite, int state) {
    if (key.empty()) {
        ClearSprite(sprite);
        return;
    }
    // Every field is reset here. UpdateLayout overwrites x and y each frame.
    sprite.x = 0.0f;
    sprite.y = 0.0f;
    sprite.color = 0xFFFFFFFF;
    sprite.width = kPictureWidth;
    sprite.height = kPortraitHeight;
    SetUVRect(sprite.uv, 0.0f, 1.0f, 1.0f, 0.0f);
    sprite.centered = 0;
    sprite.reverseAngle = 1;
    sprite.sizeAsStored = 1;
    sprite.SetMaterial(FindGraphicMaterial(GetManager(), MaterialOfKey(key)));
    // Mirrored states swap the UV entries in pairs, which mirrors the picture.
    if (IsMirrored(state)) {
        std::swap(sprite.uv[0], sprite.uv[1]);
        std::swap(sprite.uv[2], sprite.uv[3]);
    }
    // The speech height replaces the portrait height set above.
    if (IsSpeech(state)) sprite.height = kSpeechHeight;
}

// ---------------------------------------------------------------------------
// Frame

void GraphicObject::OnUpdate(float timeStep) {
    // StepTransition runs before the clock advances, so the first update after Enter sees the
    // clock at exactly 0. The effects skip layout because they have no sprites to place.
    StepTransition();
    if (!IsScreenEffect(m_state)) UpdateLayout();
    if (m_clock >= 0.0f) m_clock += timeStep * ClockSpeed(m_state) * m_rate;
}

void GraphicObject::StepTransition() {
    if (m_clock < 0.0f) return;
    // Both sprites stay cleared. At clock 1 the effect comes to rest, and GetScreenColor then
    // keeps a fade-to at full colour.
    if (IsScreenEffect(m_state)) {
        ClearSprite(m_spriteA);
        ClearSprite(m_spriteB);
        if (m_clock >= 1.0f) m_clock = -1.0f;
        return;
    }
    // The cut-in never becomes m_currentKey. At clock 1 both sprites are cleared, so nothing
    // remains on screen.
    if (IsCutIn(m_state)) {
        if (m_clock == 0.0f) {
            SetSpriteKey(m_currentKey, m_spriteA, m_previousState);
            SetSpriteKey(m_incomingKey, m_spriteB, m_state);
        }
        if (m_clock >= 1.0f) {
            m_clock = -1.0f;
            ClearSprite(m_spriteA);
            ClearSprite(m_spriteB);
            return;
        }
        // Only the incoming sprite shows, rising and falling. At clock 0.5, for example, s is 1,
        // giving alpha 0.9 at full brightness. At clock 0 and clock 1 the alpha is 0.
        const float s = std::sin(D3DX_PI * m_clock);
        m_spriteA.color = 0;
        m_spriteB.color = ColorFromFloats(0.9f * s, s, s, s);
        return;
    }
    // The transition ends: the incoming key becomes current and is laid out again in the new state
    // at its rest colour, and the second sprite is dropped.
    if (m_clock >= 1.0f) {
        m_currentKey = m_incomingKey;
        m_incomingKey.clear();
        SetSpriteKey(m_currentKey, m_spriteA, m_state);
        ClearSprite(m_spriteB);
        m_spriteA.color = RestColor(m_state);
        m_clock = -1.0f;
        return;
    }
    // Pictures are loaded only on the first frame, when the clock is exactly 0. This works because
    // OnUpdate advances the clock after this call.
    if (m_clock == 0.0f) {
        SetSpriteKey(m_currentKey, m_spriteA, m_previousState);
        SetSpriteKey(m_incomingKey, m_spriteB, m_state);
    }
    // Example: at clock 0.4, moving from state 3 to state 7, A has alpha 0.6 at full brightness. B
    // has alpha 0.5 × 0.4 = 0.2 at half brightness.
    m_spriteA.color = RestColor(m_previousState, 1.0f - m_clock);
    m_spriteB.color = RestColor(m_state, m_clock);
}

// Both sprites share one position. Example: entering state 2 from state 6 at clock 0.5 moves from
// aside (-0.083, 0.556) halfway to speech (0, 0.5), giving (-0.042, 0.528). Mirroring at 16:9 then
// gives x = 1.778 + 0.042 - 1.422 = 0.397.
void GraphicObject::UpdateLayout() {
    const Layout layout = LayoutOf(m_state);
    bool fromStart = layout.always;
    for (int from : layout.from) fromStart = fromStart || from == m_previousState;
    const D3DXVECTOR2 start = fromStart ? layout.start : layout.rest;
    D3DXVECTOR2 position = layout.rest;
    // When the window is at rest (clock -1), the sprites sit at the rest position.
    if (m_clock >= 0.0f && m_clock <= 1.0f) position = start + (layout.rest - start) * m_clock;
    const bool mirrored = IsMirrored(m_state);
    for (Sprite2DInfo* sprite : {&m_spriteA, &m_spriteB}) {
        sprite->x = mirrored ? Aspect() - position.x - sprite->width : position.x;
        sprite->y = position.y;
    }
}

// A is pushed whenever it is drawable, B only while a transition runs. The draw object is always
// pushed so that Draw runs every frame.
void GraphicObject::OnRender(CalcVertexSet& list) {
    PushRenderStatePreset(&list, ShaderManager::BlendAlpha);
    if (Drawable(m_spriteA)) PushSprite2D(&list, m_spriteA);
    if (m_clock >= 0.0f && Drawable(m_spriteB)) PushSprite2D(&list, m_spriteB);
    // The text and the full-screen passes are drawn on the main thread.
    PushDrawObject(&list, this);
}

// A flash follows sin(π·clock): at clock 0.5 the factor is 1, and at rest it is 0. A fade-to stays
// at factor 1 once it is at rest, and a fade-from stays at 0. The product scales alpha as well as
// colour.
D3DXCOLOR GraphicObject::GetScreenColor() const {
    float factor = 0.0f;
    if (m_state == StateFlash && m_clock >= 0.0f)
        factor = std::sin(D3DX_PI * m_clock);
    else if (m_state == StateFadeTo)
        factor = m_clock >= 0.0f ? m_clock : 1.0f;
    else if (m_state == StateFadeFrom)
        factor = m_clock >= 0.0f ? 1.0f - m_clock : 0.0f;
    return m_effectColor * factor;
}

void GraphicObject::OnDraw() {
    // Text is drawn only by the speaking states 1 and 2, and only at rest. The silent states never
    // draw it. The text is placed relative to sprite A and converted from screen ratios to pixels.
    if (m_clock < 0.0f && (m_state == StateLeftText || m_state == StateRightText)) {
        FontManager* font = m_pManager ? m_pManager->GetFont() : nullptr;
        if (!font || m_text.empty() || !g_pEnvironment) return;
        const float x = m_spriteA.x + (m_state == StateLeftText ? kLeftTextX : kRightTextX);
        const float y = m_spriteA.y + kTextY;
        font->DrawText(static_cast<int>(g_pEnvironment->XFromScreenRatio(x)),
                       static_cast<int>(g_pEnvironment->YFromScreenRatio(y)), m_text.c_str(), m_textColor);
        return;
    }
    if (!IsScreenEffect(m_state)) return;
    const D3DXCOLOR colour = GetScreenColor();
    // A colour with alpha 0 means nothing to lay over the screen, so the shader is not touched.
    if (colour.a <= 0.0f) return;
    auto* objects = dynamic_cast<ObjectManager*>(GetManager());
    ShaderManager* shaders = objects ? objects->GetShaderManager() : nullptr;
    // The object manager's shader manager is preferred, with the game state's as the fallback.
    if (!shaders && g_pEnvironment2) shaders = g_pEnvironment2->shaderManager;
    auto* copy = shaders ? dynamic_cast<Shader_CopyTexture*>(shaders->GetShader("CopyTexture")) : nullptr;
    if (!copy) return;
    copy->m_fillColor[0] = colour.r;
    copy->m_fillColor[1] = colour.g;
    copy->m_fillColor[2] = colour.b;
    copy->m_fillColor[3] = colour.a;
    copy->SetTexture(m_pEffectTexture);
    copy->Apply(nullptr, -1, -1);
    // The texture is unset after Apply so the shared shader does not keep it bound.
    copy->SetTexture(nullptr);
}
