#pragma once
// Fixtures of the video tests: the kit's recorder, video interface and
// settings, and the video statics, reset before and after every test, so
// that no test sees what another left behind (the tests run shuffled).
#include "platform/eConfigBase.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "sdk/gx.h"
#include "sdk/os.h"
#include "sdk/sc.h"
#include "sdk/vi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A clock that moves only when the test moves it.
struct VideoTestClock {
    static inline OSTime s_nNow = 0;
    static OSTime Now() { return s_nNow; }
};

inline void ResetVideoStatics()
{
    GXHostSetRecording(false);
    GXHostReset();
    VIHostReset();
    VIHostSetVirtualRetrace(true);
    VIHostSetDTVStatus(0);
    SCHostReset();
    eConfigBase::s_pInstance = nullptr;
    eConfigBase::s_updateTime = 20;
    eConfigBase::s_fMaxFrameTime = eConfigBase::s_fFrameTime30;
    eVideo::s_nCurFrame = 1;
    eVideo::s_engineTime = 0;
    eVideoPlatform::s_viewport = eVideoPlatform::s_scissor = eViewport();
    eVideoPlatform::s_nRenderTargetActive = 0;
    eVideoPlatform::s_nInsideApplyTex = 0;
    eVideoPlatform::s_bFlipBFCMode = false;
    eVideoPlatform::s_pRenderMode = nullptr;
    eVideoPlatform::s_nCurBuffer = 0;
    std::memset(&eVideoPlatform::s_rstate, 0, sizeof eVideoPlatform::s_rstate);
    std::memset(&eVideoPlatform::s_prevState, 0, sizeof eVideoPlatform::s_prevState);
    VideoTestClock::s_nNow = 0;
    OSHostSetTimeSource(nullptr);
}

// The video statics reset and the video brought up as the game shell does,
// on a clock that stands still unless the test moves it: whether it came up.
inline bool StartVideoOnTestClock()
{
    ResetVideoStatics();
    OSHostSetTimeSource(VideoTestClock::Now);
    return eVideoPlatform::Preinitialize() && eVideoPlatform::Initialize();
}

// The kit state and recorder reset, the state cache reset, the record
// cleared: each test starts from ResetState's pipeline with an empty record.
class StateCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetVideoStatics();
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        GXHostSetRecording(true);
        GXHostClearRecord();
    }
    void TearDown() override { ResetVideoStatics(); }

    // The names of the calls recorded since the last clear.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (GXHostCall const& call : GXHostGetCalls())
            names.emplace_back(call.pName);
        return names;
    }
    static GXHostCall const* Find(char const* pName)
    {
        for (GXHostCall const& call : GXHostGetCalls())
            if (std::string(call.pName) == pName)
                return &call;
        return nullptr;
    }
};
