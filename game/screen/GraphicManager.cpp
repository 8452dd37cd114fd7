/*
 * Owns the dialogue overlay's pieces and feeds them dialogue lines. Initialize makes the dialogue
 * font, eight counted GraphicObject windows and the counted spell banner, then publishes this
 * manager in the game state. ReleaseAll undoes this in reverse order, and the destructor calls it.
 * ApplySpeakSet turns one SpeakSet into requests on windows 0 to 3. The windows reach back through
 * GetFont for the font they draw text with.
 */
#include "game/screen/GraphicManager.h"

#include "engine/assets/CharaSelectFonts.h"
#include "engine/assets/FontManager.h"
#include "engine/core/RenderObject.h"
#include "engine/core/render/ObjectManager.h"
#include "engine/core/render/RenderStage.h"
#include "game/screen/GraphicObject.h"
#include "game/screen/GraphicObject_Spell.h"
#include "game/state/Environment2.h"

using namespace Quorvex;

namespace {

// One row of the speaker colour table: a portrait key and the ARGB text colour used for that
// speaker.
struct SpeakerColor {
    const char* key;
    uint32_t color;
};
constexpr SpeakerColor kSpeakerColors[] = {
    {"velrin", 0xFFFFFF80},  {"velrin_koma", 0xFFFFFF80}, {"bramel", 0xFF80FFFF}, {"dweli", 0xFF8080FF},
    {"dweli2", 0xFF8080FF},  {"fesko", 0xFF8080FF},       {"fesko2", 0xFF8080FF}, {"pentra", 0xFF8080FF},
    {"pentra2", 0xFF8080FF}, {"gralle", 0xFF8080FF},      {"orsel", 0xFF8080FF},  {"toska", 0xFF8080FF},
};

// Takes a window out of its stage and out of the object manager, then drops
// the reference held on it.
template <class T>
void DropWindow(T*& window) {
    // The pointer is taken by reference and nulled, so calling ReleaseAll again finds nothing left
    // to drop.
    if (!window) return;
    if (RenderStage* stage = window->GetRenderStage()) stage->SubObject(window);
    window->RequestRemove(true);
    window->Release();
    window = nullptr;
}

}  // namespace

GraphicManager::GraphicManager(ObjectManager* objects) : Object(objects, CreateRegister) {}

GraphicManager::~GraphicManager() { ReleaseAll(); }

// Each piece is made only while its pointer is null, so a second call keeps what already exists. A
// failed font returns -1 before any window is made. A failed banner returns -1 with the windows
// already built, and ReleaseAll still drops them.
int GraphicManager::Initialize(int) {
    SetUpdatePriority(kUpdatePriority);
    auto* objects = dynamic_cast<ObjectManager*>(GetManager());
    // 22 pixels at 720, bold, the Gothic face of the dialogues.
    if (!m_pFont) m_pFont = CreateSelectFont(objects);
    if (!m_pFont) return -1;
    for (GraphicObject*& window : m_pWindows) {
        if (window) continue;
        window = new GraphicObject(objects, this);
        window->AddRef();
        // The return value of a window's Initialize is not checked; only the banner's is.
        window->Initialize(0);
    }
    if (!m_pSpell) {
        m_pSpell = new GraphicObject_Spell(objects, this);
        m_pSpell->AddRef();
        if (m_pSpell->Initialize(0) < 0) return -1;
    }
    // This point is reached only when every step succeeded.
    if (g_pEnvironment2) g_pEnvironment2->graphicManager = this;
    return 0;
}

void GraphicManager::ReleaseAll() {
    DropWindow(m_pSpell);
    // The font is released only after every window is gone, and the windows read it through
    // GetFont to draw their text.
    for (int i = kWindowCount - 1; i >= 0; --i) DropWindow(m_pWindows[i]);
    if (m_pFont) m_pFont->Release();
    m_pFont = nullptr;
    // The global is cleared only when it still names this manager, so a newer manager published
    // there is left alone.
    if (g_pEnvironment2 && g_pEnvironment2->graphicManager == this) g_pEnvironment2->graphicManager = nullptr;
}

GraphicObject* GraphicManager::GetWindow(int index) const {
    // An index outside 0 to 7, such as 8 or -1, answers null.
    return index >= 0 && index < kWindowCount ? m_pWindows[index] : nullptr;
}

// Linear search in table order. The first matching key wins.
uint32_t GraphicManager::GetSpeakerTextColor(const std::string& key) {
    for (const SpeakerColor& entry : kSpeakerColors)
        if (key == entry.key) return entry.color;
    return 0xFFFFFFFF;
}

// Left speaking (leftSpeaks 1) puts the left portrait in state 3 and the right one in listening
// state 8. The left text goes to state 1 and the right text to silent state 6, whose picture has
// alpha 0 at rest. Both text windows get the same line.
void GraphicManager::ApplySpeakSet(const SpeakSet& set) {
    const bool left = set.leftSpeaks != 0;
    // Only window 0 is tested; all four windows are made together in Initialize.
    if (!m_pWindows[LeftPortrait]) return;
    m_pWindows[LeftPortrait]->SetLeftPortrait(set.leftKey.c_str(), !left);
    m_pWindows[RightPortrait]->SetRightPortrait(set.rightKey.c_str(), left);
    m_pWindows[LeftText]->SetLeftText(set.text.c_str(), !left);
    m_pWindows[RightText]->SetRightText(set.text.c_str(), left);
    const uint32_t colour =
        set.textColor == kSpeakerColor ? GetSpeakerTextColor(left ? set.leftKey : set.rightKey) : set.textColor;
    // This comes after the text requests because a text request that starts a transition resets
    // the colour to the window's default. Only the speaking window gets the speaker's colour.
    m_pWindows[left ? LeftText : RightText]->SetTextColor(colour);
}
