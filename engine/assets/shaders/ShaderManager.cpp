/*
 * Keeps the registry of named shaders, with one reference per entry owned by the map, and the
 * device states they share: fog and the blend preset. Each map access takes m_mapLock, while
 * releases and fog notifications run outside it. Fog goes to the device and to every registered
 * shader; SetFogOff turns it off without forgetting the stored setting. The Load functions
 * register a shader only when its effect loads.
 */
#include "engine/assets/shaders/ShaderManager.h"

#include <vector>

#include "engine/assets/shaders/Shader_CopyTexture.h"
#include "engine/assets/shaders/Shader_Water.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"

namespace Quorvex {

namespace {

struct BlendFactors {
    D3DBLEND source;
    D3DBLEND destination;
};

// Presets 1 to 9.
const BlendFactors kBlendModes[9] = {
    {D3DBLEND_ONE, D3DBLEND_ZERO},        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE},    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},   {D3DBLEND_ONE, D3DBLEND_ONE},
    {D3DBLEND_DESTCOLOR, D3DBLEND_ONE},   {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
};

}  // namespace

bool ShaderManager::GetBlendFactors(int mode, D3DBLEND* source, D3DBLEND* destination) {
    // Presets are 1-based, so mode 3 reads entry 2, SRCALPHA over ONE. Any other mode leaves both
    // outputs untouched and returns false.
    if (mode < 1 || mode > 9) return false;
    if (source) *source = kBlendModes[mode - 1].source;
    if (destination) *destination = kBlendModes[mode - 1].destination;
    return true;
}

ShaderManager::ShaderManager() = default;

ShaderManager::~ShaderManager() {
    // First entry each time: a shader's destructor may look the map up.
    for (;;) {
        std::string name;
        {
            std::lock_guard<std::mutex> lock(m_mapLock);
            if (m_shaders.empty()) break;
            name = m_shaders.begin()->first;
        }
        RemoveShader(name.c_str());
    }
}

int ShaderManager::AddShader(ShaderAdapter* shader) {
    if (!shader) return -1;
    const std::string name = shader->GetName();
    // The reference is taken before any entry of the same name is removed, so re-adding a shader
    // already registered under that name does not destroy it in between.
    shader->AddRef();
    RemoveShader(name.c_str());
    std::lock_guard<std::mutex> lock(m_mapLock);
    m_shaders[name] = shader;
    return 0;
}

int ShaderManager::RemoveShader(const char* name) {
    if (!name) return 1;
    ShaderAdapter* shader = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mapLock);
        auto it = m_shaders.find(name);
        if (it == m_shaders.end()) return 1;
        shader = it->second;
        m_shaders.erase(it);
    }
    // Released outside the lock: the last release destroys the shader.
    shader->Release();
    return 0;
}

ShaderAdapter* ShaderManager::GetShader(const char* name) const {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> lock(m_mapLock);
    auto it = m_shaders.find(name);
    // The pointer is returned without a new reference, so it stays valid only while the shader
    // remains registered or is held some other way.
    return it == m_shaders.end() ? nullptr : it->second;
}

int ShaderManager::GetShaderCount() const {
    std::lock_guard<std::mutex> lock(m_mapLock);
    return static_cast<int>(m_shaders.size());
}

void ShaderManager::SetFog(const FogParam& fog) {
    m_fog = fog;
    if (m_pDevice) {
        if (fog.enable == 0) {
            m_pDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
        } else {
            m_pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
            m_pDevice->SetRenderState(D3DRS_FOGCOLOR, fog.color);
            m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        }
    }
    // The shaders are told outside the lock, each held for the call.
    std::vector<ShaderAdapter*> shaders;
    {
        std::lock_guard<std::mutex> lock(m_mapLock);
        shaders.reserve(m_shaders.size());
        for (auto& entry : m_shaders) {
            entry.second->AddRef();
            shaders.push_back(entry.second);
        }
    }
    // A shader removed from the map in the meantime stays alive until the Release below.
    for (ShaderAdapter* shader : shaders) {
        shader->SetFog(fog);
        shader->Release();
    }
}

void ShaderManager::ReapplyFog() {
    const FogParam fog = m_fog;
    SetFog(fog);
}

void ShaderManager::SetFogOff() {
    const FogParam stored = m_fog;
    FogParam off = stored;
    off.enable = 0;
    SetFog(off);
    // SetFog stored the disabled copy, so the earlier setting is put back; ReapplyFog can then
    // turn fog on again exactly as it was.
    m_fog = stored;
}

int ShaderManager::SetBlendMode(int mode) {
    // A repeat of the current mode returns at once without touching the device. The mode is
    // remembered even when there is no device, and a mode outside 1 to 9 sets no states.
    if (mode == m_blendMode) return 0;
    m_blendMode = mode;
    D3DBLEND source, destination;
    if (!m_pDevice || !GetBlendFactors(mode, &source, &destination)) return 0;
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, source);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, destination);
    return 0;
}

int ShaderManager::LoadShader_Water() {
    Shader_Water* shader = new Shader_Water(this);
    // The local reference keeps the shader alive through AddShader and through the failure path;
    // the Release at the end drops it whether or not the shader was registered.
    shader->AddRef();
    try {
        // A failed load throws the message text, which is logged below, and skips registration;
        // the function answers 0 in both cases.
        if (shader->LoadShader() < 0) throw MessageTable::GetText(MessageId::EffectLoadFailed);
        AddShader(shader);
    } catch (const wchar_t* text) {
        MessageLogManager::Instance().Log(LogLevel::Error, L"ShaderManager::LoadShader_Water", text ? text : L"");
    }
    shader->Release();
    return 0;
}

int ShaderManager::LoadShader_CopyTexture() {
    Shader_CopyTexture* shader = new Shader_CopyTexture(this);
    shader->AddRef();
    try {
        if (shader->LoadShader() < 0) throw MessageTable::GetText(MessageId::EffectLoadFailed);
        AddShader(shader);
    } catch (const wchar_t* text) {
        MessageLogManager::Instance().Log(LogLevel::Error, L"ShaderManager::LoadShader_CopyTexture",
                                          text ? text : L"");
    }
    shader->Release();
    return 0;
}

}  // namespace Quorvex
