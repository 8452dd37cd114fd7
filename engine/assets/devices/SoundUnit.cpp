/*
 * Implements a sound unit: one secondary DirectSound buffer, with a 3D interface when created 3D,
 * plus its volume, 3D position, replay interval and optional loop region. All units and their
 * manager share one recursive mutex from SoundMutex, so the manager can call into units while
 * holding it. CreateBuffer must succeed before play, volume or position calls have an effect,
 * since each of them checks for a buffer. Time comes from a settable clock that defaults to
 * timeGetTime and drives the replay interval.
 */
#include "engine/assets/devices/SoundUnit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/assets/devices/SoundManager.h"
#include "engine/core/MessageLogManager.h"

namespace Quorvex {

namespace {

// Atomic, so one thread can set a clock while another reads it.
std::atomic<SoundClock> g_clock{nullptr};

}  // namespace

void SetSoundClock(SoundClock clock) { g_clock.store(clock); }

DWORD GetSoundTime() {
    const SoundClock clock = g_clock.load();
    // A null clock falls back to the system millisecond timer.
    return clock ? clock() : timeGetTime();
}

std::recursive_mutex& SoundMutex() {
    // Function-local static, built on first use whichever caller locks first.
    static std::recursive_mutex mutex;
    return mutex;
}

// Each report is logged, then shown in a modal error box; a null owner gives the box no owner
// window.
void ReportSoundError(HWND owner, const wchar_t* caption, const std::wstring& text) {
    MessageLogManager::Instance().Log(LogLevel::Error, L"SoundManager", text.c_str());
    MessageBoxW(owner, text.c_str(), caption, MB_OK | MB_ICONERROR);
}

// A null id becomes an empty id.
SoundUnit::SoundUnit(const wchar_t* id, SoundManager* manager) : m_id(id ? id : L""), m_pManager(manager) {}

// Stops playback before releasing, under the lock, and releases the 3D interface before the buffer
// it came from.
SoundUnit::~SoundUnit() {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    if (m_pBuffer) m_pBuffer->Stop();
    SAFE_RELEASE(m_pBuffer3D);
    SAFE_RELEASE(m_pBuffer);
}

HRESULT SoundUnit::CreateBuffer(IDirectSound8* directSound, const WAVEFORMATEX& format, DWORD length, bool is3D,
                                HWND owner, const std::function<bool(BYTE* bytes, DWORD length)>& fill) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    // Any earlier buffer is dropped first, so a failure below leaves the unit without one.
    SAFE_RELEASE(m_pBuffer3D);
    SAFE_RELEASE(m_pBuffer);
    if (!directSound || !fill) return E_FAIL;

    // Copied because the description holds a non-const format pointer.
    WAVEFORMATEX wave = format;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwBufferBytes = length;
    desc.lpwfxFormat = &wave;
    // 3D buffers get frequency, volume and effects control with full HRTF, while 2D buffers get
    // volume and pan in software. Only 3D buffers carry 3D control, so m_pBuffer3D stays null for
    // 2D units.
    if (is3D) {
        desc.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFX;
        desc.guid3DAlgorithm = DS3DALG_HRTF_FULL;
    } else {
        desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_LOCSOFTWARE;
    }
    IDirectSoundBuffer* first = nullptr;
    HRESULT hr = directSound->CreateSoundBuffer(&desc, &first, nullptr);
    if (FAILED(hr)) {
        ReportSoundError(owner, L"ERROR", FormatW(L"バッファの生成に失敗(hr=%d)", static_cast<int>(hr)));
        return hr;
    }
    hr = first->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&m_pBuffer));
    first->Release();
    if (FAILED(hr)) {
        m_pBuffer = nullptr;
        ReportSoundError(owner, L"ERROR", L"IDirectSoundBuffer8 インターフェイスの取得に失敗");
        return hr;
    }
    void* locked = nullptr;
    DWORD lockedBytes = 0;
    // With DSBLOCK_ENTIREBUFFER the whole buffer is locked, and lockedBytes reports its actual
    // size.
    hr = m_pBuffer->Lock(0, 0, &locked, &lockedBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    if (FAILED(hr)) {
        ReportSoundError(owner, L"ERROR", L"バッファのロックに失敗");
        SAFE_RELEASE(m_pBuffer);
        return hr;
    }
    // The fill receives at most length bytes, even if the buffer was made larger.
    const bool filled = fill(static_cast<BYTE*>(locked), std::min(length, lockedBytes));
    // Unlocked whether or not the fill succeeded. A failed fill then drops the buffer without a
    // message and leaves the report to the caller.
    m_pBuffer->Unlock(locked, lockedBytes, nullptr, 0);
    if (!filled) {
        SAFE_RELEASE(m_pBuffer);
        return E_FAIL;
    }

    if (is3D) {
        hr = m_pBuffer->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void**>(&m_pBuffer3D));
        if (FAILED(hr)) {
            m_pBuffer3D = nullptr;
            ReportSoundError(owner, L"ERROR", L"IDirectSound3DBuffer8 インターフェイスの取得に失敗");
            SAFE_RELEASE(m_pBuffer);
            return hr;
        }
        // Within 500 units the sound plays at full level, and beyond 10000 it gets no quieter.
        m_pBuffer3D->SetMinDistance(500.0f, DS3D_IMMEDIATE);
        m_pBuffer3D->SetMaxDistance(10000.0f, DS3D_IMMEDIATE);
        m_pBuffer3D->SetVelocity(0.0f, 0.0f, 0.0f, DS3D_IMMEDIATE);
    }
    return S_OK;
}

// The static form takes position before flags, forwards to the member Play, and answers E_FAIL for
// a null unit.
HRESULT SoundUnit::Play(SoundUnit* unit, const AreaPos* position, DWORD flags, const D3DXVECTOR3* velocity) {
    return unit ? unit->Play(flags, position, velocity) : E_FAIL;
}

HRESULT SoundUnit::Play(DWORD flags, const AreaPos* position, const D3DXVECTOR3* velocity) {
    return Start(flags, position, velocity, DS3DMODE_NORMAL);
}

// Plays with 3D processing switched off, so the sound has no 3D placement for this play.
HRESULT SoundUnit::Play2D(DWORD flags) { return Start(flags, nullptr, nullptr, DS3DMODE_DISABLE); }

HRESULT SoundUnit::Start(DWORD flags, const AreaPos* position, const D3DXVECTOR3* velocity, DWORD mode) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    const DWORD now = GetSoundTime();
    // The interval check runs before the buffer check. Only a successful play updates the last
    // play time, so a blocked attempt does not restart the interval.
    if (!(flags & PLAY_IGNORE_INTERVAL) && IsIntervalBlocked(now)) return E_FAIL;
    if (!m_pBuffer) return E_FAIL;
    // At once, so that not even the start is heard from the old place.
    DWORD current = mode;
    // current is preset to mode, so a failed GetMode skips SetMode.
    if (m_pBuffer3D && SUCCEEDED(m_pBuffer3D->GetMode(&current)) && current != mode)
        m_pBuffer3D->SetMode(mode, DS3D_IMMEDIATE);
    // Without PLAY_REWIND, a stopped buffer resumes where Stop left it, and a playing one goes on.
    if (flags & PLAY_REWIND) m_pBuffer->SetCurrentPosition(0);
    m_pBuffer->Play(0, 0, (flags & PLAY_LOOP) ? DSBPLAY_LOOPING : 0);
    // These deferred values are heard from the manager's next commit, and a null position keeps
    // the stored one.
    if (m_pBuffer3D) {
        if (position) {
            m_position = *position;
            const D3DXVECTOR3 world = m_position.ToWorld();
            m_pBuffer3D->SetPosition(world.x, world.y, world.z, DS3D_DEFERRED);
        }
        if (velocity) m_pBuffer3D->SetVelocity(velocity->x, velocity->y, velocity->z, DS3D_DEFERRED);
    }
    m_lastPlayTime = now;
    m_played = true;
    return S_OK;
}

void SoundUnit::Stop() {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    if (m_pBuffer) m_pBuffer->Stop();
}

void SoundUnit::SetFrequency(DWORD frequency) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    if (m_pBuffer) m_pBuffer->SetFrequency(frequency);
}

void SoundUnit::SetPosition(const AreaPos& position) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    m_position = position;
}

AreaPos SoundUnit::GetPosition() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_position;
}

void SoundUnit::SetVolume(float volume) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    m_volume = volume;
    ApplyVolume();
}

void SoundUnit::SetMasterFactor(float factor) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    m_masterFactor = factor;
    ApplyVolume();
}

float SoundUnit::GetVolume() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_volume;
}

float SoundUnit::GetMasterFactor() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_masterFactor;
}

bool SoundUnit::IsMusic() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_music;
}

void SoundUnit::SetMusic(bool music) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    m_music = music;
}

// Converts a linear amplitude to hundredths of a decibel: 1 gives 0, and 0.5 gives 20 * log10(0.5)
// * 100, about -602. Values outside 0 to 1 clamp to the limits.
LONG SoundUnit::ToBufferVolume(float amplitude) {
    if (amplitude < 0.0f) return DSBVOLUME_MIN;
    if (amplitude > 1.0f) return DSBVOLUME_MAX;
    const float hundredths = 20.0f * std::log10(amplitude) * 100.0f;
    // 0 gives −∞ and a NaN compares false: both are silence.
    if (!(hundredths >= static_cast<float>(DSBVOLUME_MIN))) return DSBVOLUME_MIN;
    // Truncates toward zero, so -602.06 becomes -602.
    return static_cast<LONG>(hundredths);
}

void SoundUnit::ApplyVolume() {
    // The effective level is unit volume times master factor; 0.5 * 0.5 = 0.25, about -1204.
    if (m_pBuffer) m_pBuffer->SetVolume(ToBufferVolume(m_volume * m_masterFactor));
}

void SoundUnit::Update() {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    if (m_pBuffer3D) {
        const D3DXVECTOR3 world = m_position.ToWorld();
        m_pBuffer3D->SetPosition(world.x, world.y, world.z, DS3D_DEFERRED);
    }
    // The loop region is in buffer bytes, and an end of 0 means none. Once the cursor passes the
    // end, it jumps back keeping the overshoot: with start 1000, end 5000 and cursor 5200 it goes
    // to 1200. The check runs once per Update.
    if (m_loopEnd && m_pBuffer) {
        DWORD cursor = 0;
        if (SUCCEEDED(m_pBuffer->GetCurrentPosition(&cursor, nullptr)) && cursor >= m_loopEnd)
            m_pBuffer->SetCurrentPosition(m_loopStart + (cursor - m_loopEnd));
    }
}

DWORD SoundUnit::GetInterval() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_interval;
}

void SoundUnit::SetInterval(DWORD interval) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    m_interval = interval;
}

DWORD SoundUnit::GetLastPlayTime() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_lastPlayTime;
}

void SoundUnit::SetLastPlayTime(DWORD time) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    m_lastPlayTime = time;
    // Setting a time also counts as a play, so the interval applies from it.
    m_played = true;
}

bool SoundUnit::IsIntervalBlocked(DWORD now) const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    // The difference stays right across the clock's wrap; a clock that started
    // recently must not hold back a first play.
    return m_played && now - m_lastPlayTime < m_interval;
}

// An end of 0 turns the region off in Update.
void SoundUnit::SetLoopRegion(DWORD start, DWORD end) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    m_loopStart = start;
    m_loopEnd = end;
}

DWORD SoundUnit::GetLoopStart() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_loopStart;
}

DWORD SoundUnit::GetLoopEnd() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_loopEnd;
}

}  // namespace Quorvex
