#pragma once
// The audio service brought up as the program does (eAudioPlatform::
// Initialize), with the kit's mixer and alarms driven by hand, and sound
// data made by the test: registered with the object manager, their samples
// (when they have any) in a pool of the test's.
#include "core/cManager.h"
#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "platform/eAudio.h"
#include "platform/eAudioPlatform.h"
#include "platform/eSoundData.h"
#include "sdk/ai.h"
#include "sdk/ax.h"
#include "sdk/mix.h"
#include "tests/fixtures/TestSoundFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

// Sound data of the cinematics' voice-over kind.
struct VoiceOverData : eSoundDataMap {
    explicit VoiceOverData(cBase* pOwner) : eSoundDataMap(pOwner) {}
    bool IsVoiceOver() const override { return true; }
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(cMemPool::AllocGlobalPool(), nullptr);
        AXHostSetMixerThread(false);
        OSHostSetAlarmThread(false);
        ASSERT_TRUE(eAudioPlatform::Initialize());
        ASSERT_EQ(eAudio::s_nChannels, 32);
    }

    void TearDown() override
    {
        eAudio::StopAllSounds();
        eAudio::Update(0, 0, nullptr, nullptr);
        m_sounds.clear();
        eAudioPlatform::Uninitialize();
        OSHostCancelAllAlarms();
        AXHostReset();
        MIXQuit();
        AIHostReset();
        // The service's statics as the program starts with them.
        for (eAudioGroup& group : eAudio::s_groups)
            for (eAudioFader& fader : group.m_faders)
                fader = eAudioFader();
        eAudio::s_nAllPausedCount = 0;
        eAudio::s_nNextStreamChannel = 0;
        eAudio::s_fMasterVolume = 1.0f;
    }

    // A registered sound data of nLength ticks; in memory with nBytes of
    // ADPCM frames (end offset 2 x nBytes) unless streamed.
    template <class T = eSoundDataMap>
    eSoundDataMap* MakeSound(int nLength, bool bLooping, bool bStreamed = false, uint8_t nLimit = 0,
                             uint32_t nBytes = 64)
    {
        eSoundDataMap* pSound = new (&m_pool) T(nullptr);
        m_sounds.emplace_back(pSound);
        pSound->m_length = nLength;
        pSound->m_bLooping = bLooping;
        pSound->m_bStreamed = bStreamed;
        pSound->m_nInstanceLimit = nLimit;
        pSound->m_fMaxDistance = 200.0f;
        pSound->m_fMinDistance = 50.0f;
        EXPECT_TRUE(SetUpTestSound(*pSound, cGUID{0x5D000000u + static_cast<uint32_t>(m_sounds.size()), 0x00A0D10u},
                                   m_pool, nBytes, 0x00, 0x11));
        return pSound;
    }

    static cHandleT<eSoundData> Handle(eSoundData const* pSound) { return cHandleT<eSoundData>(pSound); }

    // Plays a non-positional sound on the television at pitch 1.
    static int Play(eSoundData const* pSound, cTimeValue startOffset = 0, cTimeValue fadeIn = 0)
    {
        return eAudio::PlaySound(Handle(pSound), nullptr, fadeIn, startOffset, false, 1.0f, -1);
    }

    static eAudioChannel& Channel(int n) { return eAudio::s_channels[n]; }
    static uint32_t Flags(int n) { return eAudio::s_channels[n].m_nFlags; }
    static void Frame(cTimeValue dt = 10) { eAudio::Update(dt, 0, nullptr, nullptr); }

    cDynamicMemPool m_pool{"AudioTest", 256 * 1024, 0};
    std::vector<std::unique_ptr<eSoundDataMap>> m_sounds;
};
