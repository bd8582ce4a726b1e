// The flat-sound action: its stored form through the family checks, the
// pitch ratio, the played length it yields and the message the peers get.
#include "actions/gcDoPlayCinematic.h"

#include "core/cManager.h"
#include "net/gcNetGame.h"
#include "platform/eSoundData.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Sound = gcDoPlay2dSound;

} // namespace

TEST_F(ActionFamilyTest, FlatSoundActions)
{
    CheckFamily({
        {"gcDoPlay2dSound", 128, 11, "PlaySound( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Sound&>(base);
             a.m_nOp = Sound::StopGroup;
             a.m_nGroup = eAudio::GROUP_VOICEOVER;
             a.m_sound.m_nPrimary = gcDesiredObjectHelper::PrimaryInitiator;
             a.m_time.Set(test.Literal(1.5f, a));
             a.m_pitch.Set(test.Literal(12.0f, a));
             a.m_bNetwork = true;
         },
         "StopGroup( ?\?\?, over 1.500 seconds )", 2},
    });
}

TEST(gcDoPlay2dSound, ThePitchRatioIsComputedInDoubleAndRoundedToFloat)
{
    EXPECT_EQ(Sound::PitchRatio(12.0f), 2.0000011920928955f);
    EXPECT_EQ(static_cast<double>(Sound::PitchRatio(12.0f)), 2.0000011920928955);
    EXPECT_EQ(Sound::PitchRatio(0.0f), 1.0f);
    EXPECT_EQ(Sound::PitchRatio(-12.0f), static_cast<float>(std::pow(1.0594631433486938, -12.0)));
}

namespace {

class FlatSoundTest : public ScriptTest {
protected:
    void SetUp() override
    {
        m_pSound = new (&m_pool) eSoundData(nullptr);
        m_pSound->SetGUID(cGUID(0x50D, 1));
        m_pSound->SetLoadResult(true);
        ASSERT_TRUE(cManager::Add(m_pSound));
        m_pSound->m_length = cTimeValue(600);
    }
    void TearDown() override
    {
        gcNetGame::s_nFlags = 0;
        cManager::Remove(m_pSound);
        delete m_pSound;
    }
    Owned<Sound> Action(int32_t nOp)
    {
        Owned<Sound> pAction(static_cast<Sound*>(Sound::New(&m_pool, nullptr)));
        pAction->m_nOp = nOp;
        pAction->m_sound.m_handle = cHandleT<eSoundData>(m_pSound);
        return pAction;
    }

    eSoundData* m_pSound = nullptr;
    // References resolve in a running frame only.
    TestFrame m_frame;
};

} // namespace

TEST_F(FlatSoundTest, PlayingYieldsTheLengthAtItsPitch)
{
    Owned<Sound> const pAction = Action(Sound::PlaySound);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    pAction->m_pitch.Set(Number(12.0f, pAction.get()));
    EXPECT_EQ(pAction->Evaluate(), 1.0f * (1.0f / 2.0000011920928955f));
    pAction->m_sound.m_handle = cHandleT<eSoundData>();
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no sound";
    for (int32_t nOp : {int32_t{Sound::StopSound}, int32_t{Sound::StopGroup}, int32_t{3}})
        EXPECT_EQ(Action(nOp)->Evaluate(), 0.0f);
}

TEST_F(FlatSoundTest, ThePeersHearOfItInARunningNetworkGameOnly)
{
    TwoPeers peers;
    peers.A().m_nSendMask = peers.B().m_nSendMask = 1;
    Owned<Sound> const pAction = Action(Sound::PlaySound);
    pAction->m_bNetwork = true;
    pAction->Evaluate();
    EXPECT_TRUE(TwoPeers::QueuedOn(peers.A()).empty()) << "a standalone game sends nothing";
    // A client sends too: the action has no client gate.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    pAction->Evaluate();
    Action(Sound::StopSound)->Evaluate();
    Owned<Sound> const pStop = Action(Sound::StopSound);
    pStop->m_bNetwork = true;
    pStop->Evaluate();
    EXPECT_EQ(TwoPeers::Summaries(peers.A()), (std::vector<std::string>{"2:46", "2:46"}));
}
