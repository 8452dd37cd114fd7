// Vertex and index buffers without their processor-side copy: a static
// buffer drops it once uploaded, yet still draws, and every later lock
// (to read, to rewrite part of it, or from the loader thread) sees the bytes
// last written.
#include <cstring>
#include <thread>

#include "device_fixture.h"
#include "platform/d3d9/memory_use.h"

// This file's own names, apart from those of the other files compiled with it.
namespace buffer_test {

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr WORD kQuadIndices[6] = {0, 1, 2, 1, 3, 2};

uint64_t CopiesHeld() { return orv::d3d9::DeviceMemoryInUse().bufferCopies; }

// Vertices 0-3: the left half of the screen; 4-7: the right half.
void WriteHalves(SpriteVertex* v, D3DCOLOR left, D3DCOLOR right) {
    const struct {
        float x0, x1;
        D3DCOLOR color;
    } halves[] = {{-1, 0, left}, {0, 1, right}};
    for (const auto& h : halves) {
        *v++ = {h.x0, 1, 0.5f, h.color, 0, 0};
        *v++ = {h.x1, 1, 0.5f, h.color, 1, 0};
        *v++ = {h.x0, -1, 0.5f, h.color, 0, 1};
        *v++ = {h.x1, -1, 0.5f, h.color, 1, 1};
    }
}

template <class Buffer>
void Fill(Buffer* buffer, const void* bytes, UINT size) {
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, bytes, size);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
}

class BufferTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(device_->SetFVF(kSpriteFvf), D3D_OK);
    }
    void TearDown() override {
        if (device_) {
            device_->SetStreamSource(0, nullptr, 0, 0);
            device_->SetIndices(nullptr);
        }
        if (vb_) vb_->Release();
        if (ib_) ib_->Release();
        DeviceTest::TearDown();
    }

    // A static vertex buffer of both halves and an index buffer of one quad.
    void MakeStatic(D3DCOLOR left, D3DCOLOR right) {
        ASSERT_EQ(
            device_->CreateVertexBuffer(8 * sizeof(SpriteVertex), 0, kSpriteFvf, D3DPOOL_MANAGED, &vb_, nullptr),
            D3D_OK);
        ASSERT_EQ(device_->CreateIndexBuffer(sizeof kQuadIndices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib_, nullptr),
                  D3D_OK);
        SpriteVertex v[8];
        WriteHalves(v, left, right);
        Fill(vb_, v, sizeof v);
        Fill(ib_, kQuadIndices, sizeof kQuadIndices);
    }

    // Both halves, each through the indices, and the colours at their middles.
    void DrawHalves(Rgba& left, Rgba& right) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.f, 0), D3D_OK);
        ASSERT_EQ(device_->SetStreamSource(0, vb_, 0, sizeof(SpriteVertex)), D3D_OK);
        ASSERT_EQ(device_->SetIndices(ib_), D3D_OK);
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
        ReadBack();
        left = At(kWidth / 4, kHeight / 2);
        right = At(kWidth * 3 / 4, kHeight / 2);
    }

    D3DCOLOR ReadColour(UINT vertex) {
        void* data = nullptr;
        EXPECT_EQ(vb_->Lock(vertex * sizeof(SpriteVertex), sizeof(SpriteVertex), &data, D3DLOCK_READONLY), D3D_OK);
        if (!data) return 0;
        const D3DCOLOR colour = static_cast<const SpriteVertex*>(data)->color;
        EXPECT_EQ(vb_->Unlock(), D3D_OK);
        return colour;
    }

    IDirect3DVertexBuffer9* vb_ = nullptr;
    IDirect3DIndexBuffer9* ib_ = nullptr;
};

TEST_F(BufferTest, StaticBuffersDropTheirCopiesOnceUploadedAndStillDraw) {
    const uint64_t before = CopiesHeld();
    MakeStatic(kRed, kGreen);
    EXPECT_EQ(CopiesHeld(), before);

    Rgba left{}, right{};
    DrawHalves(left, right);
    EXPECT_EQ(left, FromArgb(kRed));
    EXPECT_EQ(right, FromArgb(kGreen));

    // Index buffers read back too.
    void* data = nullptr;
    ASSERT_EQ(ib_->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(data, kQuadIndices, sizeof kQuadIndices), 0);
    ASSERT_EQ(ib_->Unlock(), D3D_OK);
}

// Locks after the upload read the bytes back: to read them, and to rewrite
// part of the buffer, whose rest must stay as it was.
TEST_F(BufferTest, LocksAfterTheUploadSeeTheBytesLastWritten) {
    const uint64_t before = CopiesHeld();
    MakeStatic(kRed, kGreen);
    EXPECT_EQ(ReadColour(0), kRed);
    EXPECT_EQ(ReadColour(7), kGreen);
    // Not drawn yet (as a mesh read at load): the copy goes again.
    EXPECT_EQ(CopiesHeld(), before);

    // Only the right half rewritten.
    void* data = nullptr;
    ASSERT_EQ(vb_->Lock(4 * sizeof(SpriteVertex), 4 * sizeof(SpriteVertex), &data, 0), D3D_OK);
    auto* v = static_cast<SpriteVertex*>(data);
    for (int i = 0; i < 4; ++i) v[i].color = kBlue;
    ASSERT_EQ(vb_->Unlock(), D3D_OK);
    Rgba left{}, right{};
    DrawHalves(left, right);
    EXPECT_EQ(left, FromArgb(kRed));
    EXPECT_EQ(right, FromArgb(kBlue));

    // One drawn and then locked again is kept, so a buffer rewritten every
    // frame is read back once only; it keeps drawing what was written last.
    ASSERT_EQ(vb_->Lock(0, 4 * sizeof(SpriteVertex), &data, 0), D3D_OK);
    v = static_cast<SpriteVertex*>(data);
    for (int i = 0; i < 4; ++i) v[i].color = kGreen;
    ASSERT_EQ(vb_->Unlock(), D3D_OK);
    EXPECT_EQ(CopiesHeld(), before + 8 * sizeof(SpriteVertex));
    DrawHalves(left, right);
    EXPECT_EQ(left, FromArgb(kGreen));
    EXPECT_EQ(right, FromArgb(kBlue));
    EXPECT_EQ(ReadColour(4), kBlue);

    ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    vb_->Release();
    vb_ = nullptr;
    EXPECT_EQ(CopiesHeld(), before);
}

// Meshes are filled and read (for collision shapes, normals, clones) on the
// loader thread, on its own context, and drawn on the device's thread.
TEST_F(BufferTest, BuffersFilledOnTheLoaderThreadReadBackThereAndDrawHere) {
    const uint64_t before = CopiesHeld();
    bool current = false;
    D3DCOLOR readOnLoader[2] = {};
    std::thread loader([&] {
        current = orv::d3d9::MakeLoaderContextCurrent(device_);
        if (!current) return;
        MakeStatic(kGreen, kRed);
        readOnLoader[0] = ReadColour(0);
        readOnLoader[1] = ReadColour(4);
        orv::d3d9::ReleaseLoaderContext(device_);
    });
    loader.join();
    ASSERT_TRUE(current);
    ASSERT_NE(vb_, nullptr);
    EXPECT_EQ(readOnLoader[0], kGreen);
    EXPECT_EQ(readOnLoader[1], kRed);
    EXPECT_EQ(CopiesHeld(), before);
    Rgba left{}, right{};
    DrawHalves(left, right);
    EXPECT_EQ(left, FromArgb(kGreen));
    EXPECT_EQ(right, FromArgb(kRed));
}

// Dynamic buffers are rewritten all the time: they keep their copies.
// A dynamic buffer's copy holds what its locks reached, and keeps it: a
// discard of the left half copies that half only; a later lock of the right
// half grows the copy to the whole buffer, and the upload it makes keeps the
// left half written before.
TEST_F(BufferTest, DynamicBuffersCopyWhatTheirLocksReachAndKeepIt) {
    const uint64_t before = CopiesHeld();
    ASSERT_EQ(device_->CreateVertexBuffer(8 * sizeof(SpriteVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kSpriteFvf,
                                          D3DPOOL_DEFAULT, &vb_, nullptr),
              D3D_OK);
    EXPECT_EQ(CopiesHeld(), before);
    ASSERT_EQ(device_->CreateIndexBuffer(sizeof kQuadIndices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib_, nullptr),
              D3D_OK);
    Fill(ib_, kQuadIndices, sizeof kQuadIndices);
    SpriteVertex v[8];
    WriteHalves(v, kRed, kGreen);
    const UINT half = 4 * sizeof(SpriteVertex);
    const struct {
        UINT offset;
        DWORD flags;
        uint64_t copied;
    } locks[] = {{0, D3DLOCK_DISCARD, half}, {half, 0, sizeof v}};
    for (const auto& lock : locks) {
        void* data = nullptr;
        ASSERT_EQ(vb_->Lock(lock.offset, half, &data, lock.flags), D3D_OK);
        std::memcpy(data, reinterpret_cast<const uint8_t*>(v) + lock.offset, half);
        ASSERT_EQ(vb_->Unlock(), D3D_OK);
        EXPECT_EQ(CopiesHeld(), before + lock.copied) << lock.offset;
    }
    Rgba left{}, right{};
    DrawHalves(left, right);
    EXPECT_EQ(left, FromArgb(kRed));
    EXPECT_EQ(right, FromArgb(kGreen));
}

}  // namespace

}  // namespace buffer_test
