// Render targets: the file block and its platform block, and the borrowed
// corner of the frame buffer (Select, Unselect, Apply) through the software
// pipeline.
#include "render/eRenderTarget.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "math/mVec3.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/platform/FullScreenFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using P = eVideoPlatform;

uint32_t BE32(std::vector<uint8_t> const& b, size_t i)
{
    return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
}

// Render targets read from files into a loading pool that lists a video pool,
// on the video memory of the full-screen fixture.
class RenderTargetTest : public FullScreenTest {
protected:
    void SetUp() override
    {
        FullScreenTest::SetUp();
        ASSERT_TRUE(m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video));
        eRenderTargetData::s_nOffset = 0;
    }
    void TearDown() override
    {
        eRenderTargetData::s_nOffset = 0;
        FullScreenTest::TearDown();
    }

    // The eTexture block of a texture of this size as its writer writes it.
    std::vector<uint8_t> TextureBlock(int16_t nWidth, int16_t nHeight, int8_t nWrap = 0, int8_t nFilter = 1)
    {
        eRenderTarget target(nullptr);
        target.m_nWidth = nWidth;
        target.m_nHeight = nHeight;
        target.m_nWrapMode = nWrap;
        target.m_nFilterMode = nFilter;
        std::vector<uint8_t> const bytes = Written(target);
        // After the file header and the target's block header.
        size_t const nStart = 8 + 12;
        size_t const nEnd = BE32(bytes, nStart + 4) + 4;
        return {bytes.begin() + long(nStart), bytes.begin() + long(nEnd)};
    }

    std::vector<uint8_t> Written(eRenderTarget const& target)
    {
        {
            cFile file;
            EXPECT_TRUE(file.Create("written.txr"));
            target.Write(file);
            file.Close(true);
        }
        return m_disc.GetFile("written.txr");
    }

    // A target file spelled out: the target's block of nVersion around the
    // texture block and the flags, then the platform block of
    // nPlatformVersion, then a sentinel block.
    std::vector<uint8_t> TargetFile(uint32_t nVersion, std::vector<uint8_t> const& texture,
                                    std::vector<uint8_t> const& flags, uint32_t nPlatformVersion = 1)
    {
        BigEndianBytes b;
        b.FileHeader();
        uint32_t const nContent = uint32_t(texture.size() + flags.size() + 3) / 4 * 4;
        b.BlockBegin(uint32_t(b.Size()) + 12 + nContent, nVersion);
        for (uint8_t n : texture)
            b.U8(n);
        for (uint8_t n : flags)
            b.U8(n);
        b.Pad4().BlockEnd();
        b.BlockBegin(uint32_t(b.Size()) + 12, nPlatformVersion).BlockEnd();
        b.BlockBegin(uint32_t(b.Size()) + 12, 9).BlockEnd().FileTrailer();
        return b;
    }

    // Reads the file into the target: whether it read, and whether the
    // sentinel followed.
    bool Read(eRenderTarget& target, std::vector<uint8_t> const& bytes, bool* pbSentinel)
    {
        m_disc.PutFile("t.txr", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("t.txr"));
        bool const bRead = target.Read(file, &m_loading);
        {
            cReadBlock sentinel(file, 9, true);
            *pbSentinel = sentinel.GetVersion() == 9;
        }
        file.Close(false);
        return bRead;
    }

    // A target of this size with its platform data, as read from a file.
    void Load(eRenderTarget& target, int16_t nWidth, int16_t nHeight, bool bStencil = false)
    {
        bool bSentinel = false;
        ASSERT_TRUE(Read(target, TargetFile(3, TextureBlock(nWidth, nHeight), {0, bStencil, 0}), &bSentinel));
        ASSERT_NE(target.m_pData, nullptr);
    }

    TestDisc m_disc;
    cDynamicMemPool m_loading{"TargetLoad", 64 * 1024, 0};
    cDynamicMemPool m_video{"TargetVideo", 64 * 1024, 0};
};

TEST_F(RenderTargetTest, WriterSpellsTheBlockOut)
{
    eRenderTarget target(nullptr);
    target.m_nWidth = 64;
    target.m_nHeight = 32;
    target.m_bExtraFlag = true;
    target.m_bCameraTarget = true;
    std::vector<uint8_t> expected = TargetFile(3, TextureBlock(64, 32), {1, 0, 1});
    // The writer's file ends after the platform block.
    expected.resize(expected.size() - 16 - 4);
    BigEndianBytes trailer;
    trailer.FileTrailer();
    expected.insert(expected.end(), trailer.Get().begin(), trailer.Get().end());
    EXPECT_EQ(Written(target), expected);
}

TEST_F(RenderTargetTest, VersionsSizesAndPlatformBlocks)
{
    struct Case {
        char const* pName;
        uint32_t nVersion;
        int16_t nWidth, nHeight;
        std::vector<uint8_t> flags;
        uint32_t nPlatformVersion;
        bool bRead, bData, bStencil, bCamera;
        int16_t nReadWidth, nReadHeight;
    } const cases[] = {
        {"version 1: the extra flag only", 1, 64, 64, {1}, 1, true, true, false, false, 64, 64},
        {"version 2: the stencil flag", 2, 64, 64, {0, 1}, 1, true, true, true, false, 64, 64},
        {"version 3: the camera flag", 3, 64, 64, {0, 0, 1}, 1, true, true, false, true, 64, 64},
        {"512 x 128 is lowered to 256 x 128", 3, 512, 128, {0, 0, 1}, 1, true, true, false, true, 256, 128},
        {"the stencil target keeps its size", 3, 640, 456, {0, 1, 0}, 1, true, true, true, false, 640, 456},
        {"platform block version 0 is skipped", 3, 64, 64, {0, 0, 0}, 0, true, false, false, false, 64, 64},
        {"width 0 gets no data", 3, 0, 64, {0, 0, 0}, 1, true, false, false, false, 0, 64},
        {"negative height gets no data", 3, 64, -8, {0, 0, 0}, 1, true, false, false, false, 64, -8},
        {"version 4 fails", 4, 64, 64, {0, 0, 0}, 1, false, false, false, false, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eRenderTarget target(nullptr);
        bool bSentinel = false;
        bool const bRead = Read(
            target, TargetFile(c.nVersion, TextureBlock(c.nWidth, c.nHeight), c.flags, c.nPlatformVersion), &bSentinel);
        EXPECT_EQ(bRead, c.bRead);
        if (c.bRead) {
            EXPECT_TRUE(bSentinel) << "the reader left the file elsewhere";
            EXPECT_EQ(target.m_bExtraFlag, c.flags[0] != 0);
            EXPECT_EQ(target.m_bStencilTarget, c.bStencil);
            EXPECT_EQ(target.m_bCameraTarget, c.bCamera);
            EXPECT_EQ(target.m_nWidth, c.nReadWidth);
            EXPECT_EQ(target.m_nHeight, c.nReadHeight);
        }
        ASSERT_EQ(target.m_pData != nullptr, c.bData);
        if (!c.bData) {
            // Nothing to select or apply.
            target.Select(cHandleT<eTexture>(), false, false, 0, nullptr);
            EXPECT_FALSE(target.m_bSelected);
            continue;
        }
        EXPECT_EQ(cMemPool::GetPoolFromPtr(target.m_pData), &m_video);
        if (c.bStencil) {
            EXPECT_EQ(target.m_pData->m_pPixels, nullptr);
            continue;
        }
        EXPECT_EQ(cMemPool::GetPoolFromPtr(target.m_pData->m_pPixels), &P::GetPool());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(target.m_pData->m_pPixels) % 32, 0u);
        GXTexObj const& t = target.m_pData->m_texture;
        EXPECT_EQ(t.nWidth, uint16_t(c.nReadWidth));
        EXPECT_EQ(t.nHeight, uint16_t(c.nReadHeight));
        EXPECT_EQ(t.nFormat, uint32_t(GX_TF_RGBA8));
    }
}

TEST_F(RenderTargetTest, DescriptorTakesTheWrapAndFilterBytes)
{
    struct Case {
        int8_t nWrap, nFilter;
        GXTexWrapMode s, t;
        GXTexFilter filter;
    } const cases[] = {
        {0, 1, GX_REPEAT, GX_REPEAT, GX_LINEAR},
        {1, 0, GX_CLAMP, GX_CLAMP, GX_NEAR},
        {2, 2, GX_CLAMP, GX_REPEAT, GX_NEAR},
        {3, 1, GX_REPEAT, GX_CLAMP, GX_LINEAR},
    };
    for (Case const& c : cases) {
        eRenderTarget target(nullptr);
        bool bSentinel = false;
        ASSERT_TRUE(Read(target, TargetFile(3, TextureBlock(32, 32, c.nWrap, c.nFilter), {0, 0, 0}), &bSentinel));
        ASSERT_NE(target.m_pData, nullptr);
        GXTexObj const& t = target.m_pData->m_texture;
        EXPECT_EQ(t.nWrapS, uint8_t(c.s)) << int(c.nWrap);
        EXPECT_EQ(t.nWrapT, uint8_t(c.t)) << int(c.nWrap);
        EXPECT_EQ(t.nMinFilter, uint8_t(c.filter)) << int(c.nFilter);
        EXPECT_EQ(t.nMagFilter, uint8_t(c.filter)) << int(c.nFilter);
        EXPECT_EQ(t.bMipmap, GX_FALSE);
    }
}

} // namespace
