// The DirectInput object: device creation and enumeration.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/dinput/dinput_internal.h"

// The devices recognise their format by address; the layer does not map
// custom object lists, so the formats carry none.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 256, 0, nullptr};
// The fourth field is the size of the state block a read in this format fills: 256 bytes for the
// keyboard, a DIJOYSTATE for pads, a DIMOUSESTATE2 for the mouse.
const DIDATAFORMAT c_dfDIJoystick = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, sizeof(DIJOYSTATE), 0, nullptr};
const DIDATAFORMAT c_dfDIMouse2 = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, sizeof(DIMOUSESTATE2), 0, nullptr};

namespace orv::dinput::detail {

namespace {

// Fixed parts of every pad instance GUID; the first four bytes of Data4 carry the joystick id
// instead, and PadIdOfGuid matches a GUID against these fields.
constexpr uint32_t kPadGuidData1 = 0x4F524449;
constexpr uint16_t kPadGuidData2 = 0x0100;
constexpr uint16_t kPadGuidData3 = 0x5044;

// The object DirectInput8Create hands out; it holds one counted start of SDL's joystick subsystems
// for its whole life, and each device it creates holds a reference on it.
class DirectInput final : public IDirectInput8W {
public:
    DirectInput() : m_joysticks(StartJoysticks()) { WatchEvents(); }
    // Stops only after a successful start, so counted starts and stops stay balanced.
    ~DirectInput() override {
        if (m_joysticks) StopJoysticks();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IDirectInput8W || iid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IDirectInput8W*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // Returns the local copy, since the members are gone once the object deletes itself.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    // The output is cleared first, so the caller sees null on every failure path.
    HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8W* device, LPUNKNOWN outer) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (outer) return DIERR_NOAGGREGATION;
        if (guid == GUID_SysKeyboard) {
            *device = NewKeyboard(this);
            return *device ? DI_OK : DIERR_OUTOFMEMORY;
        }
        if (guid == GUID_SysMouse) {
            *device = NewMouse(this);
            return *device ? DI_OK : DIERR_OUTOFMEMORY;
        }
        SDL_JoystickID id;
        // With no joystick support, no pad GUID is accepted even if it parses.
        if (!m_joysticks || !PadIdOfGuid(guid, &id)) return DIERR_DEVICENOTREG;
        // The GUID names an instance, not a position; a pad unplugged since enumeration has no
        // index and is refused here.
        const int index = DeviceIndexOf(id);
        if (index < 0) return DIERR_DEVICENOTREG;
        *device = NewPad(this, index);
        return *device ? DI_OK : DIERR_GENERIC;
    }

    // The last argument (flags) is not used; a class of DI8DEVCLASS_DEVICE passes the check but
    // matches nothing here, so the callback is never called.
    HRESULT STDMETHODCALLTYPE EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKW callback, LPVOID ref,
                                          DWORD) override {
        if (!callback || devClass > DI8DEVCLASS_GAMECTRL) return DIERR_INVALIDPARAM;
        std::vector<DIDEVICEINSTANCEW> found;
        // One record reused for each entry; push_back copies it into the list.
        DIDEVICEINSTANCEW instance{};
        instance.dwSize = sizeof(instance);
        auto addSystemDevice = [&](DWORD cls, const GUID& guid, DWORD type, const char* name) {
            if (devClass != DI8DEVCLASS_ALL && devClass != cls) return;
            instance.guidInstance = instance.guidProduct = guid;
            instance.dwDevType = type;
            CopyName(instance.tszInstanceName, std::size(instance.tszInstanceName), name);
            CopyName(instance.tszProductName, std::size(instance.tszProductName), name);
            found.push_back(instance);
        };
        addSystemDevice(DI8DEVCLASS_KEYBOARD, GUID_SysKeyboard, DI8DEVTYPE_KEYBOARD, "Keyboard");
        addSystemDevice(DI8DEVCLASS_POINTER, GUID_SysMouse, DI8DEVTYPE_MOUSE, "Mouse");
        if ((devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_GAMECTRL) && m_joysticks) {
            // Pick up pads plugged in since the last pump.
            SDL_JoystickUpdate();
            // Device indices are positions at this moment; CreateDevice maps a GUID back through
            // DeviceIndexOf, so later shifts in the indices do not matter.
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                DescribePad(i, instance);
                found.push_back(instance);
            }
        }
        // The list is taken first, so a callback may create devices.
        for (const DIDEVICEINSTANCEW& device : found)
            if (callback(&device, ref) == DIENUM_STOP) break;
        // DI_OK also when the callback stopped early.
        return DI_OK;
    }

private:
    // Starts at one: the reference DirectInput8Create gives its caller.
    ULONG m_refs = 1;
    bool m_joysticks;
};

}  // namespace

// The hint is set before the subsystems start; on failure the watcher is not registered.
bool StartJoysticks() {
    // The window of an offscreen or unfocused program gets no joystick updates
    // otherwise; the pads are background devices anyway.
    SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    WatchPadEvents(true);
    return true;
}

// The watcher goes first, before SDL stops raising the events it watches.
void StopJoysticks() {
    WatchPadEvents(false);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

// The id's bytes go into Data4 lowest first: id 0x0102 gives Data4 02 01 00 00.
GUID PadInstanceGuid(SDL_JoystickID id) {
    GUID guid{kPadGuidData1, kPadGuidData2, kPadGuidData3, {0, 0, 0, 0, 'p', 'a', 'd', 0}};
    const uint32_t bits = static_cast<uint32_t>(id);
    for (int i = 0; i < 4; ++i) guid.Data4[i] = static_cast<uint8_t>(bits >> (8 * i));
    return guid;
}

bool PadIdOfGuid(const GUID& guid, SDL_JoystickID* id) {
    GUID pattern = PadInstanceGuid(0);
    // Copying the caller's id bytes into the pattern makes the comparison test only the fixed
    // fields; on a mismatch *id is left untouched.
    std::copy(guid.Data4, guid.Data4 + 4, pattern.Data4);
    if (!(guid == pattern)) return false;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(guid.Data4[i]) << (8 * i);
    *id = static_cast<SDL_JoystickID>(bits);
    return true;
}

int DeviceIndexOf(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
}

// Keeps at most capacity - 1 wide characters and always ends with a terminator: a 300-character
// name in a 260-wide field keeps 259.
void CopyName(WCHAR* out, size_t capacity, const std::string& utf8) {
    const std::wstring wide = Utf8ToWide(utf8);
    const size_t n = std::min(wide.size(), capacity - 1);
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = L'\0';
}

}  // namespace orv::dinput::detail

HRESULT WINAPI DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN outer) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    // Only the exact version is accepted: an older one gives DIERR_OLDDIRECTINPUTVERSION, a newer
    // one DIERR_BETADIRECTINPUTVERSION.
    if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
    if (outer) return DIERR_NOAGGREGATION;
    if (!(iid == IID_IDirectInput8W)) return DIERR_NOINTERFACE;
    // Null on allocation failure rather than a throw; the constructor starts the joysticks.
    auto* object = new (std::nothrow) orv::dinput::detail::DirectInput();
    if (!object) return DIERR_OUTOFMEMORY;
    *out = static_cast<IDirectInput8W*>(object);
    return DI_OK;
}
