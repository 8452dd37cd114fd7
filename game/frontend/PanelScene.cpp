/*
 * A base for the 2-D panel scenes. It sets the scene up with its own object manager, keeps a
 * counted reference to the game manager from the start argument and registers a 2-D sprite render
 * group. It also binds and unbinds one input table, steps a wrapping menu row while moving the
 * label highlight, sets the sampler filters before rendering and can swallow Escape.
 */
#include "game/frontend/PanelScene.h"

#include "engine/assets/RenderGroups.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/core/render/ObjectManager.h"
#include "game/frontend/PanelSprSet.h"
#include "game/screen/SceneObjectParam.h"
#include "game/state/InputCommands.h"
#include "game/state/SceneRequests.h"

using namespace Quorvex;

PanelScene::PanelScene(const char* name) {
    m_name = name;
    // Siblings of one render order draw in creation order: a panel left at
    // the title's order would be drawn under the title's sky.
    SetRenderOrder(kRenderOrder);
    m_objectManagerCreation = CreateOwn;
    m_areaManagerCreation = CreateNone;
    m_objectManagerParam = OneJobObjects(4);
}

PanelScene::~PanelScene() {
    // The bindings are undone before the game manager is released.
    Unbind();
    if (m_pGameManager) m_pGameManager->Release();
    m_pGameManager = nullptr;
}

int PanelScene::StartPanel(void* param, const char* groupName) {
    // A non-null param is taken to be a SceneRequests::StartParam.
    SceneRequests* manager = param ? static_cast<SceneRequests::StartParam*>(param)->gameManager : nullptr;
    // The new manager gets AddRef before the old one is released, so restarting with the same
    // manager never drops its count to zero in between.
    if (manager) manager->AddRef();
    if (m_pGameManager) m_pGameManager->Release();
    m_pGameManager = manager;

    ObjectManager* objects = GetObjectManager();
    if (!objects) return -1;
    auto* group = new RenderGroupSprite2D();
    group->AddRef();
    const int result = group->Initialize(objects, groupName, 6000, 0);
    // The reference taken here is given back right after Initialize, so the scene keeps no pointer
    // to the group.
    group->Release();
    return result < 0 ? -1 : 0;
}

void PanelScene::BindCommands(std::span<const Binding> table) {
    // Unbinding first makes a new table replace the old one instead of adding to it.
    Unbind();
    InputManager* input = GetInputManager();
    if (!input) return;
    input->BindTable(table);
    // Only the span is stored, so the table it views must outlive the binding.
    m_bindings = table;
}

void PanelScene::Unbind() {
    if (InputManager* input = GetInputManager()) input->UnbindTable(m_bindings);
    // Clearing the span means a later Unbind, such as the one in the destructor, unbinds nothing
    // more.
    m_bindings = {};
}

void PanelScene::Finish() {
    SetFinished(true);
    if (SceneBase* parent = GetParent()) parent->RequestSubScene(this);
}

int PanelScene::Wrap(int value, int low, int high) {
    // Wrap(0,1,5) gives 5 and Wrap(6,1,5) gives 1; a value further out, such as −3, also goes to
    // high.
    if (value < low) return high;
    if (value > high) return low;
    return value;
}

int PanelScene::StepRow(int row, int count, bool up, bool down) {
    if (up) return Wrap(row - 1, 1, count);
    if (down) return Wrap(row + 1, 1, count);
    return row;
}

int PanelScene::StepRowByInput(int row, int count, Quorvex::RenderObjectSpr2D* const* labels) {
    InputManager* input = GetInputManager();
    if (!input) return row;
    const int next =
        StepRow(row, count, input->IsCommandPressed(Cmd::kPanelUp), input->IsCommandPressed(Cmd::kPanelDown));
    // Rows run from 1 to count and index labels directly, so a non-null table needs count+1
    // entries.
    if (next != row && labels) PanelSprSet::MoveHighlight(labels[row], labels[next]);
    return next;
}

void PanelScene::Render() {
    if (IDirect3DDevice9* device = GetDevice()) {
        // Crisp when drawn larger; drawn smaller (a small window) each pixel
        // blends its texels, so thin strokes of the labels never drop out.
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    SceneBase::Render();
}

bool PanelScene::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool handled = SceneBase::MsgProc(window, message, wParam, lParam);
    // The base handler always runs first; only the result changes, and it reports the Escape
    // key-down as handled.
    if (m_consumeEscape && message == WM_KEYDOWN && wParam == VK_ESCAPE) return true;
    return handled;
}
