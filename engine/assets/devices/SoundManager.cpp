/*
 * Reads RIFF/WAVE files for the sound layer and keeps the table of sound units built from them.
 * OpenWave reads at most the first 64 KiB, descrambles them when the file is a scrambled copy, and
 * parses the headers. When a header lies past that prefix, it falls back to ReadWave, which reads
 * the whole file and parses it with the same checks. LoadSound hands a WaveFile to
 * SoundUnit::CreateBuffer, whose fill callback copies the samples already held and reads the rest
 * from the still-open handle. The device pointers, unit table and volumes are guarded by the
 * shared recursive SoundMutex, and an optional Prefault thread is joined by EndPrefault, which
 * PrefaultAhead, LoadSound and ReleaseAll call first.
 */
#include "engine/assets/devices/SoundManager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/core/MessageLogManager.h"
#include "engine/core/Utility.h"
#include "platform/host/phase_timer.h"

namespace Quorvex {

namespace {

constexpr const wchar_t* kLoadCaption = L"Sound Load ERROR";

// Little-endian read that does not depend on host byte order or alignment; for example, bytes 10
// 27 00 00 give 0x2710 = 10000.
DWORD ReadU32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Compares exactly four bytes, so p must have four readable bytes.
bool IsTag(const BYTE* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Shared failure path of the parse. It reports the message formatted with the path and clears the
// data span so callers see no samples. It also sets failureTold so LoadSound adds only a short
// box. It always answers 0, the no-samples length.
DWORD LoadFailure(const wchar_t* message, const wchar_t* path, WaveData& wave) {
    // Named as the file read: the scrambled copy while the redirection is on.
    ReportSoundError(nullptr, kLoadCaption, FormatW(message, path ? path : L""), WideToUtf8(ResolveReadPath(path)),
                     "cannot be read, or is no PCM WAVE file; the sound is left out");
    wave.dataOffset = 0;
    wave.dataLength = 0;
    wave.failureTold = true;
    return 0;
}

// Formats the sound layer plays: PCM, 8 or 16 bits, one or two channels, whole
// frames. Anything else would fail later with no word about the file.
bool IsPlayable(const WAVEFORMATEX& f) {
    // nBlockAlign must equal channels times bytes per sample; for example, 16-bit stereo needs 2 *
    // 16 / 8 = 4.
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

}  // namespace

namespace {

// ParseWave over the first `available` bytes of a file of `size` bytes. When
// a header the parse needs lies past them, *incomplete is set and nothing is
// reported.
DWORD ParseWaveHeader(const wchar_t* path, const BYTE* image, size_t available, size_t size, WaveData& wave,
                      bool* incomplete) {
    *incomplete = false;
    wave.dataOffset = 0;
    wave.dataLength = 0;
    // True when the bytes up to end are not in the prefix. It flags the parse as incomplete so the
    // caller can retry with the whole file instead of reporting a failure.
    auto missing = [&](size_t end) {
        if (end <= available) return false;
        *incomplete = true;
        return true;
    };
    // For a file of at least 20 bytes, the fixed header must be in the prefix before any tag is
    // judged. Shorter files are checked against size alone, so a 12-byte file fails at the fmt
    // check rather than as incomplete.
    if (size >= 20 && missing(20)) return 0;
    // Header offsets: 0 holds RIFF, 4 the RIFF size (never read), 8 WAVE, 12 the fmt tag, 16 the
    // fmt size, and 20 the format body.
    if (size < 12 || !IsTag(image, "RIFF")) return LoadFailure(L"RIFFじゃない　？\r\n%s", path, wave);
    if (!IsTag(image + 8, "WAVE")) return LoadFailure(L"WAVEじゃない　？\r\n%s", path, wave);
    if (size < 20 || !IsTag(image + 12, "fmt ")) return LoadFailure(L"fmt じゃない　？？？\r\n%s", path, wave);
    const DWORD formatSize = ReadU32(image + 16);
    // size is at least 20 here, so size - 20 cannot wrap. The test rejects a fmt body that runs
    // past the file end; a 44-byte file allows formatSize up to 24.
    if (formatSize < 16 || formatSize > size - 20) return LoadFailure(L"fmt じゃない　？？？\r\n%s", path, wave);

    // The whole fmt body must be in the prefix before it is copied.
    if (missing(20 + size_t(formatSize))) return 0;
    wave.format = WAVEFORMATEX{};
    // Copies at most sizeof(WAVEFORMATEX) bytes. A 16-byte body leaves cbSize at zero from the
    // reset above, and a longer body is cut to the struct.
    std::memcpy(&wave.format, image + 20, std::min<size_t>(formatSize, sizeof(WAVEFORMATEX)));
    // An 18-byte PCM fmt may carry any value in cbSize, and this format is handed on to the buffer
    // description, so it is forced to 0.
    if (wave.format.wFormatTag == WAVE_FORMAT_PCM) wave.format.cbSize = 0;
    if (!IsPlayable(wave.format)) return LoadFailure(L"fmt じゃない　？？？\r\n%s", path, wave);

    // Walks the chunks after fmt; each is an 8-byte header (tag, then little-endian size) followed
    // by its body. With formatSize 16 the first header is at 36, and a chunk of size 26 there
    // moves at to 36 + 8 + 26 = 70.
    size_t at = 20 + size_t(formatSize);
    // Every chunk header and body must lie inside the image.
    while (size - at >= 8) {
        // A chunk header beyond the prefix marks the result incomplete, which sends OpenWave to
        // the whole-file read.
        if (missing(at + 8)) return 0;
        const DWORD chunkSize = ReadU32(image + at + 4);
        // A chunk size running past the file ends the walk with the missing-data report instead of
        // skipping on.
        if (chunkSize > size - at - 8) break;
        if (IsTag(image + at, "data")) {
            // The samples start right after the 8-byte data header, and their length is the
            // declared size, already bounded by the file size.
            wave.dataOffset = at + 8;
            wave.dataLength = chunkSize;
            // A zero-size data chunk returns 0 with no report and failureTold false, which is how
            // LoadSound tells it apart.
            return chunkSize;
        }
        at += 8 + size_t(chunkSize);
    }
    return LoadFailure(L"data がない　？？？\r\n%s", path, wave);
}

}  // namespace

DWORD ParseWave(const wchar_t* path, WaveData& wave) {
    bool incomplete = false;
    // The whole image is available, so incomplete is never set and is ignored.
    return ParseWaveHeader(path, wave.image.data(), wave.image.size(), wave.image.size(), wave, &incomplete);
}

DWORD ReadWave(const wchar_t* path, DWORD key, WaveData& wave) {
    // Reset first so that a failure leaves no format, offset or image from an earlier use.
    wave = WaveData{};
    if (!path) return 0;
    std::string file = WideToUtf8(path), why;
    // With a key, ReadAsset chooses the source and fills file with the name it read; without one,
    // the path is read as is. A nonzero result is a failure whose reason is in why.
    const int read =
        key ? ReadAsset(path, key, wave.image, file, why) : ReadFileAsIs(path, wave.image, nullptr, &why);
    if (read != 0) {
        ReportSoundError(nullptr, kLoadCaption, FormatW(L"ファイルをオープン出来ない\r\n%s", path), file,
                         why + "; the sound is left out");
        // The open failure is reported here, so LoadSound adds only a short box.
        wave.failureTold = true;
        return 0;
    }
    return ParseWave(path, wave);
}

namespace {

// The first bytes of a file read to find its samples; headers past them
// (rare: long chunks before the samples) send the file the whole-file way.
constexpr DWORD kHeaderBytes = 64 * 1024;

}  // namespace

// Closes whatever handle is still held. The whole-file fallback after the header read closes its
// handle itself and leaves INVALID_HANDLE_VALUE.
WaveFile::~WaveFile() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
}

DWORD OpenWave(const wchar_t* path, DWORD key, WaveFile& file, WaveData& wave) {
    wave = WaveData{};
    if (!path) return 0;
    // A plain file read in place of its scrambled copy is not descrambled.
    AssetSource source;
    if (key) {
        source = ResolveAsset(path);
    } else {
        source.path = path;
    }
    // The key is kept only for a scrambled source, so ReadSamples descrambles the rest of the
    // samples under the same condition as the prefix.
    file.m_key = source.scrambled ? key : 0;
    file.m_handle = CreateFileW(source.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD size =
        file.m_handle == INVALID_HANDLE_VALUE ? INVALID_FILE_SIZE : GetFileSize(file.m_handle, nullptr);
    // The whole-file way says why the file cannot be read.
    if (size == INVALID_FILE_SIZE) return ReadWave(path, key, wave);
    file.m_size = size;
    if (!source.scrambled) TellPlainFileRead(source);

    DWORD read = 0;
    {
        orv::PhaseTimer timer(orv::Phase::FileRead);
        // Reads min(size, 64 KiB). A 30000-byte file is read whole, while a 1 MiB file yields only
        // its first 65536 bytes, and the file pointer stays there for ReadSamples.
        wave.image.resize(std::min(size, kHeaderBytes));
        // A short read is a failure because both the parse and the file-pointer position assume
        // exactly image.size() bytes were read.
        if (!ReadFile(file.m_handle, wave.image.data(), static_cast<DWORD>(wave.image.size()), &read, nullptr) ||
            read < wave.image.size())
            return LoadFailure(L"ファイルをオープン出来ない\r\n%s", path, wave);
    }
    // The descrambling is given the file size and the span's file offset, here 0; ReadSamples
    // passes its later offsets the same way.
    if (file.m_key) XorFileSpan(size, 0, read, file.m_key, wave.image.data());
    bool incomplete = false;
    // The parse sees read bytes as available but the real size as the file length. Bounds checks
    // therefore use the whole file, while headers past the prefix mark the result incomplete.
    const DWORD length = ParseWaveHeader(path, wave.image.data(), read, size, wave, &incomplete);
    if (!incomplete) return length;
    // The partial handle is closed before the whole-file read, so the destructor has nothing left
    // to close.
    CloseHandle(file.m_handle);
    file.m_handle = INVALID_HANDLE_VALUE;
    return ReadWave(path, key, wave);
}

bool WaveFile::ReadSamples(const WaveData& wave, BYTE* bytes, DWORD length) {
    // Never copies more than the data chunk holds, even when the buffer is larger.
    length = std::min(length, wave.dataLength);
    // The samples already read with the headers, then the rest of them
    // straight from the file.
    const size_t held = wave.image.size() > wave.dataOffset ? wave.image.size() - wave.dataOffset : 0;
    // For example, with a 65536-byte image and dataOffset 44, 65492 sample bytes are held. A
    // 100000-byte data chunk copies those and reads the other 34508 from the file.
    const DWORD first = static_cast<DWORD>(std::min<size_t>(held, length));
    std::memcpy(bytes, wave.image.data() + wave.dataOffset, first);
    if (first == length) return true;
    // After the whole-file fallback the image holds every sample, so the return above has already
    // been taken. Data starting past the prefix would leave the file pointer away from the
    // samples, so that case is refused.
    if (m_handle == INVALID_HANDLE_VALUE || wave.image.size() < wave.dataOffset) return false;
    DWORD read = 0;
    {
        orv::PhaseTimer timer(orv::Phase::FileRead);
        if (!ReadFile(m_handle, bytes + first, length - first, &read, nullptr) || read < length - first) return false;
    }
    // The span's file offset is dataOffset plus the bytes already copied, which is where the
    // prefix read left the file pointer.
    if (m_key) XorFileSpan(m_size, static_cast<DWORD>(wave.dataOffset) + first, read, m_key, bytes + first);
    return true;
}

// ---- Memory mapped in ahead -------------------------------------------------------

struct SoundManager::Prefault {
    std::vector<std::wstring> paths;
    DWORD key = 0;
    std::vector<void*> blocks;  // the thread's until it has ended
    // Checked only between files, so a file being read is finished before the thread returns.
    std::atomic<bool> stop{false};
    std::thread thread;

    void Run() {
        for (const std::wstring& path : paths) {
            if (stop.load(std::memory_order_relaxed)) return;
            // With a key, it resolves the file the loader will actually read, so that copy is the
            // one cached.
            const std::wstring target = key ? ResolveReadPath(path.c_str()) : path;
            const HANDLE file = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            // Files that cannot be opened are skipped without any report.
            if (file == INVALID_HANDLE_VALUE) continue;
            const DWORD size = GetFileSize(file, nullptr);
            // A file's buffer is a little smaller than the file.
            void* block = size != INVALID_FILE_SIZE && size > 0 ? std::malloc(size) : nullptr;
            if (block) {
                // Reading the file into the block maps it in and fills the file cache.
                orv::PhaseTimer timer(orv::Phase::FileRead);
                DWORD read = 0;
                // The result and the read count are ignored. The block is kept either way until
                // EndPrefault frees it.
                ReadFile(file, block, size, &read, nullptr);
                blocks.push_back(block);
            }
            CloseHandle(file);
        }
    }
};

SoundManager::SoundManager() = default;

SoundManager::~SoundManager() { ReleaseAll(); }

void SoundManager::PrefaultAhead(std::vector<std::wstring> paths, DWORD key) {
    // Any earlier prefetch is ended first, so at most one thread and one block list exist.
    EndPrefault();
    if (!HasDevice()) return;
    auto prefault = std::make_unique<Prefault>();
    prefault->paths = std::move(paths);
    prefault->key = key;
    try {
        // The thread gets a raw pointer, and the Prefault lives on the heap, so its address stays
        // the same when the unique_ptr moves into m_prefault.
        prefault->thread = std::thread(&Prefault::Run, prefault.get());
    } catch (const std::system_error&) {
        return;  // the buffers are mapped in as they are filled
    }
    m_prefault = std::move(prefault);
}

void SoundManager::EndPrefault() {
    if (!m_prefault) return;
    // stop is set before join so the thread leaves at its next file. The blocks are freed only
    // after join, when nothing appends to them any more.
    m_prefault->stop = true;
    m_prefault->thread.join();
    for (void* block : m_prefault->blocks) std::free(block);
    m_prefault.reset();
}

void SoundManager::ReleaseAll() {
    EndPrefault();
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    // The table is swapped into a local map first, so no call made while releasing can change the
    // map being walked.
    std::map<std::wstring, SoundUnit*> units;
    units.swap(m_sounds);
    for (auto& entry : units) entry.second->Release();
    // The listener and the primary buffer are released before the device they came from.
    SAFE_RELEASE(m_pListener);
    SAFE_RELEASE(m_pPrimaryBuffer);
    SAFE_RELEASE(m_pDirectSound);
}

HRESULT SoundManager::Initialize(HWND window) {
    // Re-initializing drops every loaded unit and the old device. The master volume resets to 1,
    // but the music volume keeps its value.
    ReleaseAll();
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    m_window = window;
    m_masterVolume = 1.0f;

    // Without a usable device the game goes on silent: every failure below is
    // shown once, and then there is nothing for the other calls to reach.
    if (FAILED(DirectSoundCreate8(&DSDEVID_DefaultPlayback, &m_pDirectSound, nullptr))) {
        m_pDirectSound = nullptr;
        ReportSoundError(window, L"ERROR", L"DirectSound の生成に失敗", "",
                         "no sound device could be opened; the game plays without sound");
        // S_FALSE is not a failure code, so a caller testing FAILED() carries on. m_pDirectSound
        // is null, so LoadSound answers E_FAIL.
        return S_FALSE;
    }
    if (FAILED(m_pDirectSound->SetCooperativeLevel(window, DSSCL_NORMAL)) &&
        FAILED(m_pDirectSound->SetCooperativeLevel(window, DSSCL_NORMAL))) {
        ReportSoundError(window, L"ERROR", L"協調レベルの設定に失敗");
        ReleaseAll();
        return S_FALSE;
    }
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    // The primary buffer is requested with 3D control so the listener interface can be queried
    // from it.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    HRESULT hr = m_pDirectSound->CreateSoundBuffer(&desc, &m_pPrimaryBuffer, nullptr);
    if (FAILED(hr)) {
        m_pPrimaryBuffer = nullptr;
        ReportSoundError(window, L"ERROR", FormatW(L"バッファの生成に失敗(hr=%d)", static_cast<int>(hr)));
        ReleaseAll();
        return S_FALSE;
    }
    hr = m_pPrimaryBuffer->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&m_pListener));
    // Only the listener reference is kept, and HasDevice tests it.
    SAFE_RELEASE(m_pPrimaryBuffer);
    if (FAILED(hr)) {
        m_pListener = nullptr;
        ReportSoundError(window, L"ERROR", L"IDirectSound3DListener インターフェイスの取得に失敗");
        ReleaseAll();
        return S_FALSE;
    }
    // These deferred settings take effect at the first CommitDeferredSettings in UpdateListener.
    m_pListener->SetPosition(0.0f, 0.0f, 0.0f, DS3D_DEFERRED);
    m_pListener->SetDopplerFactor(1.0f, DS3D_DEFERRED);
    return S_OK;
}

bool SoundManager::HasDevice() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_pListener != nullptr;
}

HRESULT SoundManager::LoadSound(const wchar_t* id, const wchar_t* path, bool is3D, float volume, DWORD interval,
                                DWORD key) {
    // Null arguments fail before the lock, without any message box.
    if (!id || !path) return E_INVALIDARG;
    orv::PhaseTimer timer(orv::Phase::SoundRegistration);
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    if (!m_pDirectSound) return E_FAIL;  // no device: already reported once

    // The prefetch thread takes no sound lock, so joining it while this lock is held cannot block
    // on it.
    EndPrefault();
    WaveFile file;
    WaveData wave;
    if (OpenWave(path, key, file, wave) == 0) {
        // A file that failed has told the terminal already; a whole file
        // whose data chunk is empty has not.
        if (wave.failureTold)
            ShowSoundError(m_window, L"ERROR", L"Wave フォーマット、データの取得を失敗");
        else
            ReportSoundError(m_window, L"ERROR", L"Wave フォーマット、データの取得を失敗",
                             WideToUtf8(ResolveReadPath(path)), "holds no samples; the sound is left out");
        return E_FAIL;
    }
    // Each exit pairs this AddRef with a Release. On success, AddSound's own AddRef keeps the unit
    // in the table.
    SoundUnit* unit = new SoundUnit(id, this);
    unit->AddRef();
    // Records the callback's result. A fill failure makes CreateBuffer answer E_FAIL without a
    // message, so it is reported here, while other CreateBuffer failures have shown their own box.
    bool samplesRead = true;
    const HRESULT hr = unit->CreateBuffer(
        m_pDirectSound, wave.format, wave.dataLength, is3D, m_window,
        [&](BYTE* bytes, DWORD length) { return samplesRead = file.ReadSamples(wave, bytes, length); });
    if (FAILED(hr)) {
        if (!samplesRead)
            ReportSoundError(m_window, L"ERROR", L"Wave フォーマット、データの取得を失敗",
                             WideToUtf8(ResolveReadPath(path)), "cannot be read; the sound is left out");
        unit->Release();
        return hr;
    }
    // These settings come after the buffer exists because ApplyVolume acts only on a buffer. A new
    // unit takes the master factor until MarkAsMusic changes it.
    unit->SetVolume(volume);
    unit->SetInterval(interval);
    unit->SetMasterFactor(m_masterVolume);
    AddSound(unit);
    unit->Release();
    return S_OK;
}

SoundUnit* SoundManager::FindSound(const wchar_t* id) const {
    if (!id) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    const auto found = m_sounds.find(id);
    return found == m_sounds.end() ? nullptr : found->second;
}

int SoundManager::AddSound(SoundUnit* unit) {
    if (!unit) return -1;
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    unit->AddRef();
    // The AddRef comes before removing the old entry, so re-adding a unit already stored under its
    // id does not drop it to zero in between. RemoveSound answers 0 when it removed an entry,
    // which makes replaced 1.
    const int replaced = RemoveSound(unit->GetId().c_str()) == 0 ? 1 : 0;
    m_sounds[unit->GetId()] = unit;
    return replaced;
}

int SoundManager::RemoveSound(const wchar_t* id) {
    if (!id) return 1;
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    const auto found = m_sounds.find(id);
    if (found == m_sounds.end()) return 1;
    SoundUnit* unit = found->second;
    m_sounds.erase(found);
    // Release comes after erase, so the table never points at a unit being destroyed.
    unit->Release();
    return 0;
}

void SoundManager::SetVolume(float volume) { SetMasterOf(false, volume); }

float SoundManager::GetVolume() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_masterVolume;
}

void SoundManager::SetMusicVolume(float volume) { SetMasterOf(true, volume); }

void SoundManager::SetMasterOf(bool music, float volume) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    float& master = music ? m_musicVolume : m_masterVolume;
    // Only units whose music flag matches take the new factor, so SetVolume leaves music alone,
    // and the reverse holds too.
    if (volume == master) return;
    master = volume;
    for (auto& entry : m_sounds)
        if (entry.second->IsMusic() == music) entry.second->SetMasterFactor(volume);
}

int SoundManager::MarkAsMusic(const wchar_t* id) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    // FindSound takes the same lock again, which the recursive mutex allows.
    SoundUnit* unit = FindSound(id);
    if (!unit) return -1;
    unit->SetMusic(true);
    // The unit switches at once from the master factor to the music factor.
    unit->SetMasterFactor(m_musicVolume);
    return 0;
}

void SoundManager::StopAll() {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    for (auto& entry : m_sounds) entry.second->Stop();
}

void SoundManager::SetListenerPosition(const AreaPos& position) {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    // Only stored here; the 3D listener moves at the next UpdateListener.
    m_listenerPosition = position;
}

AreaPos SoundManager::GetListenerPosition() const {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    return m_listenerPosition;
}

void SoundManager::UpdateListener() {
    std::lock_guard<std::recursive_mutex> lock(SoundMutex());
    // Without a device, nothing is updated, including the units' loop regions.
    if (!m_pListener) return;
    const D3DXVECTOR3 world = m_listenerPosition.ToWorld();
    m_pListener->SetPosition(world.x, world.y, world.z, DS3D_DEFERRED);
    for (auto& entry : m_sounds) entry.second->Update();
    // A single commit applies the deferred positions of the listener and of every unit together.
    m_pListener->CommitDeferredSettings();
}

}  // namespace Quorvex
