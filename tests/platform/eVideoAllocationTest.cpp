// The frame loop allocates nothing: frames with state changes and dynamic
// chunks, counted through the global allocation functions of this binary
// (AllocationCounter.h),
// and the video pool's use.
#include "core/cMemAllocator.h"
#include "math/mVec3.h"
#include "platform/eDynamicVertChunk.h"
#include "tests/platform/AllocationCounter.h"
#include "tests/platform/VideoFixture.h"

namespace {

using P = eVideoPlatform;

TEST(VideoAllocationTest, FramesAllocateNothing)
{
    ResetVideoStatics();
    OSHostSetTimeSource(VideoTestClock::Now);
    ASSERT_TRUE(P::Preinitialize());
    ASSERT_TRUE(P::Initialize());
    // Read after Initialize, so what set-up takes from the pool is not counted against the frames.
    unsigned int const nPoolUsed = P::GetPool().GetAllocator()->GetUsedSize();
    auto frame = [](int i) {
        eVideo::PreFlip();
        eVideo::BeginFrame();
        eVideo::Clear(true, true, 0xFF000000u, 1.0f, nullptr);
        // The width grows with i, so the viewport differs from the last frame's and is not skipped
        // as a repeat; blending, depth writes and the material colour vary with i for the same
        // reason.
        eViewport const v(0, 0, 320 + i, 240);
        eVideo::SetViewport(&v);
        P::SetAlphaBlendEnable(i % 2 == 0);
        P::SetZMode(true, i % 3 != 0, GX_LEQUAL);
        P::SetMaterialColor(eColor(0xFF000000u + static_cast<uint32_t>(i)));
        eDynamicVertChunk chunk;
        // Two quads take the eight vertices added below.
        if (chunk.BeginQuads(2, 0.0f, mVec3(0, 0, 0))) {
            for (int n = 0; n < 8; ++n)
                chunk.AddVertex(float(n), 0, 0, eColor(0xFFFFFFFF), 0, 0);
            chunk.End(nullptr);
            chunk.Draw();
        }
        eVideo::EndFrame();
        eVideo::Flip();
    };
    // One frame runs before the count is read, so an allocation made on first use falls outside
    // the ten measured frames.
    frame(0);
    long const nBefore = AllocationCount();
    for (int i = 1; i <= 10; ++i)
        frame(i);
    EXPECT_EQ(AllocationCount(), nBefore);
    EXPECT_EQ(P::GetPool().GetAllocator()->GetUsedSize(), nPoolUsed);
    P::Uninitialize();
    ResetVideoStatics();
}

} // namespace
