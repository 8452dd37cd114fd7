// The scene tree's part that makes and holds the asset side's services:
// input, sound, shaders, resources and the font. It lives beside those classes
// so that engine/core names them only by declaration; the rest of SceneBase is
// in engine/core/SceneBase.cpp.
#include <new>

#include "engine/assets/FontManager.h"
#include "engine/assets/ResourceManager.h"
#include "engine/assets/devices/InputManager.h"
#include "engine/assets/devices/SoundManager.h"
#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/DeviceSetup.h"
#include "engine/core/Environment.h"
#include "engine/core/MessageTable.h"
#include "engine/core/SceneBase.h"

namespace Quorvex {

namespace {

constexpr const wchar_t* kServicesInitializeSource = L"SceneBase::Initialize";

}  // namespace

void SceneBase::HoldAssetServices(InputManager* input, FontManager* font, ShaderManager* shaders,
                                  ResourceManager* resources, SoundManager* sound) {
    HoldReference(m_pInputManager, input);
    HoldReference(m_pFontManager, font);
    HoldReference(m_pShaderManager, shaders);
    HoldReference(m_pResourceManager, resources);
    HoldReference(m_pSoundManager, sound);
}

bool SceneBase::CreateInputManager() {
    if (m_pInputManager) return true;
    InputManager* manager = new (std::nothrow) InputManager();
    if (!manager) return false;
    HoldReference(m_pInputManager, manager);
    m_owned.insert(m_pInputManager);
    const WinMainParam* start = g_pEnvironment->GetWinMainParam();
    const HWND window = m_pWindowRecord ? m_pWindowRecord->window : nullptr;
    if (m_pInputManager->Initialize(window, start ? start->instance : nullptr) < 0) {
        MessageTable::Log(MessageId::InputManagerInitializeFailed, kServicesInitializeSource);
        DropReference(m_pInputManager);
        return false;
    }
    return true;
}

bool SceneBase::CreateSoundManager() {
    if (m_pSoundManager || !g_pEnvironment->IsCreateSoundManager()) return true;
    HoldReference(m_pSoundManager, new SoundManager());
    m_owned.insert(m_pSoundManager);
    return SUCCEEDED(m_pSoundManager->Initialize(g_pEnvironment->GetWindow()));
}

bool SceneBase::CreateShaderManager() {
    if (m_pShaderManager || !g_pEnvironment->IsCreateShaderManager()) return true;
    HoldReference(m_pShaderManager, new ShaderManager());
    m_owned.insert(m_pShaderManager);
    m_pShaderManager->SetDevice(m_pDevice);
    if (m_pShaderManager->LoadShader_Water() < 0 || m_pShaderManager->LoadShader_CopyTexture() < 0) {
        MessageTable::Log(MessageId::ShaderManagerInitializeFailed, kServicesInitializeSource);
        return false;
    }
    MessageTable::Log(MessageId::ShaderManagerCreated, kServicesInitializeSource);
    return true;
}

bool SceneBase::CreateResourceManager() {
    if (m_pResourceManager || !g_pEnvironment->IsCreateResourceManager()) return true;
    HoldReference(m_pResourceManager, new ResourceManager());
    m_owned.insert(m_pResourceManager);
    return m_pResourceManager->Initialize(m_pDevice, m_pShaderManager) >= 0;
}

bool SceneBase::CreateFontManager() {
    if (m_pFontManager) return true;
    HoldReference(m_pFontManager, new FontManager());
    m_owned.insert(m_pFontManager);
    if (m_pFontManager->CreateFont(m_pDevice, 12, 2) < 0) {
        MessageTable::Log(MessageId::TextOutputInitializeFailed, kServicesInitializeSource);
        DropReference(m_pFontManager);
        return false;
    }
    SetGlobalFontManager(m_pFontManager);
    return true;
}

void SceneBase::DropAssetServices() {
    DropReference(m_pResourceManager);
    DropReference(m_pShaderManager);
    if (IsOwned(m_pFontManager) && GetGlobalFontManager() == m_pFontManager) SetGlobalFontManager(nullptr);
    DropReference(m_pFontManager);
    DropReference(m_pInputManager);
    DropReference(m_pSoundManager);
}

void SceneBase::LendAssetServices(ObjectManager::InitParam& param) const {
    param.inputManager = m_pInputManager;
    param.resourceManager = m_pResourceManager;
    param.shaderManager = m_pShaderManager;
}

void SceneBase::UpdateDevices() {
    if (m_pInputManager) m_pInputManager->Update();
    if (m_pSoundManager) m_pSoundManager->UpdateListener();
}

void SceneBase::DrawOverlayText(const wchar_t* text) {
    if (FontManager* font = GetGlobalFontManager()) font->DrawText(0, 0, text, 0xFFFFFFFF);
}

}  // namespace Quorvex
