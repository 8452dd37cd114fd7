/*
 * Background load tasks that each create one named resource, either a material with one texture or
 * a mesh, unless the resource manager already holds that name. Load registers the new resource
 * under the task's name before filling it. It then calls the OnLoaded hook, whose negative result
 * is logged and returned. A LocalReference keeps the task's own count on the new object until Load
 * returns, whatever registration does with it.
 */
#include "engine/assets/LoadTask.h"

#include "engine/assets/MaterialUnit.h"
#include "engine/assets/MeshUnit.h"
#include "engine/assets/ResourceManager.h"
#include "engine/core/MessageLogManager.h"

namespace Quorvex {

namespace {

// Holds a local reference on a new resource while a task works on it, so
// that its registration can never be the last reference to go.
template <class T>
class LocalReference {
public:
    // Counts the object at once, so the Release at scope end balances it; the pointer must not be
    // null.
    explicit LocalReference(T* object) : m_object(object) { m_object->AddRef(); }
    ~LocalReference() { m_object->Release(); }
    LocalReference(const LocalReference&) = delete;
    LocalReference& operator=(const LocalReference&) = delete;
    T* operator->() const { return m_object; }
    T* get() const { return m_object; }

private:
    T* m_object;
};

}  // namespace

LoadTask_Material::LoadTask_Material(IResourceManager* holder, const char* id, const wchar_t* path, DWORD key)
    : m_pHolder(holder), m_path(path ? path : L""), m_key(key) {
    SetName(id);
}

LoadTask_Material::~LoadTask_Material() { DebugPrint(L"マテリアルタスク削除 \"%s\"\r\n", m_name); }

int LoadTask_Material::OnLoaded(MaterialUnit*) { return 0; }

int LoadTask_Material::Load() {
    const char* id = m_name.c_str();
    // An id already present skips creation entirely and still reports success, so running the same
    // task twice reads the file once.
    if (!m_pHolder->GetResource(id)) {
        LocalReference<MaterialUnit> material(new MaterialUnit(id));
        // Registration comes before the file is read, so the holder already answers this id while
        // the texture loads; a failed read returns with the empty material still registered.
        m_pHolder->SetResource(id, material.get());

        IDirect3DTexture9* texture = nullptr;
        if (m_pHolder->GetTextureCache().Load(m_path.c_str(), m_pHolder->GetDevice(), m_key, true, &texture) < 0) {
            MessageLogManager::Instance().Log(LogLevel::Error, L"LoadTask_Material",
                                              FormatW(L"マテリアルデータの読み込みに失敗 \"%s\"", m_name).c_str());
            return -1;
        }
        // Index -1 appends, so the material's first texture lands in slot 0. The cache's counted
        // reference is dropped right after, because the material took its own.
        material->SetTexture(-1, texture);
        texture->Release();

        const int result = OnLoaded(material.get());
        if (result < 0) {
            MessageLogManager::Instance().Log(
                LogLevel::Error, L"LoadTask_Material",
                FormatW(L"マテリアルデータの読み込みの派生先処理に失敗 ( %d )", result).c_str());
            return result;
        }
    }
    DebugPrint(L"マテリアル読み込み完了 \"%s\"\r\n", m_name);
    return 0;
}

LoadTask_Mesh::LoadTask_Mesh(IResourceManager* holder, const char* id, const wchar_t* path, DWORD key)
    : m_pHolder(holder), m_path(path ? path : L""), m_key(key) {
    SetName(id);
}

LoadTask_Mesh::~LoadTask_Mesh() { DebugPrint(L"メッシュタスク削除 \"%s\"\r\n", m_name); }

int LoadTask_Mesh::OnLoaded(MeshUnit*) { return 0; }

int LoadTask_Mesh::Load() {
    const char* id = m_name.c_str();
    if (!m_pHolder->GetResource(id)) {
        LocalReference<MeshUnit> mesh(new MeshUnit(m_pHolder, id));
        mesh->SetName(id);
        m_pHolder->SetResource(id, mesh.get());

        if (mesh->LoadMesh(m_path.c_str(), m_key) < 0) {
            MessageLogManager::Instance().Log(LogLevel::Error, L"LoadTask_Mesh",
                                              FormatW(L"メッシュデータの読み込みに失敗 \"%s\"", m_name).c_str());
            return -1;
        }
        // Runs only after the mesh file loaded; a negative result from the hook is logged with its
        // value and returned as the task's result.
        const int result = OnLoaded(mesh.get());
        if (result < 0) {
            MessageLogManager::Instance().Log(
                LogLevel::Error, L"LoadTask_Mesh",
                FormatW(L"メッシュデータの読み込みの派生先処理に失敗 ( %d )", result).c_str());
            return result;
        }
    }
    DebugPrint(L"メッシュ読み込み完了 \"%s\"\r\n", m_name);
    return 0;
}

}  // namespace Quorvex
