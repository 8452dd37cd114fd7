/*
 * Implements the device interface that every device kind shares, leaving the objects, the state
 * bytes and optional hooks for attachment, polling and axis ranges to the derived class. A caller
 * first sets the device's one data format, may set a cooperative level, then acquires and reads
 * through GetDeviceState or Poll. Acquisition is checked lazily on each read: a foreground device
 * whose window lost focus, or a device that went away, is unacquired and answers DIERR_INPUTLOST
 * once. Format, cooperative level and properties are refused while acquired. The owner object is
 * held with a reference for the device's whole life.
 */
#include "platform/dinput/device_base.h"

#include <iterator>

namespace orv::dinput::detail {

namespace {

// DIDFT_GETTYPE keeps the low byte. DIDFT_AXIS covers both relative and absolute axes, and
// DIDFT_BUTTON covers both push and toggle buttons.
bool IsAxis(DWORD id) { return (DIDFT_GETTYPE(id) & DIDFT_AXIS) != 0; }
bool IsButton(DWORD id) { return (DIDFT_GETTYPE(id) & DIDFT_BUTTON) != 0; }
bool IsPov(DWORD id) { return (DIDFT_GETTYPE(id) & DIDFT_POV) != 0; }

// A null or destroyed window counts as inactive; a window is active only while its caption shows
// WS_ACTIVECAPTION.
bool IsActiveWindow(HWND window) {
    if (!window || !IsWindow(window)) return false;
    WINDOWINFO info{};
    info.cbSize = sizeof(info);
    return GetWindowInfo(window, &info) && (info.dwWindowStatus & WS_ACTIVECAPTION) != 0;
}

}  // namespace

DeviceBase::DeviceBase(IUnknown* owner, const DIDATAFORMAT* format, DWORD devType)
    : m_owner(owner), m_format(format), m_devType(devType) {
    if (m_owner) m_owner->AddRef();
}

DeviceBase::~DeviceBase() {
    if (m_owner) m_owner->Release();
}

HRESULT DeviceBase::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IDirectInputDevice8W || iid == IID_IUnknown) {
        AddRef();
        *out = static_cast<IDirectInputDevice8W*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// m_refs starts at 1, so the creator holds the first reference, and the Release that brings it to
// 0 deletes the device.
ULONG DeviceBase::AddRef() { return ++m_refs; }

ULONG DeviceBase::Release() {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT DeviceBase::GetCapabilities(LPDIDEVCAPS caps) {
    // dwSize must match exactly. The struct is then zeroed, so the axis, button and hat counts
    // start at 0, and each object counts in the first of the three classes its type matches.
    if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
    *caps = DIDEVCAPS{};
    caps->dwSize = sizeof(DIDEVCAPS);
    caps->dwFlags = Attached() ? DIDC_ATTACHED : 0;
    caps->dwDevType = m_devType;
    for (const Object& object : Objects()) {
        if (IsAxis(object.id))
            ++caps->dwAxes;
        else if (IsButton(object.id))
            ++caps->dwButtons;
        else if (IsPov(object.id))
            ++caps->dwPOVs;
    }
    return DI_OK;
}

HRESULT DeviceBase::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, LPVOID ref, DWORD flags) {
    if (!callback) return DIERR_INVALIDPARAM;
    // Only the type bits of `flags` filter. DIDFT_ALL (0) passes every object;
    // DIDFT_BUTTON|DIDFT_POV reports the buttons and the hats.
    const DWORD wanted = flags & (DIDFT_AXIS | DIDFT_BUTTON | DIDFT_POV);
    for (const Object& object : Objects()) {
        if (wanted && !(DIDFT_GETTYPE(object.id) & wanted)) continue;
        DIDEVICEOBJECTINSTANCEW instance{};
        instance.dwSize = sizeof(instance);
        instance.guidType = *object.type;
        instance.dwOfs = object.offset;
        instance.dwType = object.id;
        CopyName(instance.tszName, std::size(instance.tszName), object.name);
        // Stopping early is not an error; the result is still DI_OK.
        if (callback(&instance, ref) == DIENUM_STOP) break;
    }
    return DI_OK;
}

HRESULT DeviceBase::SetProperty(REFGUID property, LPCDIPROPHEADER header) {
    if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
    // Both DWORD properties apply only to the whole device, so dwObj must be 0.
    if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE) {
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE || header->dwObj != 0)
            return DIERR_INVALIDPARAM;
        if (m_acquired) return DIERR_ACQUIRED;
        // dwSize was checked to be that of DIPROPDWORD, so dwData lies within the caller's struct.
        const DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        if (property == DIPROP_BUFFERSIZE) {
            // Any buffer size is stored as given.
            m_bufferSize = value;
            return DI_OK;
        }
        if (value != DIPROPAXISMODE_ABS && value != DIPROPAXISMODE_REL) return DIERR_INVALIDPARAM;
        bool hasAxis = false;
        for (const Object& object : Objects()) hasAxis = hasAxis || IsAxis(object.id);
        // Axis mode is refused on a device with no axes.
        if (!hasAxis) return DIERR_UNSUPPORTED;
        m_axisMode = value;
        return DI_OK;
    }
    if (property == DIPROP_RANGE) {
        if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
        if (m_acquired) return DIERR_ACQUIRED;
        return SetRange(*reinterpret_cast<const DIPROPRANGE*>(header));
    }
    return DIERR_UNSUPPORTED;
}

HRESULT DeviceBase::SetRange(const DIPROPRANGE& range) {
    if (!TakesRange()) return DIERR_UNSUPPORTED;
    const DIPROPHEADER& h = range.diph;
    // The range must be non-empty; equal bounds are refused.
    if (range.lMin >= range.lMax) return DIERR_INVALIDPARAM;
    if (h.dwHow == DIPH_DEVICE && h.dwObj != 0) return DIERR_INVALIDPARAM;
    if (h.dwHow != DIPH_DEVICE && h.dwHow != DIPH_BYOFFSET && h.dwHow != DIPH_BYID) return DIERR_INVALIDPARAM;
    bool found = false;
    for (const Object& object : Objects()) {
        if (!IsAxis(object.id)) continue;
        // DIPH_DEVICE matches every axis and DIPH_BYOFFSET compares state offsets. DIPH_BYID needs
        // an axis type in dwObj but compares only the instance, so
        // DIDFT_ABSAXIS|DIDFT_MAKEINSTANCE(1) also matches a relative axis 1.
        const bool match =
            h.dwHow == DIPH_DEVICE || (h.dwHow == DIPH_BYOFFSET && h.dwObj == object.offset) ||
            (h.dwHow == DIPH_BYID && IsAxis(h.dwObj) && DIDFT_GETINSTANCE(h.dwObj) == DIDFT_GETINSTANCE(object.id));
        if (!match) continue;
        StoreRange(object.offset, range.lMin, range.lMax);
        found = true;
    }
    // Every matching axis is updated; finding none answers DIERR_OBJECTNOTFOUND.
    return found ? DI_OK : DIERR_OBJECTNOTFOUND;
}

// Comparing the window's focus-loss count with the one saved at Acquire catches a focus loss and
// regain between two reads, which the active check alone would miss.
bool DeviceBase::WindowLost() const { return !IsActiveWindow(m_window) || FocusLossCount(m_window) != m_focusLosses; }

HRESULT DeviceBase::CheckAcquired() {
    if (!m_acquired) return DIERR_NOTACQUIRED;
    // A background device ignores its window, but a detached device is lost at any level.
    if (((m_level & DISCL_FOREGROUND) && WindowLost()) || !Attached()) {
        m_acquired = false;
        return DIERR_INPUTLOST;
    }
    return DI_OK;
}

HRESULT DeviceBase::Acquire() {
    if (!m_formatSet) return DIERR_INVALIDPARAM;
    // A device still validly acquired answers DI_NOEFFECT. If CheckAcquired found it lost, it has
    // already cleared m_acquired, and acquisition is tried afresh.
    if (m_acquired && CheckAcquired() == DI_OK) return DI_NOEFFECT;
    const bool foreground = (m_level & DISCL_FOREGROUND) != 0;
    if (foreground && !IsActiveWindow(m_window)) return DIERR_OTHERAPPHASPRIO;
    if (!Attached() && !Reattach()) return DIERR_UNPLUGGED;
    // Saves the focus-loss count that WindowLost compares against later.
    m_focusLosses = foreground ? FocusLossCount(m_window) : 0;
    m_acquired = true;
    return DI_OK;
}

HRESULT DeviceBase::Unacquire() {
    if (!m_acquired) return DI_NOEFFECT;
    m_acquired = false;
    return DI_OK;
}

HRESULT DeviceBase::GetDeviceState(DWORD size, LPVOID data) {
    // size must equal the format's dwDataSize exactly, since ReadState writes that many bytes.
    if (!data || size != m_format->dwDataSize) return DIERR_INVALIDPARAM;
    const HRESULT hr = CheckAcquired();
    if (FAILED(hr)) return hr;
    ReadState(data);
    return DI_OK;
}

HRESULT DeviceBase::SetDataFormat(LPCDIDATAFORMAT format) {
    if (!format) return DIERR_INVALIDPARAM;
    if (m_acquired) return DIERR_ACQUIRED;
    // The format is compared by address, so a copy with the same contents is refused.
    if (format != m_format) return DIERR_INVALIDPARAM;
    m_formatSet = true;
    return DI_OK;
}

HRESULT DeviceBase::SetCooperativeLevel(HWND window, DWORD flags) {
    const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    // Any bit outside the known flags is refused, as is a missing or doubled choice in either the
    // sharing pair or the focus pair.
    if ((flags & ~(sharing | focus | DISCL_NOWINKEY)) != 0) return DIERR_INVALIDPARAM;
    if (sharing == 0 || sharing == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE)) return DIERR_INVALIDPARAM;
    if (focus == 0 || focus == (DISCL_FOREGROUND | DISCL_BACKGROUND)) return DIERR_INVALIDPARAM;
    if (m_acquired) return DIERR_ACQUIRED;
    // A foreground device follows its window's focus, so it needs one.
    if (window ? !IsWindow(window) : focus == DISCL_FOREGROUND) return DIERR_INVALIDPARAM;
    m_window = window;
    m_level = flags;
    return DI_OK;
}

HRESULT DeviceBase::Poll() {
    HRESULT hr = CheckAcquired();
    if (FAILED(hr)) return hr;
    // When Update reports no work, the result is DI_NOEFFECT without a second check. After an
    // update the device is checked again, since the update may have found it unplugged.
    if (!Update()) return DI_NOEFFECT;
    return CheckAcquired();
}

}  // namespace orv::dinput::detail
