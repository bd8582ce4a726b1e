#include "render/eRenderTarget.h"

#include "core/cMemAllocator.h"
#include "platform/eVideoPlatform.h"
#include "tests/fixtures/LoaderThread.h"
#include "tests/render/RenderTargetFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using RenderTargetLoadTest = RenderTargetFixture;

} // namespace

// A target read on the loader takes its pixels from video memory that the
// last user left filled: they start cleared, so that a filter sampling the
// target before its camera draws puts the same into every frame.
TEST_F(RenderTargetLoadTest, PixelsStartClearedWhateverTheMemoryHeld)
{
    constexpr int16_t kSize = 64;
    constexpr uint32_t kBytes = kSize * kSize * 4;
    cMemAllocator* pAllocator = eVideoPlatform::GetPool().GetAllocator();
    ASSERT_NE(pAllocator, nullptr);
    void* pLeftover = pAllocator->Malloc(kBytes, 32, __FILE__, __LINE__);
    ASSERT_NE(pLeftover, nullptr);
    std::memset(pLeftover, 0xA5, kBytes);
    cMemPool::FreeToOwner(pLeftover);

    std::vector<uint8_t> const file = TargetFile(3, TextureBlock(kSize, kSize), {0, 0, 0});
    eRenderTarget target(nullptr);
    bool bRead = false, bSentinel = false;
    LoaderThread loader;
    loader.RunJob([&] { bRead = Read(target, file, &bSentinel); });
    ASSERT_TRUE(bRead);
    EXPECT_TRUE(bSentinel);
    ASSERT_NE(target.m_pData, nullptr);
    auto const* pPixels = static_cast<uint8_t const*>(target.m_pData->m_pPixels);
    ASSERT_NE(pPixels, nullptr);
    uint32_t nDirty = 0;
    for (uint32_t i = 0; i < kBytes; ++i)
        nDirty += pPixels[i] != 0;
    EXPECT_EQ(nDirty, 0u);
}
