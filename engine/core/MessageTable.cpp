/*
 * Maps each MessageId to a log level and a wide text through one constant table, sorted by id and
 * searched by binary search. Build and Clear only flip an atomic flag that gates GetText; GetLevel
 * answers whether or not the table is built. Log joins both lookups and hands them to the
 * process-wide MessageLogManager. The texts are literals with static storage, so a pointer
 * returned by GetText stays valid after Clear.
 */
#include "engine/core/MessageTable.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "engine/core/MessageLogManager.h"

namespace Quorvex {

namespace {

// One message: its id, its level, and a pointer to a wide string literal that lives for the whole
// process.
struct Row {
    MessageId id;
    LogLevel level;
    const wchar_t* text;
};

// Sorted by id.
constexpr Row kRows[] = {
    {MessageId::Unknown, LogLevel::Error, L"謎のメッセージタイプ"},
    {MessageId::UnknownException, LogLevel::Error, L"謎の例外が発生"},
    {MessageId::InitializeFailed, LogLevel::Error, L"初期化に失敗"},
    {MessageId::ThreadStartFailed, LogLevel::Error, L"スレッド開始に失敗"},
    {MessageId::ThreadDataMissing, LogLevel::Error, L"スレッドデータが無い"},
    {MessageId::ParamFileMissing, LogLevel::Error, L"パラメータファイルがない"},
    {MessageId::DebugMode, LogLevel::Info, L"デバッグモードで実行中"},
    {MessageId::Direct3DCreateFailed, LogLevel::Error, L"Direct3Dオブジェクトの作成に失敗"},
    {MessageId::DisplayModeFailed, LogLevel::Error, L"ディスプレイモードの取得に失敗"},
    {MessageId::DeviceCreateFailed, LogLevel::Error, L"Direct3DDeviceの作成に失敗"},
    {MessageId::DirectXInitializeFailed, LogLevel::Error, L"DirectXの初期化に失敗"},
    {MessageId::GameManagerInitializeFailed, LogLevel::Error, L"ゲーム管理クラスの初期化に失敗"},
    {MessageId::SceneBaseInitializeStarted, LogLevel::Info, L"SceneBase初期化開始"},
    {MessageId::ParamReadFailed, LogLevel::Error, L"パラメータの読込に失敗"},
    {MessageId::DirectXInitialized, LogLevel::Info, L"DirectX初期化完了"},
    {MessageId::DxutInitialized, LogLevel::Info, L"DXUT初期化完了"},
    {MessageId::SceneBaseInitialized, LogLevel::Info, L"SceneBase初期化完了"},
    {MessageId::JobThreadStartFailed, LogLevel::Error, L"ジョブスレッド開始に失敗"},
    {MessageId::JobThreadStarted, LogLevel::Info, L"ジョブスレッド開始"},
    {MessageId::JobThreadEnded, LogLevel::Info, L"ジョブスレッド終了"},
    {MessageId::DeviceCapsFailed, LogLevel::Error, L"デバイスの能力の取得に失敗"},
    {MessageId::VertexBufferFailed, LogLevel::Error, L"頂点バッファの生成に失敗"},
    {MessageId::IndexBufferFailed, LogLevel::Error, L"インデックスバッファの生成に失敗"},
    {MessageId::VertexDeclarationFailed, LogLevel::Error, L"標準頂点宣言の生成に失敗"},
    {MessageId::EffectLoadFailed, LogLevel::Error, L"エフェクトのロードに失敗"},
    {MessageId::EffectHandleFailed, LogLevel::Error, L"エフェクトのハンドル取得に失敗"},
    {MessageId::Sprite3DEffectLoadFailed, LogLevel::Error, L"3Dスプライトエフェクトのロードに失敗"},
    {MessageId::Sprite3DEffectHandleFailed, LogLevel::Error, L"3Dスプライトエフェクトのハンドル取得に失敗"},
    {MessageId::Sprite3DHdrEffectLoadFailed, LogLevel::Error, L"3Dスプライト(HDR)エフェクトのロードに失敗"},
    {MessageId::Sprite3DHdrEffectHandleFailed, LogLevel::Error, L"3Dスプライト(HDR)エフェクトのハンドル取得に失敗"},
    {MessageId::MeshEffectLoadFailed, LogLevel::Error, L"通常メッシュエフェクトのロードに失敗"},
    {MessageId::MeshEffectHandleFailed, LogLevel::Error, L"通常メッシュエフェクトのハンドル取得に失敗"},
    {MessageId::WaterEffectLoadFailed, LogLevel::Error, L"水エフェクトのロードに失敗"},
    {MessageId::WaterEffectHandleFailed, LogLevel::Error, L"水エフェクトのハンドル取得に失敗"},
    {MessageId::ShaderManagerInitializeFailed, LogLevel::Error, L"シェーダー管理クラスの初期化に失敗"},
    {MessageId::MeshManagerInitializeFailed, LogLevel::Error, L"メッシュ管理クラスの初期化に失敗"},
    {MessageId::MaterialManagerCreated, LogLevel::Info, L"マテリアル管理クラス作成"},
    {MessageId::ShaderManagerCreated, LogLevel::Info, L"シェーダー管理クラス作成"},
    {MessageId::MeshManagerCreated, LogLevel::Info, L"メッシュ管理クラス作成"},
    {MessageId::TextureLoadFailed, LogLevel::Error, L"テクスチャの読み込みに失敗"},
    {MessageId::InputDeviceInitializeFailed, LogLevel::Error, L"InputDeviceの初期化に失敗"},
    {MessageId::InputDeviceInitialized, LogLevel::Info, L"InputDeviceの初期化完了"},
    {MessageId::DirectInputInitializeFailed, LogLevel::Error, L"DirectInputの初期化に失敗"},
    {MessageId::CommonInitializeFailed, LogLevel::Error, L"Commonの初期化に失敗"},
    {MessageId::CommonInitialized, LogLevel::Info, L"Common初期化完了"},
    {MessageId::TextOutputInitializeFailed, LogLevel::Error, L"標準文字出力クラスの初期化に失敗"},
    {MessageId::InputManagerInitializeFailed, LogLevel::Error, L"入力管理クラスの初期化に失敗"},
    {MessageId::FirstSceneCreateFailed, LogLevel::Error, L"初期シーンの作成に失敗"},
    {MessageId::AreaCreateFailed, LogLevel::Error, L"エリアの生成に失敗"},
    {MessageId::LoaderThreadStartFailed, LogLevel::Error, L"リソースロードスレッドの開始に失敗"},
    {MessageId::LoaderThreadStarted, LogLevel::Info, L"リソースロードスレッドを開始"},
    {MessageId::LoaderThreadEnded, LogLevel::Info, L"リソースロードスレッドを終了"},
};

// The rows are constant; building only makes them visible, so a text thrown
// before a Clear stays valid.
std::atomic<bool> g_built{false};

// lower_bound with row.id < key finds the first row whose id is not below the key, which needs
// kRows in ascending id order; a row out of order makes later ids miss. An id with no row falls
// back to kRows[0], the Unknown row: id 6 lands on DebugMode (7), whose id differs, and an id
// above 52 reaches the end, so both give Unknown.
const Row* Find(MessageId id) {
    const auto it = std::lower_bound(std::begin(kRows), std::end(kRows), id,
                                     [](const Row& row, MessageId key) { return row.id < key; });
    return it != std::end(kRows) && it->id == id ? it : &kRows[0];
}

}  // namespace

// The release store pairs with the acquire load in GetText.
void MessageTable::Build() { g_built.store(true, std::memory_order_release); }

// Nothing is freed: texts already handed out keep pointing at the constant rows.
void MessageTable::Clear() { g_built.store(false, std::memory_order_release); }

const wchar_t* MessageTable::GetText(MessageId id) {
    // Before Build or after Clear every id, known or not, answers null.
    if (!g_built.load(std::memory_order_acquire)) return nullptr;
    return Find(id)->text;
}

// Not gated by the built flag, so an id's level is known even before Build.
LogLevel MessageTable::GetLevel(MessageId id) { return Find(id)->level; }

int MessageTable::Log(MessageId id, const wchar_t* source) {
    // Before Build the text passed on is null while the level is still the id's own; the result is
    // whatever the log manager's Log returns.
    return MessageLogManager::Instance().Log(GetLevel(id), source, GetText(id));
}

}  // namespace Quorvex
