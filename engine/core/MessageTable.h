// The engine's named messages. A failure is logged by its id
// (`MessageTable::Log(MessageId::TextureLoadFailed, source)`) or thrown as its
// wide text (`throw MessageTable::GetText(MessageId::EffectLoadFailed);`), and
// whoever catches the `const wchar_t*` logs it. Each message has its level.
#pragma once
#include "engine/core/MessageLogManager.h"

namespace Quorvex {

// The numbers are the messages' own (they are in the log's history); 6 has
// no message.
enum class MessageId : int {
    Unknown = 0,  // the text of any id not in the table
    UnknownException = 1,
    InitializeFailed = 2,
    ThreadStartFailed = 3,
    ThreadDataMissing = 4,
    ParamFileMissing = 5,
    DebugMode = 7,
    Direct3DCreateFailed = 8,
    DisplayModeFailed = 9,
    DeviceCreateFailed = 10,
    DirectXInitializeFailed = 11,
    GameManagerInitializeFailed = 12,
    SceneBaseInitializeStarted = 13,
    ParamReadFailed = 14,
    DirectXInitialized = 15,
    DxutInitialized = 16,
    SceneBaseInitialized = 17,
    JobThreadStartFailed = 18,
    JobThreadStarted = 19,
    JobThreadEnded = 20,
    DeviceCapsFailed = 21,
    VertexBufferFailed = 22,
    IndexBufferFailed = 23,
    VertexDeclarationFailed = 24,
    EffectLoadFailed = 25,
    EffectHandleFailed = 26,
    Sprite3DEffectLoadFailed = 27,
    Sprite3DEffectHandleFailed = 28,
    Sprite3DHdrEffectLoadFailed = 29,
    Sprite3DHdrEffectHandleFailed = 30,
    MeshEffectLoadFailed = 31,
    MeshEffectHandleFailed = 32,
    WaterEffectLoadFailed = 33,
    WaterEffectHandleFailed = 34,
    ShaderManagerInitializeFailed = 35,
    MeshManagerInitializeFailed = 36,
    MaterialManagerCreated = 37,
    ShaderManagerCreated = 38,
    MeshManagerCreated = 39,
    TextureLoadFailed = 40,
    InputDeviceInitializeFailed = 41,
    InputDeviceInitialized = 42,
    DirectInputInitializeFailed = 43,
    CommonInitializeFailed = 44,
    CommonInitialized = 45,
    TextOutputInitializeFailed = 46,
    InputManagerInitializeFailed = 47,
    FirstSceneCreateFailed = 48,
    AreaCreateFailed = 49,
    LoaderThreadStartFailed = 50,
    LoaderThreadStarted = 51,
    LoaderThreadEnded = 52,
};

class MessageTable {
public:
    // Fills the table; the entry point does this before anything logs by id.
    static void Build();
    // Empties it again (GetText then answers null).
    static void Clear();
    // The text of the id; the text of Unknown for an id not in the table;
    // null before the table is built. The texts live for the whole process.
    static const wchar_t* GetText(MessageId id);
    // The id's level: Info for the steps of start-up and shutdown, Error for
    // the rest (Unknown and ids not in the table too).
    static LogLevel GetLevel(MessageId id);
    // MessageLogManager::Log(GetLevel(id), source, GetText(id)) on the
    // process-wide log.
    static int Log(MessageId id, const wchar_t* source);
};

}  // namespace Quorvex
