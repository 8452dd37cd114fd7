// Names of the render and sampler states an effect pass may set, and of their
// values, resolved to the device's numbers.
#include "platform/d3dx9/effect_format.h"

#include <charconv>

#include "platform/d3d9/d3d9.h"

namespace orv::d3dx9::fx {
namespace {

// One value word and its device number; `name` must be all lowercase, because EqualNoCase folds
// only the text being matched, never the table entry.
struct Word {
    const char* name;
    uint32_t value;
};

// Each table below lists the words one kind of state accepts; a state whose word list is empty
// takes only numbers.
const Word kBool[] = {{"false", FALSE}, {"true", TRUE}};
const Word kBlend[] = {
    {"zero", D3DBLEND_ZERO},
    {"one", D3DBLEND_ONE},
    {"srccolor", D3DBLEND_SRCCOLOR},
    {"invsrccolor", D3DBLEND_INVSRCCOLOR},
    {"srcalpha", D3DBLEND_SRCALPHA},
    {"invsrcalpha", D3DBLEND_INVSRCALPHA},
    {"destalpha", D3DBLEND_DESTALPHA},
    {"invdestalpha", D3DBLEND_INVDESTALPHA},
    {"destcolor", D3DBLEND_DESTCOLOR},
    {"invdestcolor", D3DBLEND_INVDESTCOLOR},
    {"srcalphasat", D3DBLEND_SRCALPHASAT},
};
const Word kBlendOp[] = {
    {"add", D3DBLENDOP_ADD}, {"subtract", D3DBLENDOP_SUBTRACT}, {"revsubtract", D3DBLENDOP_REVSUBTRACT},
    {"min", D3DBLENDOP_MIN}, {"max", D3DBLENDOP_MAX},
};
const Word kCull[] = {{"none", D3DCULL_NONE}, {"cw", D3DCULL_CW}, {"ccw", D3DCULL_CCW}};
const Word kCmp[] = {
    {"never", D3DCMP_NEVER},
    {"less", D3DCMP_LESS},
    {"equal", D3DCMP_EQUAL},
    {"lessequal", D3DCMP_LESSEQUAL},
    {"greater", D3DCMP_GREATER},
    {"notequal", D3DCMP_NOTEQUAL},
    {"greaterequal", D3DCMP_GREATEREQUAL},
    {"always", D3DCMP_ALWAYS},
};
const Word kFilter[] = {
    {"none", D3DTEXF_NONE},
    {"point", D3DTEXF_POINT},
    {"linear", D3DTEXF_LINEAR},
    {"anisotropic", D3DTEXF_ANISOTROPIC},
};
const Word kAddress[] = {
    {"wrap", D3DTADDRESS_WRAP},     {"mirror", D3DTADDRESS_MIRROR},         {"clamp", D3DTADDRESS_CLAMP},
    {"border", D3DTADDRESS_BORDER}, {"mirroronce", D3DTADDRESS_MIRRORONCE},
};

// A view of one word table: its first entry and its length, so that tables of different sizes fit
// in one StateName.
struct Values {
    const Word* words;
    size_t count;
};
// Deduces the table length from the array type, so that adding a word to a table needs no count to
// be kept in step.
template <size_t N>
constexpr Values V(const Word (&w)[N]) {
    return {w, N};
}
// An empty word list: Resolve then finds no word and falls straight through to ParseNumber.
constexpr Values kNumber = {nullptr, 0};

struct StateName {
    const char* name;
    uint32_t state;
    Values values;
};

// Searched front to back by Resolve, and the first entry whose name matches wins, so each name
// should appear only once.
const StateName kRenderStates[] = {
    {"zenable", D3DRS_ZENABLE, V(kBool)},
    {"zwriteenable", D3DRS_ZWRITEENABLE, V(kBool)},
    {"zfunc", D3DRS_ZFUNC, V(kCmp)},
    {"alphablendenable", D3DRS_ALPHABLENDENABLE, V(kBool)},
    {"srcblend", D3DRS_SRCBLEND, V(kBlend)},
    {"destblend", D3DRS_DESTBLEND, V(kBlend)},
    {"blendop", D3DRS_BLENDOP, V(kBlendOp)},
    {"cullmode", D3DRS_CULLMODE, V(kCull)},
    {"alphatestenable", D3DRS_ALPHATESTENABLE, V(kBool)},
    {"alpharef", D3DRS_ALPHAREF, kNumber},
    {"alphafunc", D3DRS_ALPHAFUNC, V(kCmp)},
    {"fogenable", D3DRS_FOGENABLE, V(kBool)},
    {"colorwriteenable", D3DRS_COLORWRITEENABLE, kNumber},
};

const StateName kSamplerStates[] = {
    {"minfilter", D3DSAMP_MINFILTER, V(kFilter)},  {"magfilter", D3DSAMP_MAGFILTER, V(kFilter)},
    {"mipfilter", D3DSAMP_MIPFILTER, V(kFilter)},  {"addressu", D3DSAMP_ADDRESSU, V(kAddress)},
    {"addressv", D3DSAMP_ADDRESSV, V(kAddress)},   {"addressw", D3DSAMP_ADDRESSW, V(kAddress)},
    {"bordercolor", D3DSAMP_BORDERCOLOR, kNumber},
};

// Compares byte by byte and folds only ASCII A-Z in `a`; for example "ZEnable" matches "zenable".
// Both strings must end together: a prefix such as "zenab" fails the final length check.
bool EqualNoCase(std::string_view a, const char* lower) {
    size_t i = 0;
    for (; i < a.size() && lower[i]; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return i == a.size() && lower[i] == '\0';
}

// A whole number, decimal or 0x hexadecimal, that fits 32 bits.
bool ParseNumber(std::string_view s, uint32_t& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    // The sign is taken apart because from_chars for an unsigned type rejects it; "-1" gives v =
    // 1, which wraps to 0xFFFFFFFF below.
    bool negative = b != e && *b == '-';
    if (b != e && (*b == '-' || *b == '+')) ++b;
    unsigned long long v = 0;
    std::from_chars_result r;
    // Needs at least one digit after the prefix; a bare "0x" goes to the decimal branch, where
    // parsing stops at 'x', so the end check fails.
    if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X'))
        r = std::from_chars(b + 2, e, v, 16);
    else
        r = std::from_chars(b, e, v);
    // Rejects trailing text ("12px"), empty input, a lone sign and anything above 32 bits (for
    // example "4294967296").
    if (r.ec != std::errc() || r.ptr != e || v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(negative ? 0ull - v : v);
    return true;
}

// Matches the name first, then a value word of that state, and only then a number. `kind` is used
// only to build the error messages.
bool Resolve(const StateName* table, size_t count, const char* kind, std::string_view name, std::string_view value,
             StateAssign& out, std::string& error) {
    for (size_t i = 0; i < count; ++i) {
        const StateName& s = table[i];
        if (!EqualNoCase(name, s.name)) continue;
        // Set before the value is known, so `out.state` is already changed when this call fails on
        // a bad value.
        out.state = s.state;
        for (size_t k = 0; k < s.values.count; ++k) {
            if (EqualNoCase(value, s.values.words[k].name)) {
                out.value = s.values.words[k].value;
                return true;
            }
        }
        // Numbers are accepted for enumerated states too, so "SrcBlend = 5" passes through
        // unchecked against the word list.
        if (ParseNumber(value, out.value)) return true;
        error = "'" + std::string(value) + "' is not a value of " + kind + " '" + std::string(name) + "'";
        return false;
    }
    error = "unknown " + std::string(kind) + " '" + std::string(name) + "'";
    return false;
}

}  // namespace

// Thin wrappers that pick a table; the same matching and number rules apply to both.
bool ResolveRenderState(std::string_view name, std::string_view value, StateAssign& out, std::string& error) {
    return Resolve(kRenderStates, std::size(kRenderStates), "render state", name, value, out, error);
}

bool ResolveSamplerState(std::string_view name, std::string_view value, StateAssign& out, std::string& error) {
    return Resolve(kSamplerStates, std::size(kSamplerStates), "sampler state", name, value, out, error);
}

}  // namespace orv::d3dx9::fx
