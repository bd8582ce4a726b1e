#pragma once
// Render targets read from files spelled out in the test, into a loading
// pool that lists a video pool, on the video memory of the full-screen
// fixture; the stencil area starts unused.
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "render/eRenderTarget.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/platform/FullScreenFixture.h"

#include <cstdint>
#include <vector>

class RenderTargetFixture : public FullScreenTest {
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
        std::vector<uint8_t> const bytes = m_disc.Written(target);
        // After the file header and the target's block header.
        size_t const nStart = 8 + 12;
        size_t const nEnd = BE32(bytes, nStart + 4) + 4;
        return {bytes.begin() + long(nStart), bytes.begin() + long(nEnd)};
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
    void Load(eRenderTarget& target, int16_t nWidth, int16_t nHeight, bool bStencil = false, int8_t nFilter = 1)
    {
        bool bSentinel = false;
        ASSERT_TRUE(
            Read(target, TargetFile(3, TextureBlock(nWidth, nHeight, 0, nFilter), {0, bStencil, 0}), &bSentinel));
        ASSERT_NE(target.m_pData, nullptr);
    }

    static uint32_t BE32(std::vector<uint8_t> const& b, size_t i)
    {
        return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
    }

    TestDisc m_disc;
    cDynamicMemPool m_loading{"TargetLoad", 64 * 1024, 0};
    cDynamicMemPool m_video{"TargetVideo", 64 * 1024, 0};
};
