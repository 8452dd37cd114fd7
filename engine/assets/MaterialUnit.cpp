/*
 * Keeps a material's textures and normal maps as lists of counted Direct3D textures, with a
 * per-entry cache of whether a texture is fully opaque, and loads textures and normal maps from
 * asset files. Shared helpers keep each list's held count in step with its non-null entries as
 * entries are stored, emptied or released together. Loading goes through ReadAsset, so a scrambled
 * file is descrambled before D3DX sees its bytes, and a failure is reported under the name of the
 * file actually read. The last Release destroys the material, and its destructor releases every
 * texture through Clear.
 */
#include "engine/assets/MaterialUnit.h"


#include "engine/core/AreaPos.h"
#include "engine/core/FileBytes.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/MessageTable.h"
#include "engine/core/Utility.h"

namespace Quorvex {

namespace {

// The count follows the entries that hold a texture, so an emptied entry in
// the middle of the list never lets the count and the list disagree.
int StoreAt(std::vector<IDirect3DTexture9*>& list, int& count, int index, IDirect3DTexture9* texture) {
    // The new texture is counted before the old one is released, so storing a texture in the slot
    // that already holds it never frees it in between.
    if (texture) texture->AddRef();
    if (index >= 0 && index < static_cast<int>(list.size())) {
        IDirect3DTexture9* old = list[index];
        list[index] = texture;
        if (old) {
            old->Release();
            --count;
        }
    } else {
        // Any other index, -1 included, appends. With entries [t0, null, t2] and count 2, index 1
        // fills the gap (count 3), while index 7 appends at slot 3 (count 4).
        index = static_cast<int>(list.size());
        list.push_back(texture);
    }
    if (texture) ++count;
    return index;
}

void ReleaseAt(std::vector<IDirect3DTexture9*>& list, int& count, int index) {
    if (index < 0 || index >= static_cast<int>(list.size()) || !list[index]) return;
    IDirect3DTexture9* old = list[index];
    list[index] = nullptr;
    old->Release();
    --count;
}

void ReleaseAll(std::vector<IDirect3DTexture9*>& list, int& count) {
    std::vector<IDirect3DTexture9*> held;
    // The list is swapped out first, so the member is already empty and its count 0 while the
    // textures are released.
    held.swap(list);
    count = 0;
    for (IDirect3DTexture9* texture : held)
        if (texture) texture->Release();
}

}  // namespace

MaterialUnit::MaterialUnit(const char* name) : m_name(name ? name : "") {}

MaterialUnit::~MaterialUnit() { Clear(); }

HRESULT STDMETHODCALLTYPE MaterialUnit::QueryInterface(REFIID, void** object) {
    // Any interface id yields this object with S_OK, and no reference is added.
    if (object) *object = this;
    return S_OK;
}

ULONG STDMETHODCALLTYPE MaterialUnit::AddRef() { return IncrementReference(); }

ULONG STDMETHODCALLTYPE MaterialUnit::Release() {
    // Only the call that drops the last reference writes the trace line.
    if (GetReferenceCount() > 1) return DecrementReference();
    DebugPrint(L"マテリアルRelease()削除 ID:\"%s\"(addr:%d)\r\n", NarrowToWide(m_name.c_str()), this);
    return DecrementReference();
}

int MaterialUnit::SetTexture(int index, IDirect3DTexture9* texture) {
    const int slot = StoreAt(m_textures, m_textureCount, index, texture);
    // The opacity cache grows with the list, and the slot's entry is reset because the stored
    // texture may differ from the one last read.
    m_opaque.resize(m_textures.size(), -1);
    m_opaque[slot] = -1;
    return slot;
}

void MaterialUnit::ReleaseTexture(int index) {
    ReleaseAt(m_textures, m_textureCount, index);
    if (index >= 0 && index < static_cast<int>(m_opaque.size())) m_opaque[index] = -1;
}

int MaterialUnit::SetNormalMap(IDirect3DTexture9* texture) {
    StoreAt(m_normalMaps, m_normalMapCount, 0, texture);
    return 0;
}

void MaterialUnit::ReleaseNormalMap(int index) { ReleaseAt(m_normalMaps, m_normalMapCount, index); }

void MaterialUnit::Clear() {
    ReleaseAll(m_textures, m_textureCount);
    m_opaque.clear();
    ReleaseAll(m_normalMaps, m_normalMapCount);
    m_name.clear();
}

namespace {

constexpr const wchar_t* kLoadTextureSource = L"MaterialUnit::LoadTexture";
constexpr const wchar_t* kLoadNormalMapSource = L"MaterialUnit::LoadNormalMap";
// D3DX's colour key: opaque magenta becomes transparent black.
constexpr D3DCOLOR kColorKey = 0xFFFF00FF;

int LoadTextureFile(const wchar_t* path, IDirect3DDevice9* device, DWORD key, IDirect3DTexture9** texture,
                    bool logFailures) {
    // The out pointer is cleared first, so every failure path leaves it null.
    if (texture) *texture = nullptr;
    FileBytes bytes;
    // The file actually read (maybe a scrambled copy) names the failure.
    std::string file, why;
    if (!texture || ReadAsset(path, key, bytes, file, why) < 0) {
        if (logFailures) {
            ReportFailure(file, why + "; the texture is left out");
            MessageLogManager::Instance().Log(
                LogLevel::Error, kLoadTextureSource,
                Utf8ToWide("テクスチャファイルの読み込みに失敗。 " + file + ": " + why).c_str());
        }
        return -1;
    }
    const DWORD size = static_cast<DWORD>(bytes.size());
    // Held across the D3DX call so that the loader's own failure line carries the file's name.
    const FailureSubject subject(file);
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, bytes.data(), size, D3DX_DEFAULT, D3DX_DEFAULT, 0, 0, DEFAULTD3DFMT_TEXTURE, D3DPOOL_MANAGED,
        D3DX_FILTER_POINT, D3DX_FILTER_POINT, kColorKey, nullptr, nullptr, texture);
    // A call that succeeds but yields no texture is treated like a failed one and answered with
    // -3.
    if (FAILED(hr) || !*texture) {
        if (*texture) (*texture)->Release();
        *texture = nullptr;
        if (logFailures) {
            MessageTable::Log(MessageId::TextureLoadFailed, kLoadTextureSource);
            MessageLogManager::Instance().Log(LogLevel::Error, kLoadTextureSource,
                                              Utf8ToWide("テクスチャの作成に失敗。 " + file).c_str());
        }
        return -3;
    }
    (*texture)->GenerateMipSubLevels();
    return 0;
}

}  // namespace

int MaterialUnit::LoadTexture(const wchar_t* path, IDirect3DDevice9* device, DWORD key, IDirect3DTexture9** texture) {
    return LoadTextureFile(path, device, key, texture, true);
}

int MaterialUnit::TryLoadTexture(const wchar_t* path, IDirect3DDevice9* device, DWORD key,
                                 IDirect3DTexture9** texture) {
    return LoadTextureFile(path, device, key, texture, false);
}

int MaterialUnit::LoadTextureAt(int index, const wchar_t* path, IDirect3DDevice9* device, DWORD key) {
    IDirect3DTexture9* texture = nullptr;
    const int result = LoadTexture(path, device, key, &texture);
    if (result < 0) return result;
    const int slot = SetTexture(index, texture);
    texture->Release();
    return slot;
}

HRESULT MaterialUnit::LoadNormalMap(DWORD key, const wchar_t* path, IDirect3DDevice9* device, DWORD flags,
                                    float amplitude, IDirect3DTexture9** normalMap) {
    if (!normalMap) return D3DERR_INVALIDCALL;
    *normalMap = nullptr;
    IDirect3DTexture9* source = nullptr;
    HRESULT hr;
    if (key != 0) {
        FileBytes bytes;
        std::string file, why;
        if (ReadAsset(path, key, bytes, file, why) < 0) {
            ReportFailure(file, why);
            MessageLogManager::Instance().Log(LogLevel::Error, kLoadNormalMapSource,
                                              L"法線テクスチャファイルの読み込みに失敗。");
            return -1;
        }
        const DWORD size = static_cast<DWORD>(bytes.size());
        // Colour key 0 turns keying off, so no height value becomes transparent.
        hr = D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), size, D3DX_DEFAULT, D3DX_DEFAULT, 0, 0,
                                                 DEFAULTD3DFMT_NORMALTEXTURE, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                 D3DX_FILTER_NONE, 0, nullptr, nullptr, &source);
    } else {
        // The loader's own line names the file.
        const FailureSubject subject(path ? WideToUtf8(path) : std::string());
        hr = D3DXCreateTextureFromFileExW(device, path, D3DX_DEFAULT, D3DX_DEFAULT, 0, 0, DEFAULTD3DFMT_NORMALTEXTURE,
                                          D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr,
                                          &source);
    }
    // A success with no texture is answered with E_FAIL, so the caller never sees a success with a
    // null map.
    if (FAILED(hr) || !source) {
        if (source) source->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    D3DSURFACE_DESC desc{};
    hr = source->GetLevelDesc(0, &desc);
    // The map is a new texture of the height image's top-level size; asking for 0 levels gives it
    // a full chain.
    if (SUCCEEDED(hr))
        hr = D3DXCreateTexture(device, desc.Width, desc.Height, 0, 0, DEFAULTD3DFMT_NORMALTEXTURE, D3DPOOL_MANAGED,
                               normalMap);
    // The normals derived from the source's red channel, scaled by amplitude, are written into the
    // new texture.
    if (SUCCEEDED(hr)) hr = D3DXComputeNormalMap(*normalMap, source, nullptr, flags, D3DX_CHANNEL_RED, amplitude);
    if (FAILED(hr) && *normalMap) {
        (*normalMap)->Release();
        *normalMap = nullptr;
    }
    // The height image is only an input, and it is released on every path that reaches this point.
    source->Release();
    return hr;
}

IDirect3DTexture9* MaterialUnit::GetTexture(int index) const {
    return index >= 0 && index < static_cast<int>(m_textures.size()) ? m_textures[index] : nullptr;
}

namespace {

bool HasOnlyOpaqueTexels(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
    // X8R8G8B8 has no alpha channel, so it counts as opaque without a read-back. Any other format
    // except A8R8G8B8 is reported as not opaque.
    if (desc.Format == D3DFMT_X8R8G8B8) return true;
    if (desc.Format != D3DFMT_A8R8G8B8) return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return false;
    bool opaque = true;
    for (UINT y = 0; y < desc.Height && opaque; ++y) {
        // Pitch is in bytes, so dividing by 4 turns it into D3DCOLOR steps. For example, a
        // 256-texel row padded to 1040 bytes steps 260 colours.
        const auto* row = static_cast<const D3DCOLOR*>(locked.pBits) + size_t(y) * (locked.Pitch / 4);
        // The top byte is alpha, and both loops stop at the first texel below 0xFF.
        for (UINT x = 0; x < desc.Width && opaque; ++x) opaque = (row[x] >> 24) == 0xFF;
    }
    texture->UnlockRect(0);
    return opaque;
}

}  // namespace

bool MaterialUnit::IsTextureOpaque(int index) {
    IDirect3DTexture9* texture = GetTexture(index);
    if (!texture) return false;
    // Keeps the cache as long as the list before index is used; GetTexture has already checked
    // that index lies within the list.
    m_opaque.resize(m_textures.size(), -1);
    // Computed at most once per stored texture; the value stays until SetTexture or ReleaseTexture
    // resets the entry to -1.
    if (m_opaque[index] < 0) m_opaque[index] = HasOnlyOpaqueTexels(texture) ? 1 : 0;
    return m_opaque[index] == 1;
}

IDirect3DTexture9* MaterialUnit::GetNormalMap(int index) const {
    return index >= 0 && index < static_cast<int>(m_normalMaps.size()) ? m_normalMaps[index] : nullptr;
}

}  // namespace Quorvex
