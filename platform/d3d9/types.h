// Enumerations, flags and plain records of the Direct3D 9 subset the engine
// uses. Numeric values are the ones Direct3D 9 gives them, because the engine
// logs formats as numbers and compares them with stored settings.
#pragma once
#include "platform/win32/types.h"
#include "platform/d3d9/math_types.h"

#define D3D_SDK_VERSION 32
// Ordinal of the first adapter, the value D3DCAPS9::AdapterOrdinal holds for it.
#define D3DADAPTER_DEFAULT 0

// ---- Results -------------------------------------------------------------------
#define D3D_OK S_OK
// The severity argument 1 sets the top bit, so FAILED() is true for every error built here while
// D3D_OK passes SUCCEEDED(); the code fills the low 16 bits, which keeps these errors distinct
// from one another.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, 0x876, code)
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)

// ---- Formats ---------------------------------------------------------------------
typedef enum _D3DFORMAT {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,  // B, G, R, A bytes in memory
    D3DFMT_X8R8G8B8 = 22,  // as A8R8G8B8, alpha ignored (reads as 1)
    // Sixteen-bit colour split 5, 6 and 5 bits, so green runs 0 to 63 and red and blue 0 to 31.
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    // Depth formats name their bit split: D24S8 has 24 depth bits and 8 stencil bits, while D24X8
    // leaves the 8 bits unused, so only formats with an S carry stencil for D3DCLEAR_STENCIL.
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    // Buffer formats, found in the Format field of the buffer descriptions; INDEX16 indices are 16
    // bits, so one draw can address vertices 0 to 65535.
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,  // R, G, B, A half floats in memory
    D3DFMT_R32F = 114,
    // Keeps the enumeration 32 bits wide, so records holding it keep the same size and layout.
    D3DFMT_FORCE_DWORD = 0x7fffffff
} D3DFORMAT;

typedef enum _D3DRESOURCETYPE {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
    D3DRTYPE_FORCE_DWORD = 0x7fffffff
} D3DRESOURCETYPE;

typedef enum _D3DPOOL {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_FORCE_DWORD = 0x7fffffff
} D3DPOOL;

// Usage bits are OR-ed together into the Usage field of the resource descriptions.
#define D3DUSAGE_RENDERTARGET 0x00000001u
#define D3DUSAGE_DEPTHSTENCIL 0x00000002u
#define D3DUSAGE_WRITEONLY 0x00000008u
#define D3DUSAGE_DYNAMIC 0x00000200u

// DISCARD gives up the previous contents of the whole buffer; NOOVERWRITE promises not to touch
// data already handed to draws.
#define D3DLOCK_READONLY 0x00000010u
#define D3DLOCK_NOOVERWRITE 0x00001000u
#define D3DLOCK_DISCARD 0x00002000u

// Clear bits combine, e.g. TARGET | ZBUFFER is 3 to clear colour and depth together.
#define D3DCLEAR_TARGET 0x00000001u
#define D3DCLEAR_ZBUFFER 0x00000002u
#define D3DCLEAR_STENCIL 0x00000004u

// Only NONE is defined, so every MultiSampleType field can only request no multisampling.
typedef enum _D3DMULTISAMPLE_TYPE {
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_FORCE_DWORD = 0x7fffffff
} D3DMULTISAMPLE_TYPE;

// ---- Adapter, device creation and presentation ---------------------------------------
typedef enum _D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_FORCE_DWORD = 0x7fffffff } D3DDEVTYPE;

// The creation flags carry exactly one of these three vertex-processing modes.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020u
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040u
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080u

typedef enum _D3DSWAPEFFECT {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_FORCE_DWORD = 0x7fffffff
} D3DSWAPEFFECT;

// Values for PresentationInterval: DEFAULT and ONE wait for one vertical retrace, IMMEDIATE
// presents without waiting.
#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000u
#define D3DPRESENT_INTERVAL_ONE 0x00000001u
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000u

typedef enum _D3DBACKBUFFER_TYPE {
    D3DBACKBUFFER_TYPE_MONO = 0,
    D3DBACKBUFFER_TYPE_FORCE_DWORD = 0x7fffffff
} D3DBACKBUFFER_TYPE;

typedef struct _D3DPRESENT_PARAMETERS_ {
    UINT BackBufferWidth;  // 0 in a window: the client width
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;  // D3DFMT_UNKNOWN in a window: the display format
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    // When TRUE, a depth buffer of AutoDepthStencilFormat, one of the D3DFMT_D formats, is created
    // with the back buffer.
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
} D3DPRESENT_PARAMETERS;

typedef struct _D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
} D3DDISPLAYMODE;

// Only the capabilities the engine reads are filled in.
#define D3DVS_VERSION(major, minor) (0xFFFE0000u | ((major) << 8) | (minor))
// Major version sits in bits 8 to 15 and minor in bits 0 to 7 under a fixed prefix, so
// D3DPS_VERSION(2, 0) is 0xFFFF0200 and a caps value can be compared with >=; vertex versions use
// the 0xFFFE prefix the same way.
#define D3DPS_VERSION(major, minor) (0xFFFF0000u | ((major) << 8) | (minor))
// VertexShaderVersion and PixelShaderVersion hold values built by the macros above.
typedef struct _D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxSimultaneousTextures;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD VertexShaderVersion;
    DWORD PixelShaderVersion;
    DWORD NumSimultaneousRTs;
} D3DCAPS9;

// X, Y, Width and Height are in pixels; MinZ and MaxZ give the depth range the scene is mapped
// into, usually 0 to 1.
typedef struct _D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;  // from the top of the target
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
} D3DVIEWPORT9;

// ---- Resources ----------------------------------------------------------------------
typedef struct _D3DLOCKED_RECT {
    // Pitch can exceed width times pixel size, so pixel (x, y) sits at pBits + y * Pitch + x *
    // bytes per pixel; in A8R8G8B8 with Pitch 1024, pixel (3, 2) is at byte 2048 + 12.
    INT Pitch;  // bytes from one row to the next, rows top first
    void* pBits;
} D3DLOCKED_RECT;

// Usage holds D3DUSAGE bits and Type says which kind of resource is described.
typedef struct _D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
} D3DSURFACE_DESC;

typedef struct _D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD FVF;
} D3DVERTEXBUFFER_DESC;

typedef struct _D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
} D3DINDEXBUFFER_DESC;

// ---- Vertex layout -----------------------------------------------------------------
typedef enum _D3DDECLTYPE {
    // Sizes in a vertex: FLOAT1 to FLOAT4 take 4 to 16 bytes, D3DCOLOR, UBYTE4, UBYTE4N and SHORT2
    // take 4 and SHORT4 takes 8; UBYTE4 passes raw bytes while UBYTE4N divides them by 255.
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,  // 4 bytes B, G, R, A, read as normalised r, g, b, a
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_UNUSED = 17
} D3DDECLTYPE;

typedef enum _D3DDECLMETHOD { D3DDECLMETHOD_DEFAULT = 0 } D3DDECLMETHOD;

typedef enum _D3DDECLUSAGE {
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_POSITIONT = 9,  // pretransformed: x, y in pixels, z depth, rhw
    D3DDECLUSAGE_COLOR = 10
} D3DDECLUSAGE;

// Offset counts bytes from the start of the vertex in Stream; UsageIndex tells sets of one usage
// apart. Position FLOAT3 at 0, normal FLOAT3 at 12 and TEXCOORD 0 FLOAT2 at 24 give a 32-byte
// vertex.
typedef struct _D3DVERTEXELEMENT9 {
    WORD Stream;
    WORD Offset;
    BYTE Type;
    BYTE Method;
    BYTE Usage;
    BYTE UsageIndex;
} D3DVERTEXELEMENT9;

// Stream 0xFF with type UNUSED marks the end of an element array.
#define D3DDECL_END() \
    { 0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0 }
#define MAXD3DDECLLENGTH 64

// Flexible vertex format bits, laid out in this order inside a vertex.
#define D3DFVF_XYZ 0x002u
// The position values are exclusive codes rather than bits; fvf & D3DFVF_POSITION_MASK yields one
// of them, e.g. 0x008 for XYZB2.
#define D3DFVF_XYZRHW 0x004u
#define D3DFVF_XYZB1 0x006u
#define D3DFVF_XYZB2 0x008u
#define D3DFVF_XYZB3 0x00au
#define D3DFVF_XYZB4 0x00cu
#define D3DFVF_XYZB5 0x00eu
#define D3DFVF_POSITION_MASK 0x00eu
#define D3DFVF_NORMAL 0x010u
#define D3DFVF_PSIZE 0x020u
#define D3DFVF_DIFFUSE 0x040u
#define D3DFVF_SPECULAR 0x080u
// The number of texture coordinate sets is (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT,
// e.g. 2 for D3DFVF_TEX2.
#define D3DFVF_TEXCOUNT_MASK 0xf00u
#define D3DFVF_TEXCOUNT_SHIFT 8
#define D3DFVF_TEX0 0x000u
#define D3DFVF_TEX1 0x100u
#define D3DFVF_TEX2 0x200u
#define D3DFVF_TEX3 0x300u
#define D3DFVF_TEX4 0x400u
#define D3DFVF_TEX5 0x500u
#define D3DFVF_TEX6 0x600u
#define D3DFVF_TEX7 0x700u
#define D3DFVF_TEX8 0x800u
#define D3DFVF_LASTBETA_UBYTE4 0x1000u  // the last blend weight holds 4 blend indices
// Texture coordinate set sizes (2 floats when not given).
#define D3DFVF_TEXTUREFORMAT1 3u
// The two-float code is 0, which is why sets with no size given hold 2 floats.
#define D3DFVF_TEXTUREFORMAT2 0u
#define D3DFVF_TEXTUREFORMAT3 1u
#define D3DFVF_TEXTUREFORMAT4 2u
// Set i takes two bits from bit 16 + 2i, so TEXCOORDSIZE1(0) is 0x30000 and TEXCOORDSIZE3(1) is
// 0x40000; TEXCOORDSIZE2 ignores i because its code is 0.
#define D3DFVF_TEXCOORDSIZE1(i) (D3DFVF_TEXTUREFORMAT1 << ((i)*2 + 16))
#define D3DFVF_TEXCOORDSIZE2(i) (D3DFVF_TEXTUREFORMAT2)
#define D3DFVF_TEXCOORDSIZE3(i) (D3DFVF_TEXTUREFORMAT3 << ((i)*2 + 16))
#define D3DFVF_TEXCOORDSIZE4(i) (D3DFVF_TEXTUREFORMAT4 << ((i)*2 + 16))

// For n primitives a list needs n vertices for points, 2n for lines and 3n for triangles; a line
// strip needs n + 1 and a triangle strip or fan n + 2.
typedef enum _D3DPRIMITIVETYPE {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
    D3DPT_FORCE_DWORD = 0x7fffffff
} D3DPRIMITIVETYPE;

// ---- Render states -------------------------------------------------------------------
typedef enum _D3DRENDERSTATETYPE {
    // Each state takes a DWORD: ZENABLE a D3DZBUFFERTYPE, FILLMODE a D3DFILLMODE, the blend
    // factors D3DBLEND, ZFUNC and ALPHAFUNC a D3DCMPFUNC, CULLMODE a D3DCULL, the fog modes
    // D3DFOGMODE, BLENDOP a D3DBLENDOP and COLORWRITEENABLE a mask of D3DCOLORWRITEENABLE bits.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    // Reference from 0 to 255 that ALPHAFUNC compares pixel alpha against while ALPHATESTENABLE is
    // set.
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,  // floats stored in the DWORD's bits
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_LIGHTING = 137,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_FORCE_DWORD = 0x7fffffff
} D3DRENDERSTATETYPE;

typedef enum _D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1 } D3DZBUFFERTYPE;

typedef enum _D3DFILLMODE { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 } D3DFILLMODE;

typedef enum _D3DSHADEMODE { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 } D3DSHADEMODE;

// The result is source times SRCBLEND combined by BLENDOP with destination times DESTBLEND;
// SRCALPHA and INVSRCALPHA with alpha 0.25 give 0.25 source plus 0.75 destination.
typedef enum _D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11
} D3DBLEND;

typedef enum _D3DBLENDOP {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,  // source - destination
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5
} D3DBLENDOP;

// The incoming value is compared with the stored one, so LESSEQUAL passes a pixel whose depth is
// at most the stored depth.
typedef enum _D3DCMPFUNC {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8
} D3DCMPFUNC;

// Which winding is culled; front faces are clockwise on the screen.
typedef enum _D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 } D3DCULL;

// LINEAR gives fog factor (end - d) / (end - start), e.g. start 10, end 110 and distance 60 give
// 0.5.
typedef enum _D3DFOGMODE { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 } D3DFOGMODE;

// Bits combine into the COLORWRITEENABLE mask: 0xF writes all four channels, 0x7 leaves alpha
// untouched.
#define D3DCOLORWRITEENABLE_RED 0x1u
#define D3DCOLORWRITEENABLE_GREEN 0x2u
#define D3DCOLORWRITEENABLE_BLUE 0x4u
#define D3DCOLORWRITEENABLE_ALPHA 0x8u

// ---- Sampler states --------------------------------------------------------------------
typedef enum _D3DSAMPLERSTATETYPE {
    // Address states take D3DTEXTUREADDRESS values, the filter states D3DTEXTUREFILTERTYPE;
    // BORDERCOLOR is sampled only under BORDER addressing.
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_FORCE_DWORD = 0x7fffffff
} D3DSAMPLERSTATETYPE;

typedef enum _D3DTEXTUREFILTERTYPE {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3  // filtered as LINEAR
} D3DTEXTUREFILTERTYPE;

// At u = 1.25, WRAP samples 0.25, MIRROR 0.75 and CLAMP 1.0.
typedef enum _D3DTEXTUREADDRESS {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5
} D3DTEXTUREADDRESS;
