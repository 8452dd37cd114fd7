/*
 * Base of the effect-based shaders: LoadFile reads an effect file's bytes exactly as stored, and
 * CreateEffectFromFile compiles them on the manager's device and reports any failure. The class
 * keeps its own reference count through AddRef and Release. Derived shaders call EndTechnique
 * after their passes, and ApplyFogSwitch mirrors a fog setting onto the device and into a boolean
 * effect parameter.
 */
#include "engine/assets/shaders/ShaderAdapter.h"

#include <string>

#include "engine/assets/shaders/ShaderManager.h"
#include "engine/core/FileBytes.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"
#include "engine/core/Utility.h"

namespace Quorvex {

ShaderAdapter::ShaderAdapter(RenderParameter* context, ShaderManager* manager)
    : m_pShaderManager(manager), m_pContext(context) {}

ShaderAdapter::~ShaderAdapter() { SAFE_RELEASE(m_pEffect); }

HRESULT STDMETHODCALLTYPE ShaderAdapter::QueryInterface(REFIID, void** object) {
    if (object) *object = this;
    return S_OK;
}

ULONG STDMETHODCALLTYPE ShaderAdapter::AddRef() { return IncrementReference(); }

ULONG STDMETHODCALLTYPE ShaderAdapter::Release() {
    if (GetReferenceCount() > 1) return DecrementReference();
    // Reached only when the count is one or less, so the name is printed on the release that drops
    // the last reference.
    DebugPrint(L"シェーダーRelease()削除 ID:\"%s\"(addr:%d)\r\n", NarrowToWide(m_name.c_str()), this);
    return DecrementReference();
}

void ShaderAdapter::SetFog(const FogParam&) {}

int ShaderAdapter::ApplyShadow(IPrimitive*) { return 0; }

void ShaderAdapter::EndTechnique() {
    if (m_pEffect) m_pEffect->End();
    IDirect3DDevice9* device = m_pShaderManager ? m_pShaderManager->GetDevice() : nullptr;
    if (!device) return;
    // An effect begun with D3DXFX_DONOTSAVESTATE restores nothing at End, so both shaders are
    // unbound here and later draws do not keep running the effect's shaders.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
}

int ShaderAdapter::LoadFile(const wchar_t* path, std::vector<BYTE>& buffer, DWORD* size) {
    // Effect files are read from exactly the path given: the redirection to
    // scrambled copies never applies to them. (The loader thread may be
    // reading assets meanwhile, so the redirection itself stays as it is.)
    FileBytes bytes;
    std::string why;
    const int result = ReadFileAsIs(path, bytes, size, &why);
    buffer.assign(bytes.begin(), bytes.end());
    // The buffer already holds whatever was read, whether or not the read failed, so the caller
    // must check the result before using it.
    if (result < 0) {
        ReportStop(path, why);
        MessageLogManager::Instance().Log(LogLevel::Error, L"ShaderAdapter::LoadFile", L"ファイルの読み込みに失敗。");
        DebugPrint(L"シェーダファイルのバイナリ読み込みに失敗(filepath: %s )\r\n", path ? path : L"");
        return -1;
    }
    return 0;
}

ID3DXEffect* ShaderAdapter::CreateEffectFromFile(const wchar_t* path) {
    std::vector<BYTE> bytes;
    DWORD size = 0;
    if (LoadFile(path, bytes, &size) < 0) return nullptr;
    IDirect3DDevice9* device = m_pShaderManager ? m_pShaderManager->GetDevice() : nullptr;
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr,
                                        D3DXSHADER_SKIPVALIDATION, nullptr, &effect, &errors);
    std::string reason;
    // Compiler messages become text in every case: after a successful compile they are warnings,
    // which are reported below as a non-fatal failure.
    if (errors) {
        reason = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    if (FAILED(hr) || !effect) {
        // Every failure names the file, the empty one too, which the
        // compiler rejects without a word.
        if (reason.empty()) reason = bytes.empty() ? "the file is empty" : "not an effect the game can use";
        ReportStop(path, reason);
        MessageTable::Log(MessageId::EffectLoadFailed, L"ShaderManager");
        MessageLogManager::Instance().Log(LogLevel::Error, L"ShaderManager",
                                          (std::wstring(path ? path : L"") + L": " + Utf8ToWide(reason)).c_str());
        if (effect) effect->Release();
        return nullptr;
    }
    if (!reason.empty()) ReportFailure(path, reason);
    // The caller owns the returned reference; OnResetDevice is called once before the effect is
    // handed out.
    effect->OnResetDevice();
    return effect;
}

bool ShaderAdapter::ApplyFogSwitch(const FogParam& fog, D3DXHANDLE useFog) {
    IDirect3DDevice9* device = m_pShaderManager ? m_pShaderManager->GetDevice() : nullptr;
    const bool on = fog.enable != 0;
    // Device fog follows the setting even when there is no effect; the colour and the linear
    // vertex mode are set only while fog is on.
    if (device) {
        device->SetRenderState(D3DRS_FOGENABLE, on ? TRUE : FALSE);
        if (on) {
            device->SetRenderState(D3DRS_FOGCOLOR, fog.color);
            device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        }
    }
    // Without an effect the answer is false even when fog is on.
    if (!m_pEffect) return false;
    m_pEffect->SetBool(useFog, on ? TRUE : FALSE);
    return on;
}

}  // namespace Quorvex
