// Keyframed animation sets and the animation controller.
#include "platform/d3dx9/anim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dx9/effect_refcounted.h"

namespace {

// One named animation; its name is what Controller::WriteOutputs matches against an output's name.
// Each key list is sorted by non-decreasing Time, as ValidKeys requires, and an empty list makes
// GetSRT fall back to its default for that component.
struct Animation {
    std::string name;
    std::vector<D3DXKEY_VECTOR3> scale;
    std::vector<D3DXKEY_QUATERNION> rotation;
    std::vector<D3DXKEY_VECTOR3> translation;
};

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const D3DXQUATERNION& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Accepts a null pointer only when count is 0, and rejects any non-finite time or value and any
// time smaller than the one before; equal times pass, so times 0, 10, 10, 20 are accepted while 0,
// 20, 10 fail at the third key.
template <class Key>
bool ValidKeys(const Key* keys, UINT count) {
    if (count && !keys) return false;
    for (UINT i = 0; i < count; ++i) {
        if (!std::isfinite(keys[i].Time) || !Finite(keys[i].Value)) return false;
        if (i && keys[i].Time < keys[i - 1].Time) return false;
    }
    return true;
}

// The two keys around `ticks` and the fraction between them.
template <class Key>
const Key* Bracket(const std::vector<Key>& keys, double ticks, const Key*& next, float& t) {
    // Both outputs are reset first, so an empty list, a single key or a position outside the keys
    // leaves next null and t 0, telling the caller to use the returned key as is.
    next = nullptr;
    t = 0.0f;
    if (keys.empty()) return nullptr;
    // Positions before the first key or after the last hold that end key's value rather than
    // extrapolating; with one key one of these tests always returns, so the search below runs only
    // with front.Time < ticks < back.Time.
    if (ticks <= keys.front().Time) return &keys.front();
    if (ticks >= keys.back().Time) return &keys.back();
    // upper_bound finds the first key later than ticks, which by the tests above is neither the
    // first key nor past the end, so b - 1 is valid; for times 0, 10, 20 at ticks 15, a is the key
    // at 10 and t is 0.5, and with times 0, 10, 10, 20 at ticks 10 the later 10 becomes a, so t is
    // 0.
    auto it = std::upper_bound(keys.begin(), keys.end(), ticks,
                               [](double value, const Key& key) { return value < key.Time; });
    const Key* b = &*it;
    const Key* a = b - 1;
    const double span = double(b->Time) - double(a->Time);
    next = b;
    t = span > 0 ? static_cast<float>((ticks - a->Time) / span) : 0.0f;
    return a;
}

// Animations stay in registration order and none is removed; registering a name again overwrites
// it in place, so an index handed out by RegisterAnimationSRTKeys keeps naming the same animation.
class KeyframedSet final : public orv::d3dx9::RefCounted<ID3DXKeyframedAnimationSet> {
public:
    // A null name is stored as an empty string, so GetName never returns null;
    // D3DXCreateKeyframedAnimationSet checks the tick rate is positive and finite before
    // constructing.
    KeyframedSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback)
        : name_(name ? name : ""), ticksPerSecond_(ticksPerSecond), playback_(playback) {}

    LPCSTR STDMETHODCALLTYPE GetName() override { return name_.c_str(); }
    // The latest key time over every list of every animation, divided by the tick rate, e.g. a
    // last key at 90 ticks at 30 ticks per second gives 3 seconds; an empty set gives 0. It is
    // recomputed on each call.
    DOUBLE STDMETHODCALLTYPE GetPeriod() override {
        double last = 0;
        for (const Animation& a : animations_) {
            if (!a.scale.empty()) last = std::max(last, double(a.scale.back().Time));
            if (!a.rotation.empty()) last = std::max(last, double(a.rotation.back().Time));
            if (!a.translation.empty()) last = std::max(last, double(a.translation.back().Time));
        }
        return last / ticksPerSecond_;
    }
    // ONCE clamps into the period, PINGPONG folds over twice the period and any other playback
    // type loops. With period 2, PINGPONG takes 5 to fmod(5, 4) = 1 and 3 to 4 - 3 = 1, while
    // looping takes -0.5 to 1.5. A zero period or non-finite position gives 0.
    DOUBLE STDMETHODCALLTYPE GetPeriodicPosition(DOUBLE position) override {
        const double period = GetPeriod();
        if (!(period > 0) || !std::isfinite(position)) return 0;
        switch (playback_) {
        case D3DXPLAY_ONCE: return std::clamp(position, 0.0, period);
        case D3DXPLAY_PINGPONG: {
            double p = std::fmod(position, 2 * period);
            if (p < 0) p += 2 * period;
            return p <= period ? p : 2 * period - p;
        }
        default: {
            double p = std::fmod(position, period);
            if (p < 0) p += period;
            return p;
        }
        }
    }
    UINT STDMETHODCALLTYPE GetNumAnimations() override { return static_cast<UINT>(animations_.size()); }
    // The pointer refers to the set's own storage, so it lives no longer than the set and can
    // change when animations are registered later.
    HRESULT STDMETHODCALLTYPE GetAnimationNameByIndex(UINT index, LPCSTR* name) override {
        if (!name || index >= animations_.size()) return D3DERR_INVALIDCALL;
        *name = animations_[index].name.c_str();
        return D3D_OK;
    }
    // Linear, case-sensitive exact search; names stay unique because RegisterAnimationSRTKeys uses
    // this search to replace rather than duplicate, and it takes D3DERR_NOTFOUND as the cue to
    // append.
    HRESULT STDMETHODCALLTYPE GetAnimationIndexByName(LPCSTR name, UINT* index) override {
        if (!name || !index) return D3DERR_INVALIDCALL;
        for (size_t i = 0; i < animations_.size(); ++i)
            if (animations_[i].name == name) {
                *index = static_cast<UINT>(i);
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }
    // Position is in seconds and is not wrapped here; WriteOutputs passes it through
    // GetPeriodicPosition first. Each output pointer is optional. Scale and translation
    // interpolate linearly, e.g. keys (1,1,1) at tick 0 and (3,3,3) at tick 10 give (2,2,2) at
    // tick 5, and rotation by slerp; empty lists give scale 1, identity rotation or zero
    // translation.
    HRESULT STDMETHODCALLTYPE GetSRT(DOUBLE position, UINT index, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                                     D3DXVECTOR3* translation) override {
        if (index >= animations_.size()) return D3DERR_INVALIDCALL;
        const Animation& a = animations_[index];
        const double ticks = position * ticksPerSecond_;
        // Shared by the three lookups; Bracket overwrites it each time.
        float t;
        if (scale) {
            const D3DXKEY_VECTOR3* next;
            const D3DXKEY_VECTOR3* k = Bracket(a.scale, ticks, next, t);
            *scale = !k ? D3DXVECTOR3(1, 1, 1) : next ? k->Value + (next->Value - k->Value) * t : k->Value;
        }
        if (rotation) {
            const D3DXKEY_QUATERNION* next;
            const D3DXKEY_QUATERNION* k = Bracket(a.rotation, ticks, next, t);
            if (!k)
                D3DXQuaternionIdentity(rotation);
            else if (next)
                D3DXQuaternionSlerp(rotation, &k->Value, &next->Value, t);
            else
                *rotation = k->Value;
        }
        if (translation) {
            const D3DXKEY_VECTOR3* next;
            const D3DXKEY_VECTOR3* k = Bracket(a.translation, ticks, next, t);
            *translation = !k ? D3DXVECTOR3(0, 0, 0) : next ? k->Value + (next->Value - k->Value) * t : k->Value;
        }
        return D3D_OK;
    }

    D3DXPLAYBACK_TYPE STDMETHODCALLTYPE GetPlaybackType() override { return playback_; }
    DOUBLE STDMETHODCALLTYPE GetSourceTicksPerSecond() override { return ticksPerSecond_; }
    UINT STDMETHODCALLTYPE GetNumScaleKeys(UINT i) override { return Count(i, &Animation::scale); }
    HRESULT STDMETHODCALLTYPE GetScaleKeys(UINT i, LPD3DXKEY_VECTOR3 keys) override {
        return Copy(i, &Animation::scale, keys);
    }
    UINT STDMETHODCALLTYPE GetNumRotationKeys(UINT i) override { return Count(i, &Animation::rotation); }
    HRESULT STDMETHODCALLTYPE GetRotationKeys(UINT i, LPD3DXKEY_QUATERNION keys) override {
        return Copy(i, &Animation::rotation, keys);
    }
    UINT STDMETHODCALLTYPE GetNumTranslationKeys(UINT i) override { return Count(i, &Animation::translation); }
    HRESULT STDMETHODCALLTYPE GetTranslationKeys(UINT i, LPD3DXKEY_VECTOR3 keys) override {
        return Copy(i, &Animation::translation, keys);
    }
    HRESULT STDMETHODCALLTYPE RegisterAnimationSRTKeys(LPCSTR name, UINT numScale, UINT numRotation,
                                                       UINT numTranslation, const D3DXKEY_VECTOR3* scale,
                                                       const D3DXKEY_QUATERNION* rotation,
                                                       const D3DXKEY_VECTOR3* translation, DWORD* index) override {
        // Everything is validated before any state changes, so a rejected call leaves the set as
        // it was.
        if (!name || !ValidKeys(scale, numScale) || !ValidKeys(rotation, numRotation) ||
            !ValidKeys(translation, numTranslation))
            return D3DERR_INVALIDCALL;
        // The animation is built in a local and moved in only at the end, so running out of memory
        // during the copies also leaves existing animations untouched.
        try {
            Animation a;
            a.name = name;
            a.scale.assign(scale, scale + numScale);
            a.rotation.assign(rotation, rotation + numRotation);
            // Rotation keys are normalised on the way in so GetSRT hands out and slerps between
            // unit quaternions.
            for (D3DXKEY_QUATERNION& k : a.rotation) D3DXQuaternionNormalize(&k.Value, &k.Value);
            a.translation.assign(translation, translation + numTranslation);
            UINT at = 0;
            // An existing name is replaced at its old index and a new one appended; either way
            // *index, when requested, receives the animation's position.
            if (SUCCEEDED(GetAnimationIndexByName(name, &at))) {
                animations_[at] = std::move(a);
            } else {
                at = static_cast<UINT>(animations_.size());
                animations_.push_back(std::move(a));
            }
            if (index) *index = at;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }

private:
    // An index out of range gives 0 keys instead of an error.
    template <class Key>
    UINT Count(UINT i, std::vector<Key> Animation::*member) {
        return i < animations_.size() ? static_cast<UINT>((animations_[i].*member).size()) : 0;
    }
    // No buffer size is passed and every key is copied, so the caller's buffer must hold as many
    // keys as the matching count method reports.
    template <class Key>
    HRESULT Copy(UINT i, std::vector<Key> Animation::*member, Key* keys) {
        if (i >= animations_.size() || !keys) return D3DERR_INVALIDCALL;
        const auto& v = animations_[i].*member;
        std::copy(v.begin(), v.end(), keys);
        return D3D_OK;
    }

    std::string name_;
    double ticksPerSecond_;
    D3DXPLAYBACK_TYPE playback_;
    std::vector<Animation> animations_;
};

// A named destination for blended results; the controller keeps these raw pointers and writes
// through each non-null one whenever WriteOutputs finds a track animating this name, so the
// storage must stay valid while registered.
struct Output {
    std::string name;
    D3DXMATRIX* matrix;
    D3DXVECTOR3* scale;
    D3DXQUATERNION* rotation;
    D3DXVECTOR3* translation;
};

// A new track has weight and speed 1 and position 0 and is disabled, so it contributes nothing
// until SetTrackEnable or SetTrackDesc turns it on.
struct Track {
    ID3DXAnimationSet* set = nullptr;  // counted
    D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, FALSE};
};

// Holds one reference per registered set in sets_ and one more per track using a set, which need
// not be registered. AdvanceTime moves enabled tracks forward and WriteOutputs blends their
// samples into every registered output.
class Controller final : public orv::d3dx9::RefCounted<ID3DXAnimationController> {
public:
    // All maxTracks tracks exist from the start; both creation paths refuse 0 tracks.
    Controller(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents)
        : maxOutputs_(maxOutputs), maxSets_(maxSets), maxEvents_(maxEvents), tracks_(maxTracks) {}
    ~Controller() override {
        for (Track& t : tracks_)
            if (t.set) t.set->Release();
        for (ID3DXAnimationSet* s : sets_) s->Release();
    }

    UINT STDMETHODCALLTYPE GetMaxNumAnimationOutputs() override { return maxOutputs_; }
    UINT STDMETHODCALLTYPE GetMaxNumAnimationSets() override { return maxSets_; }
    UINT STDMETHODCALLTYPE GetMaxNumTracks() override { return static_cast<UINT>(tracks_.size()); }
    UINT STDMETHODCALLTYPE GetMaxNumEvents() override { return maxEvents_; }

    // A name already present gets its pointers replaced without counting against the limit; new
    // names are refused once maxOutputs_ is reached, e.g. with limit 2 and A and B registered, A
    // can be registered again but C fails.
    HRESULT STDMETHODCALLTYPE RegisterAnimationOutput(LPCSTR name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                                      D3DXQUATERNION* rotation, D3DXVECTOR3* translation) override {
        if (!name) return D3DERR_INVALIDCALL;
        for (Output& o : outputs_)
            if (o.name == name) {
                o = {name, matrix, scale, rotation, translation};
                return D3D_OK;
            }
        if (outputs_.size() >= maxOutputs_) return D3DERR_INVALIDCALL;
        outputs_.push_back({name, matrix, scale, rotation, translation});
        return D3D_OK;
    }
    // Null, an already registered set or a full registry is refused; on success the controller
    // takes its own reference.
    HRESULT STDMETHODCALLTYPE RegisterAnimationSet(LPD3DXANIMATIONSET set) override {
        if (!set || std::find(sets_.begin(), sets_.end(), set) != sets_.end() || sets_.size() >= maxSets_)
            return D3DERR_INVALIDCALL;
        sets_.push_back(set);
        set->AddRef();
        return D3D_OK;
    }
    // Every track using the set loses it and its reference first; the registry's reference is
    // dropped last, keeping the object alive while the tracks are cleared.
    HRESULT STDMETHODCALLTYPE UnregisterAnimationSet(LPD3DXANIMATIONSET set) override {
        auto it = std::find(sets_.begin(), sets_.end(), set);
        if (!set || it == sets_.end()) return D3DERR_INVALIDCALL;
        for (Track& t : tracks_)
            if (t.set == set) {
                t.set->Release();
                t.set = nullptr;
            }
        sets_.erase(it);
        set->Release();
        return D3D_OK;
    }
    UINT STDMETHODCALLTYPE GetNumAnimationSets() override { return static_cast<UINT>(sets_.size()); }
    // *set is cleared before the index check, so a failed call leaves null; on success the caller
    // receives an added reference to release.
    HRESULT STDMETHODCALLTYPE GetAnimationSet(UINT index, LPD3DXANIMATIONSET* set) override {
        if (!set) return D3DERR_INVALIDCALL;
        *set = nullptr;
        if (index >= sets_.size()) return D3DERR_INVALIDCALL;
        *set = sets_[index];
        (*set)->AddRef();
        return D3D_OK;
    }
    // Returns the first registered set whose GetName equals name under strcmp, with an added
    // reference.
    HRESULT STDMETHODCALLTYPE GetAnimationSetByName(LPCSTR name, LPD3DXANIMATIONSET* set) override {
        if (!set) return D3DERR_INVALIDCALL;
        *set = nullptr;
        if (!name) return D3DERR_INVALIDCALL;
        for (ID3DXAnimationSet* s : sets_)
            if (std::strcmp(s->GetName(), name) == 0) {
                *set = s;
                s->AddRef();
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }

    // The callback handler is ignored and a non-finite delta is refused before anything changes.
    // Each enabled track advances by delta times its speed, e.g. speed 2 and delta 0.5 move it by
    // 1; disabled tracks keep their position, and negative deltas move backwards.
    HRESULT STDMETHODCALLTYPE AdvanceTime(DOUBLE delta, LPD3DXANIMATIONCALLBACKHANDLER) override {
        if (!std::isfinite(delta)) return D3DERR_INVALIDCALL;
        time_ += delta;
        for (Track& t : tracks_)
            if (t.desc.Enable) t.desc.Position += delta * t.desc.Speed;
        WriteOutputs();
        return D3D_OK;
    }
    // Only the global time is reset; track positions and outputs keep their values.
    HRESULT STDMETHODCALLTYPE ResetTime() override {
        time_ = 0;
        return D3D_OK;
    }
    DOUBLE STDMETHODCALLTYPE GetTime() override { return time_; }

    HRESULT STDMETHODCALLTYPE SetTrackAnimationSet(UINT track, LPD3DXANIMATIONSET set) override {
        if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
        // AddRef comes before Release, so assigning the set a track already holds never lets its
        // count reach zero in between; a null set clears the track.
        if (set) set->AddRef();
        if (tracks_[track].set) tracks_[track].set->Release();
        tracks_[track].set = set;
        return D3D_OK;
    }
    // An empty track yields null with D3D_OK; otherwise the caller gets an added reference.
    HRESULT STDMETHODCALLTYPE GetTrackAnimationSet(UINT track, LPD3DXANIMATIONSET* set) override {
        if (!set || track >= tracks_.size()) return D3DERR_INVALIDCALL;
        *set = tracks_[track].set;
        if (*set) (*set)->AddRef();
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Priority = priority; });
    }
    HRESULT STDMETHODCALLTYPE SetTrackSpeed(UINT track, FLOAT speed) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Speed = speed; });
    }
    // No range check: a weight that is zero, negative or NaN makes WriteOutputs skip the track.
    HRESULT STDMETHODCALLTYPE SetTrackWeight(UINT track, FLOAT weight) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Weight = weight; });
    }
    HRESULT STDMETHODCALLTYPE SetTrackPosition(UINT track, DOUBLE position) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Position = position; });
    }
    HRESULT STDMETHODCALLTYPE SetTrackEnable(UINT track, BOOL enable) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Enable = enable ? TRUE : FALSE; });
    }
    // Replaces every field at once, position and enable included.
    HRESULT STDMETHODCALLTYPE SetTrackDesc(UINT track, LPD3DXTRACK_DESC desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        return Change(track, [&](D3DXTRACK_DESC& d) { d = *desc; });
    }
    HRESULT STDMETHODCALLTYPE GetTrackDesc(UINT track, LPD3DXTRACK_DESC desc) override {
        if (!desc || track >= tracks_.size()) return D3DERR_INVALIDCALL;
        *desc = tracks_[track].desc;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPriorityBlend(FLOAT blend) override {
        priorityBlend_ = blend;
        return D3D_OK;
    }
    FLOAT STDMETHODCALLTYPE GetPriorityBlend() override { return priorityBlend_; }

    // The new limits must hold what this controller already has and maxTracks must be at least 1,
    // so re-registering the unique sets in order cannot fail and indices match. Tracks past the
    // new maxTracks are dropped and extra ones keep defaults. Output pointers are copied, so both
    // controllers write to the same destinations.
    HRESULT STDMETHODCALLTYPE CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                                       LPD3DXANIMATIONCONTROLLER* clone) override {
        if (!clone) return D3DERR_INVALIDCALL;
        *clone = nullptr;
        if (maxOutputs < outputs_.size() || maxSets < sets_.size() || maxTracks == 0) return D3DERR_INVALIDCALL;
        Controller* copy;
        try {
            copy = new Controller(maxOutputs, maxSets, maxTracks, maxEvents);
            copy->outputs_ = outputs_;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        for (ID3DXAnimationSet* s : sets_) copy->RegisterAnimationSet(s);
        for (UINT i = 0; i < maxTracks && i < tracks_.size(); ++i) {
            copy->SetTrackAnimationSet(i, tracks_[i].set);
            copy->tracks_[i].desc = tracks_[i].desc;
        }
        copy->time_ = time_;
        copy->priorityBlend_ = priorityBlend_;
        *clone = copy;
        return D3D_OK;
    }

private:
    template <class F>
    HRESULT Change(UINT track, F change) {
        if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
        change(tracks_[track].desc);
        return D3D_OK;
    }

    // For each output, every enabled track with a set, positive weight and an animation of the
    // output's name is sampled at its wrapped position. Scale and translation are weighted
    // averages; with weights 1 and 3 the rotation starts as the first sample, then slerps 3/4
    // toward the second, matching shares of 0.25 and 0.75.
    void WriteOutputs() {
        for (Output& o : outputs_) {
            float total = 0.0f;
            D3DXVECTOR3 scale(0, 0, 0), translation(0, 0, 0);
            D3DXQUATERNION rotation(0, 0, 0, 1);
            for (Track& t : tracks_) {
                UINT index;
                if (!t.desc.Enable || !t.set || !(t.desc.Weight > 0.0f) ||
                    FAILED(t.set->GetAnimationIndexByName(o.name.c_str(), &index)))
                    continue;
                D3DXVECTOR3 s, p;
                D3DXQUATERNION q;
                // The GetSRT result is not checked; index came from the same set's lookup just
                // above.
                t.set->GetSRT(t.set->GetPeriodicPosition(t.desc.Position), index, &s, &q, &p);
                const float w = t.desc.Weight;
                total += w;
                scale += s * w;
                translation += p * w;
                // Running spherical blend: exact for two tracks, order-stable for more.
                if (total == w)
                    rotation = q;
                else
                    D3DXQuaternionSlerp(&rotation, &rotation, &q, w / total);
            }
            // An output no track animates is left untouched, which also keeps the divisions below
            // away from zero.
            if (!(total > 0.0f)) continue;
            scale /= total;
            translation /= total;
            // The matrix scales then rotates for row vectors, and translation is written into the
            // fourth row; with weights 1 and 3 and scales 1 and 5 the blended scale is (1 + 15) /
            // 4 = 4.
            if (o.matrix) {
                D3DXMATRIX s, r;
                D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
                D3DXMatrixRotationQuaternion(&r, &rotation);
                *o.matrix = s * r;
                o.matrix->_41 = translation.x;
                o.matrix->_42 = translation.y;
                o.matrix->_43 = translation.z;
            }
            if (o.scale) *o.scale = scale;
            if (o.rotation) *o.rotation = rotation;
            if (o.translation) *o.translation = translation;
        }
    }

    // maxOutputs_ and maxSets_ cap the two registries; maxEvents_ is only reported.
    UINT maxOutputs_, maxSets_, maxEvents_;
    std::vector<Output> outputs_;
    std::vector<ID3DXAnimationSet*> sets_;  // counted
    std::vector<Track> tracks_;
    // Global time, reported by GetTime and copied by clones; sampling uses each track's own
    // position instead.
    double time_ = 0;
    float priorityBlend_ = 0;
};

}  // namespace

// MaxNumMatrices becomes the output limit. Zero tracks is refused; zero outputs or sets is
// accepted, but then every registration of a new name or set fails. *ppAnimController is cleared
// first, so every failure returns null.
HRESULT WINAPI D3DXCreateAnimationController(UINT MaxNumMatrices, UINT MaxNumAnimationSets, UINT MaxNumTracks,
                                             UINT MaxNumEvents, LPD3DXANIMATIONCONTROLLER* ppAnimController) {
    if (!ppAnimController) return D3DERR_INVALIDCALL;
    *ppAnimController = nullptr;
    if (MaxNumTracks == 0) return D3DERR_INVALIDCALL;
    try {
        *ppAnimController = new Controller(MaxNumMatrices, MaxNumAnimationSets, MaxNumTracks, MaxNumEvents);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// The unnamed count and callback-key pointer are ignored and any nonzero NumCallbackKeys is
// refused. The tick rate must be positive and finite because GetPeriod divides by it; NaN fails
// the > 0 test. Playback is not checked, and a value other than ONCE or PINGPONG loops.
HRESULT WINAPI D3DXCreateKeyframedAnimationSet(LPCSTR pName, DOUBLE TicksPerSecond, D3DXPLAYBACK_TYPE Playback, UINT,
                                               UINT NumCallbackKeys, const void*,
                                               LPD3DXKEYFRAMEDANIMATIONSET* ppAnimationSet) {
    if (!ppAnimationSet) return D3DERR_INVALIDCALL;
    *ppAnimationSet = nullptr;
    if (!pName || !(TicksPerSecond > 0) || !std::isfinite(TicksPerSecond) || NumCallbackKeys != 0)
        return D3DERR_INVALIDCALL;
    try {
        *ppAnimationSet = new KeyframedSet(pName, TicksPerSecond, Playback);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
