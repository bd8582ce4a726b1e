// The flat-sound action: its stored form through the family checks, the
// pitch ratio, the played length it yields and the message the peers get.
#include "actions/gcDoPlayCinematic.h"

#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "core/cManager.h"
#include "net/gcNetGame.h"
#include "platform/eInputJoystick.h"
#include "platform/eSoundData.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Sound = gcDoPlay2dSound;
using Movie = gcDoPlayMovie;
using Cinematic = gcDoPlayCinematic;

} // namespace

TEST_F(ActionFamilyTest, FlatSoundActions)
{
    // In each row the last number equals the number of literals the filler sets: two for the
    // sound, three for the cinematic and three for the movie. A string value is not counted.
    CheckFamily({
        {"gcDoPlay2dSound", 128, 11, "PlaySound( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Sound&>(base);
             // StopGroup is the op whose text shows the group and the fade time. The pitch, the
             // sound reference and the network mark are filled in too, although the text leaves
             // them out.
             a.m_nOp = Sound::StopGroup;
             a.m_nGroup = eAudio::GROUP_VOICEOVER;
             a.m_sound.m_nPrimary = gcDesiredObjectHelper::PrimaryInitiator;
             a.m_time.Set(test.Literal(1.5f, a));
             a.m_pitch.Set(test.Literal(12.0f, a));
             a.m_bNetwork = true;
         },
         "StopGroup( ?\?\?, over 1.500 seconds )", 2},
        {"gcDoPlayCinematic", 0, 10, "?\?\?Cinematic( <none>, <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Cinematic&>(base);
             a.m_nOp = Cinematic::PlayStreamedByIndex;
             a.m_streamedCinematic = cGUID(0x363, 2);
             a.m_streamedGroup.Set(test.Literal(1.0f, a));
             a.m_streamedIndex.Set(test.Literal(2.0f, a));
             // Child 0 is the cinematic's parameter. In the text it comes last, after the group,
             // the index and the initiator, and it is missing from the unfilled text.
             a.SetChild(0, test.Literal(0.5f, a));
         },
         "?\?\?Cinematic( 1.000, 2.000, <none>, 0.500 )", 3},
        {"gcDoPlayMovie", 0, 11, "PlayMovie(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Movie&>(base);
             a.m_name.Set("intro");
             a.m_bSkippable = false;
             a.m_nOp = Movie::MovieWithStreamedCinematicByIndex;
             a.m_streamedCinematic = cGUID(0x363, 2);
             a.m_parameter.Set(test.Literal(0.5f, a));
             a.m_streamedGroup.Set(test.Literal(1.0f, a));
             a.m_streamedIndex.Set(test.Literal(2.0f, a));
             // With a name value set, the text shows that value in place of the name field, so
             // "intro" does not appear in it. The parameter 0.5 is left out as well.
             a.m_pNameValue.Set(gcTestStringLValue::New(test.Pool(), &a));
         },
         "PlayMovie( text, StreamedCinematic=1.000, 2.000 )", 3},
    });
}

TEST(gcDoPlay2dSound, ThePitchRatioIsComputedInDoubleAndRoundedToFloat)
{
    // Twelve steps give slightly more than 2 because the step itself is a rounded constant. The
    // expected number is exactly a float, so comparing it as a double on the next line is exact
    // too.
    EXPECT_EQ(Sound::PitchRatio(12.0f), 2.0000011920928955f);
    EXPECT_EQ(static_cast<double>(Sound::PitchRatio(12.0f)), 2.0000011920928955);
    EXPECT_EQ(Sound::PitchRatio(0.0f), 1.0f);
    // The power is taken in double and narrowed once at the end. Multiplying floats step by step
    // could end on a neighbouring value and fail this exact comparison.
    EXPECT_EQ(Sound::PitchRatio(-12.0f), static_cast<float>(std::pow(1.0594631433486938, -12.0)));
}

namespace {

class FlatSoundTest : public ScriptTest {
protected:
    void SetUp() override
    {
        // The sound is set up by hand in place of a loaded one: it gets a GUID, is marked as
        // loaded and is registered with the manager, so that the handle in the action can resolve
        // to it.
        m_pSound = new (&m_pool) eSoundData(nullptr);
        m_pSound->SetGUID(cGUID(0x50D, 1));
        m_pSound->SetLoadResult(true);
        ASSERT_TRUE(cManager::Add(m_pSound));
        // 600 ticks are one second, which is why playing at normal pitch yields 1.0 below.
        m_pSound->m_length = cTimeValue(600);
    }
    void TearDown() override
    {
        gcNetGame::s_nFlags = 0;
        // The manager has to let go of the sound before it is deleted; otherwise it would keep an
        // entry for freed memory. The flags are cleared because one test leaves a running client
        // behind.
        cManager::Remove(m_pSound);
        delete m_pSound;
    }
    // The action refers to the sound directly by handle. Network sending stays off unless a test
    // sets m_bNetwork.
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
    // The length is multiplied by the reciprocal of the ratio, not divided by it. The expected
    // value is written the same way because the comparison is exact: one second played twelve
    // steps up lasts just under half a second.
    EXPECT_EQ(pAction->Evaluate(), 1.0f * (1.0f / 2.0000011920928955f));
    pAction->m_sound.m_handle = cHandleT<eSoundData>();
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no sound";
    // Stopping has no length to report, and neither has 3, an op without a name here.
    for (int32_t nOp : {int32_t{Sound::StopSound}, int32_t{Sound::StopGroup}, int32_t{3}})
        EXPECT_EQ(Action(nOp)->Evaluate(), 0.0f);
}

TEST_F(FlatSoundTest, ThePeersHearOfItInARunningNetworkGameOnly)
{
    TwoPeers peers;
    // Both peers get the mask bit that lets messages reach them. Without it an empty queue would
    // say nothing about whether the action sent anything.
    peers.A().m_nSendMask = peers.B().m_nSendMask = 1;
    Owned<Sound> const pAction = Action(Sound::PlaySound);
    pAction->m_bNetwork = true;
    pAction->Evaluate();
    EXPECT_TRUE(TwoPeers::QueuedOn(peers.A()).empty()) << "a standalone game sends nothing";
    // A client sends too: the action has no client gate.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    pAction->Evaluate();
    // This stop leaves m_bNetwork unset, so it stays local even in a running game. The two
    // messages expected below are the play just above and the marked stop that follows.
    Action(Sound::StopSound)->Evaluate();
    Owned<Sound> const pStop = Action(Sound::StopSound);
    pStop->m_bNetwork = true;
    pStop->Evaluate();
    EXPECT_EQ(TwoPeers::Summaries(peers.A()), (std::vector<std::string>{"2:46", "2:46"}));
}

namespace {

// A movie action on a console with a game and a running map. A movie that
// gcGame::PlayMovie tries to open and cannot find resets the controllers'
// idle time: that shows whether the action got that far.
class MovieActionTest : public ActionMapTest {
protected:
    void SetUp() override
    {
        ActionMapTest::SetUp();
        // The peers are made after the base has its game and map and, in TearDown, dropped before
        // the base takes those away.
        m_pPeers = std::make_unique<TwoPeers>();
        m_pPeers->A().m_nSendMask = m_pPeers->B().m_nSendMask = 1;
    }
    void TearDown() override
    {
        eInputJoystick::s_state[0].m_idleTime = cTimeValue(0);
        m_pPeers.reset();
        ActionMapTest::TearDown();
    }
    Owned<Movie> Action(int32_t nOp, char const* pName = "missing")
    {
        Owned<Movie> pAction = New<Movie>();
        pAction->m_nOp = nOp;
        // The name is passed as an argument to a format, so a percent sign in it would be copied
        // and not interpreted.
        pAction->m_name.Set("%s", pName);
        return pAction;
    }
    // Evaluates the action (always 0.0) and tells whether it went on to play.
    bool Played(Movie const& action)
    {
        // The idle time is set to a non-zero value before each evaluation. It can then only read 0
        // afterwards if this run reset it, not because an earlier one did.
        eInputJoystick::s_state[0].m_idleTime = cTimeValue(6000);
        EXPECT_EQ(action.Evaluate(), 0.0f);
        return eInputJoystick::s_state[0].m_idleTime.m_nTicks == 0;
    }
    std::vector<std::string> Sent() { return TwoPeers::Summaries(m_pPeers->A()); }

    std::unique_ptr<TwoPeers> m_pPeers;
};

} // namespace

TEST_F(MovieActionTest, TheMessageGoesOutBeforeTheCinematicIsChecked)
{
    // An empty cinematic handle plays nothing, but the peers were told.
    EXPECT_FALSE(Played(*Action(Movie::MovieWithCinematic)));
    // This goes out with the flags at 0: unlike the flat sound, the movie action sends without a
    // running network game.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"2:5"}));
    EXPECT_FALSE(Played(*Action(Movie::MovieWithStreamedCinematic))) << "a zero GUID";
    EXPECT_FALSE(Played(*Action(Movie::MovieWithStreamedCinematicByIndex))) << "the map has no configurations";
    // The plain movie is the counterpart to the three refusals above. With the same missing file
    // it does reach the point where the idle time is reset.
    EXPECT_TRUE(Played(*Action(Movie::Movie)));
    EXPECT_TRUE(Played(*Action(17))) << "an unknown op plays the movie alone";
}

TEST_F(MovieActionTest, TheClientGate)
{
    struct Case {
        uint32_t nFlags;
        bool bCinematic;
        bool bSends;
        bool bRuns;
    };
    // Flags 0x1 are a running game without bit 2, the client's case: it neither sends nor plays,
    // but during a fullscreen cinematic it plays without sending. 0x5 adds bit 2 and behaves like
    // the standalone 0, doing both in either state.
    for (Case const c : {Case{0, false, true, true}, Case{0x1, false, false, false}, Case{0x5, false, true, true},
                         Case{0x1, true, false, true}, Case{0x5, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.nFlags << " " << c.bCinematic);
        // The queue is emptied for each case, so the count below is 0 or 1 for this evaluation
        // alone and does not grow from round to round.
        TwoPeers::Clear(m_pPeers->A());
        gcNetGame::s_nFlags = c.nFlags;
        // Both state bits are set and cleared together. The map lives through the whole loop, so
        // the cases without a cinematic have to clear what an earlier one may have set.
        uint32_t const nCinematic = gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_LOAD_STARTED;
        if (c.bCinematic)
            m_pMap->SetStateBits(nCinematic);
        else
            m_pMap->ClearStateBits(nCinematic);
        EXPECT_EQ(Played(*Action(Movie::Movie)), c.bRuns);
        EXPECT_EQ(Sent().size(), c.bSends ? 1u : 0u);
    }
    m_pMap->ClearStateBits(~0u);
}

TEST_F(MovieActionTest, OnlyAPlainNameFromTheNameValueIsPlayed)
{
    struct Case {
        std::u16string text;
        bool bPlayed;
    } const kCases[] = {
        {u"missing", true}, {u"../x", false}, {u"a/b", false},
        {u"c:\\x", false},  {u"", false},     {std::u16string(300, u'm'), true},
    };
    for (Case const& c : kCases) {
        // The name field holds a playable name in every case. If an empty or refused name value
        // fell back to it, the movie would play and bPlayed would not match.
        Owned<Movie> const pAction = Action(Movie::Movie, "intro");
        auto* const pText = static_cast<gcTestStringLValue*>(gcTestStringLValue::New(&m_pool, pAction.get()));
        pText->m_text = c.text;
        pAction->m_pNameValue.Set(pText);
        EXPECT_EQ(Played(*pAction), c.bPlayed) << c.text.size();
        char name[Movie::s_nNameCapacity];
        // The name is fetched unchecked: a text such as "../x" comes back as it was given, even
        // though Evaluate refuses to play it. Only the length is limited here.
        pAction->GetMovieName(name);
        EXPECT_EQ(std::string(name),
                  std::string(c.text.begin(), c.text.begin() + std::min<size_t>(c.text.size(), 255)));
    }
    // A path in the name field itself is refused too.
    EXPECT_FALSE(Played(*Action(Movie::Movie, "../x")));
}

namespace {

// Cinematic actions on a console with a game and a running map; the
// cinematics have one event late enough that they keep playing.
class CinematicActionTest : public ActionMapTest {
protected:
    void TearDown() override
    {
        // Each deletion has to unlink the instance and move s_pFirstActive on, or the loop would
        // not end. The instances go before the cinematics they refer to, and the base comes last
        // because it owns the surroundings of both.
        while (gcCinematicInstance::s_pFirstActive)
            delete gcCinematicInstance::s_pFirstActive;
        for (gcCinematic* pCinematic : m_cinematics)
            delete pCinematic;
        ActionMapTest::TearDown();
    }
    gcCinematic* Make()
    {
        auto* const pCinematic = new (&gcGame::s_gamePool) gcCinematic(nullptr);
        // The second half of the GUID is the number of cinematics made so far plus one, so the
        // first gets 1 and the second 2. That keeps them distinct in the manager.
        pCinematic->SetGUID(cGUID(0xC1, static_cast<uint32_t>(m_cinematics.size() + 1)));
        EXPECT_TRUE(cManager::Add(pCinematic));
        pCinematic->SetLoadResult(true);
        // A cinematic with nothing left to run could end by itself. The event at 6000 keeps it
        // active, so its absence from Playing means that something stopped it.
        auto* const pEvent = new (&gcGame::s_gamePool) gcCinematicEvent(pCinematic);
        pEvent->m_time = 6000;
        EXPECT_TRUE(pCinematic->m_events.Add(pEvent));
        m_cinematics.push_back(pCinematic);
        return pCinematic;
    }
    Owned<Cinematic> Action(int32_t nOp, gcCinematic* pCinematic)
    {
        Owned<Cinematic> pAction = New<Cinematic>();
        pAction->m_nOp = nOp;
        pAction->m_cinematic = cHandleT<gcCinematic>(pCinematic);
        return pAction;
    }
    // The cinematics of the active instances, in ring order.
    static std::vector<gcCinematic*> Playing()
    {
        std::vector<gcCinematic*> playing;
        gcCinematicInstance* pInstance = gcCinematicInstance::s_pFirstActive;
        // The active instances form a ring, so the walk ends when it comes back to the first one.
        // The null check covers the case where none is active.
        while (pInstance) {
            playing.push_back(pInstance->GetCinematic());
            pInstance = pInstance->GetNextActive();
            if (pInstance == gcCinematicInstance::s_pFirstActive)
                break;
        }
        return playing;
    }

    // Kept so that TearDown can delete them; tests also reach an earlier cinematic by its index
    // here.
    std::vector<gcCinematic*> m_cinematics;
};

} // namespace

TEST_F(CinematicActionTest, ASecondCinematicForTheSameInitiatorIsChainedAndStopGoesOnToIt)
{
    gcCinematic* const pFirst = Make();
    gcCinematic* const pSecond = Make();
    Owned<Cinematic> const pPlay = Action(Cinematic::Play, pFirst);
    // The action's child 0 is evaluated when the cinematic starts and ends up as the instance's
    // m_fParameter, checked below.
    pPlay->SetChild(0, Literal(*pPlay, 0.25f));
    EXPECT_EQ(pPlay->Evaluate(), 0.0f);
    EXPECT_EQ(Playing(), (std::vector<gcCinematic*>{pFirst}));
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive->m_fParameter, 0.25f);
    // No initiator counts as equal to no initiator: chained, not started.
    EXPECT_EQ(Action(Cinematic::Play, pSecond)->Evaluate(), 0.0f);
    EXPECT_EQ(Playing(), (std::vector<gcCinematic*>{pFirst}));
    // The second cinematic waits as a handle in the running instance. It gets no instance of its
    // own until the first one is stopped.
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive->m_nextCinematic, cHandle(pSecond));

    // Stopping the first starts the chained one at once, so the list changes from the first to the
    // second and is never seen empty in between. A second stop is needed to end everything.
    EXPECT_EQ(Action(Cinematic::Stop, pFirst)->Evaluate(), 0.0f);
    EXPECT_EQ(Playing(), (std::vector<gcCinematic*>{pSecond}));
    Action(Cinematic::Stop, pSecond)->Evaluate();
    EXPECT_TRUE(Playing().empty());
    Action(Cinematic::StopStreamed, nullptr)->Evaluate(); // nothing streamed: nothing happens
    Action(Cinematic::Play, nullptr)->Evaluate();
    EXPECT_TRUE(Playing().empty()) << "no cinematic";
}

TEST_F(CinematicActionTest, AClientPlaysNothingOutsideAFullscreenCinematic)
{
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    Action(Cinematic::Play, Make())->Evaluate();
    EXPECT_TRUE(Playing().empty());
    // The same cinematic now plays with bit 2 set, so it was the client's flags that held it back
    // before and not the cinematic.
    gcNetGame::s_nFlags = 0x5;
    Action(Cinematic::Play, m_cinematics[0])->Evaluate();
    EXPECT_EQ(Playing().size(), 1u);
}
