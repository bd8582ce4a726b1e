// The game setting value: its stored form through the family checks; the
// profile it works on (the indexed loaded profile, the current one without
// an index or in a network game, none past the loaded ones: every selector
// 0.0, also those that do not concern the profile); profile variables,
// clamped volumes of each group and fader without a fade, rumble on the
// profile player's controller, the change and new checks, the time scale
// and its rounded step, the movie volume.
#include "values/gcValGameSetting.h"

#include "core/cFactory.h"
#include "game/gcConfig.h"
#include "game/gcGameSettings.h"
#include "game/gcPlayer.h"
#include "game/gcProfile.h"
#include "net/gcNetGame.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eInputJoystick.h"
#include "platform/eMovie.h"
#include "script/gcEnumeration.h"
#include "script/gcNamedSet.h"
#include "sdk/wpad.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/game/TestGame.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using V = gcValGameSetting;

} // namespace

// The stored form goes through the shared family checks. An entry gives the class name, the text
// of a new value, a function that fills the value, the text it then prints, and a number equal to
// the literals that function attaches, here one.
TEST_F(ValueFamilyTest, GameSettingValue)
{
    CheckFamily({
        {"gcValGameSetting", "GameSetting( 0, ?\?\?, <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<V&>(base);
             v.m_profile.Set(test.Literal(1.0f, v));
             v.m_nSelector = V::Group1Volume;
             v.m_setting.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_INITIATOR;
             // The fader does not show in the expected text: the profile goes from 0 to 1.000 and
             // the setting name gains an entry, but nothing there stands for the 2.
             v.m_nFader = 2;
         },
         "GameSetting( 1.000, ?\?\?[?\?\?] )", 1},
    });
}

namespace {

constexpr unsigned int kEnumerationGroup = 172;

// A game whose settings hold two loaded profiles over a profile variable
// set of two values; profile 1 is the current one and belongs to player 1,
// whose controller is 2. What the test changes of the shared services is
// put back after it.
class GameSettingTest : public ScriptTest {
protected:
    void SetUp() override
    {
        // The game comes first because Settings() below goes through m_game->Get() and the
        // variable set is allocated from gcGame::s_gamePool.
        m_game.emplace();
        ASSERT_NE(m_game->Get(), nullptr);
        m_pFactory.reset(TestFactory::Create(&m_pool, {kEnumerationGroup}));
        cObject* const pObject =
            m_pFactory->CreateObject(gcEnumeration::Type(), cGUID(0x6A5E0001u, 0x171), false, 0, true);
        ASSERT_NE(pObject, nullptr);
        pObject->SetLoadResult(true);
        m_pEnumeration = static_cast<gcEnumeration*>(pObject);
        // Indexed with a count of 2, the enumeration hands out its keys through Get(0) and Get(1).
        // They name the two values of the variable set built below, so this count and the set's
        // size belong together.
        m_pEnumeration->m_nEnumFlags = gcEnumeration::FLAG_INDEXED;
        m_pEnumeration->m_nCount = 2;
        gcGameSettings& settings = Settings();
        auto* const pSet = new (&gcGame::s_gamePool) gcFloatSet(&settings);
        pSet->m_enumeration = cHandleT<gcEnumeration>(m_pEnumeration);
        // A profile variable reads 0.25 until a test writes it, which is how the variable test
        // tells an untouched profile from the one it wrote.
        ASSERT_TRUE(pSet->m_values.SetSize(2, 0.25f));
        ASSERT_TRUE(settings.m_profileVariableSets.Add(pSet));
        // The list is sized and the settings reset before the loop, because Profile(i)
        // dereferences the list entry and needs it to be there.
        settings.m_profiles.SetSize(2);
        settings.Reset(&gcGame::s_gamePool, false);
        for (int i = 0; i < 2; ++i)
            Profile(i).Reset(false);
        // Chosen after the settings' Reset, so that call cannot replace the choice.
        settings.m_nCurrentProfile = 1;

        m_fScale = gcConfig::s_fUpdateTimeScale;
        m_scaled = gcConfig::s_updateTimeScaled;
        m_step = eConfigBase::s_updateTime;
        m_fMovie = eMovie::s_fVolume;
        m_nController = gcPlayer::s_players[1].m_nController;
        // The controller number differs from the player's index, so mixing up the two would touch
        // the wrong s_state entry and show in the rumble test.
        gcPlayer::s_players[1].m_nController = 2;
        // The rumble test expects exactly one motor command after its first write, so the
        // controller records have to start afresh.
        WPADHostReset();
    }
    void TearDown() override
    {
        gcNetGame::s_nFlags = 0;
        gcConfig::s_fUpdateTimeScale = m_fScale;
        gcConfig::s_updateTimeScaled = m_scaled;
        eConfigBase::s_updateTime = m_step;
        eMovie::s_fVolume = m_fMovie;
        gcPlayer::s_players[1].m_nController = m_nController;
        eInputJoystick::s_state[2].m_bRumbleEnabled = true;
        // Volumes are not saved in SetUp but forced back to 1.0 with no fade time, for each fader
        // of the four groups. The volume test takes that 1.0 as the starting level of the faders
        // it does not write.
        for (int nGroup = 0; nGroup < 4; ++nGroup)
            for (int nFader = 0; nFader < eAudioGroup::NUM_FADERS; ++nFader)
                eAudio::SetGroupVolume(static_cast<eAudio::eGroup>(nGroup), static_cast<eAudioGroup::eFader>(nFader),
                                       1.0f, 0);
        WPADHostReset();
        // The game goes before the factory, since the variable set in its settings holds a handle
        // to the enumeration the factory created.
        m_game.reset();
        m_pFactory->Clean(false);
        m_pFactory.reset();
    }

    gcGameSettings& Settings() { return m_game->Get()->m_settings; }
    gcProfile& Profile(int i) { return *Settings().m_profiles[i]; }
    // A value of the selector on the profile the index names (the current
    // one without), its setting name entry nEntry of the enumeration.
    Owned<V> Value(int32_t nSelector, std::optional<float> fProfile = std::nullopt, int32_t nFader = 0, int nEntry = 0)
    {
        Owned<V> p(static_cast<V*>(V::New(&m_pool, nullptr)));
        p->m_nSelector = nSelector;
        p->m_nFader = nFader;
        // Without a number m_profile stays unset, which is the case that falls back to the current
        // profile.
        if (fProfile)
            p->m_profile.Set(Number(*fProfile, p.get()));
        p->m_setting.m_source.m_key = m_pEnumeration->Get(nEntry);
        return p;
    }

    std::optional<TestGame> m_game;
    Owned<TestFactory> m_pFactory;
    gcEnumeration* m_pEnumeration = nullptr;

private:
    float m_fScale = 1.0f;
    cTimeValue m_scaled = 0;
    cTimeValue m_step = 0;
    float m_fMovie = 1.0f;
    int32_t m_nController = -1;
};

} // namespace

TEST_F(GameSettingTest, AProfileVariableOfTheChosenProfile)
{
    // Profile 0 is written while profile 1 is current, so the 1.5 must turn up under index 0 only.
    // Index 1.9 truncates to 1 and still reads the initial 0.25.
    Value(V::ProfileVariable, 0.0f, 0, 1)->Set(1.5f);
    EXPECT_EQ(Profile(0).GetVariable(m_pEnumeration->Get(1)), 1.5f);
    EXPECT_EQ(Value(V::ProfileVariable, 0.0f, 0, 1)->Evaluate(), 1.5f);
    EXPECT_EQ(Value(V::ProfileVariable, 1.9f, 0, 1)->Evaluate(), 0.25f) << "profile 1, truncated";
    EXPECT_EQ(Value(V::ProfileVariable, std::nullopt, 0, 1)->Evaluate(), 0.25f) << "the current profile";
    Value(V::ProfileVariable, std::nullopt, 0, 0)->Set(-7.0f);
    EXPECT_EQ(Profile(1).GetVariable(m_pEnumeration->Get(0)), -7.0f) << "not clamped";

    // A network game uses the current local profile whatever the index.
    gcNetGame::s_nFlags = 1;
    // Index 0 would read the 1.5 written above and index 5 names no loaded profile, yet both land
    // on profile 1 and read its 0.25 and -7.0.
    EXPECT_EQ(Value(V::ProfileVariable, 0.0f, 0, 1)->Evaluate(), 0.25f);
    EXPECT_EQ(Value(V::ProfileVariable, 5.0f, 0, 0)->Evaluate(), -7.0f);
}

TEST_F(GameSettingTest, WithoutTheProfileEverySelectorReadsZeroAndWritesNothing)
{
    // Both values differ from 0.0, so a selector that read or wrote them despite the missing
    // profile would be noticed.
    gcConfig::s_fUpdateTimeScale = 0.75f;
    eMovie::s_fVolume = 0.5f;
    // With two profiles loaded, 2.0 is the first index past the end; 5.0 lies further out and -1.0
    // lies before the start.
    for (float fProfile : {5.0f, 2.0f, -1.0f}) {
        SCOPED_TRACE(fProfile);
        for (int32_t nSelector = 0; nSelector <= 10; ++nSelector) {
            Owned<V> const p = Value(nSelector, fProfile);
            EXPECT_EQ(p->Evaluate(), 0.0f) << nSelector;
            p->Set(0.0f);
        }
    }
    EXPECT_EQ(gcConfig::s_fUpdateTimeScale, 0.75f);
    EXPECT_EQ(eMovie::s_fVolume, 0.5f);
    EXPECT_TRUE(eInputJoystick::s_state[2].m_bRumbleEnabled);
    EXPECT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_STREAM, eAudioGroup::FADER_PROFILE), 1.0f);
    // The current profile itself can be out of range: 2 equals the number loaded, so the time
    // scale reads 0.0 although 0.75 is still stored.
    Settings().m_nCurrentProfile = 2;
    EXPECT_EQ(Value(V::TimeScale)->Evaluate(), 0.0f) << "no current profile";
}

TEST_F(GameSettingTest, VolumesAreClampedPerGroupAndFader)
{
    struct Case {
        int32_t nSelector;
        eAudio::eGroup group;
    };
    for (Case const c : {Case{V::Group0Volume, eAudio::GROUP_STREAM}, Case{V::Group1Volume, eAudio::GROUP_VOICEOVER},
                         Case{V::Group2Volume, eAudio::GROUP_SOUND}, Case{V::Group3Volume, eAudio::GROUP_SOUND3D}}) {
        SCOPED_TRACE(c.nSelector);
        // The first pair spells out the type and the other braces take it over. The order matters
        // too: 0.4 is written last and is the level the final loop expects.
        for (auto const& [fWrite, fRead] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}}) {
            Owned<V> const p = Value(c.nSelector, std::nullopt, 2);
            p->Set(fWrite);
            EXPECT_EQ(eAudio::GetGroupVolume(c.group, eAudioGroup::FADER_GAME2), fRead) << "at once, no fade";
            EXPECT_EQ(p->Evaluate(), fRead);
            EXPECT_EQ(eAudio::GetGroupVolume(c.group, eAudioGroup::FADER_PROFILE), 1.0f) << "the other faders stay";
        }
    }
    // A fader outside the three names none.
    for (int32_t nFader : {3, -1, 1000000}) {
        Owned<V> const p = Value(V::Group1Volume, std::nullopt, nFader);
        p->Set(0.3f);
        EXPECT_EQ(p->Evaluate(), 0.0f);
    }
    // The voice-over group still has the 0.4 written to fader 2 in the loop above. The 0.3 written
    // through the invalid fader numbers must not show up in any fader.
    for (int nFader = 0; nFader < eAudioGroup::NUM_FADERS; ++nFader)
        EXPECT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_VOICEOVER, static_cast<eAudioGroup::eFader>(nFader)),
                  nFader == 2 ? 0.4f : 1.0f);
}

TEST_F(GameSettingTest, RumbleOnTheProfilePlayersController)
{
    Owned<V> const p = Value(V::Rumble);
    EXPECT_EQ(p->Evaluate(), 1.0f);
    p->Set(0.0f);
    EXPECT_FALSE(eInputJoystick::s_state[2].m_bRumbleEnabled);
    EXPECT_EQ(WPADHostGetRecord(2)->m_nMotorCommands, 1u) << "stopped at once";
    EXPECT_EQ(p->Evaluate(), 0.0f);
    // Any non-zero number switches rumble on, so 0.3 reads as enabled. Switching on sends no motor
    // command, hence the count stays at 1.
    p->Set(0.3f);
    EXPECT_TRUE(eInputJoystick::s_state[2].m_bRumbleEnabled);
    EXPECT_EQ(WPADHostGetRecord(2)->m_nMotorCommands, 1u);

    // Player 0 has no controller, nor has a player past the four.
    gcPlayer::s_players[0].m_nController = -1;
    Owned<V> const pNone = Value(V::Rumble, 0.0f);
    EXPECT_EQ(pNone->Evaluate(), 0.0f);
    pNone->Set(0.0f);
    // The same value p that worked on controller 2 now finds controller 7: it reads 0.0 and its
    // write reaches no state. Controller 2 was enabled again by the 0.3 above, so the loop expects
    // true for it as well.
    gcPlayer::s_players[1].m_nController = 7;
    EXPECT_EQ(p->Evaluate(), 0.0f);
    p->Set(0.0f);
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
        EXPECT_TRUE(eInputJoystick::s_state[i].m_bRumbleEnabled) << i;
}

TEST_F(GameSettingTest, TheChangeAndNewChecks)
{
    gcProfile& profile = Profile(1);
    EXPECT_EQ(Value(V::ProfileIsNew)->Evaluate(), 1.0f) << "reset and not saved since";
    // Storing the current checksum makes the profile count as saved, so it is neither new nor
    // changed. Writing 3.0 over the initial 0.25 then makes the contents differ from that
    // checksum.
    profile.m_nSavedCRC = profile.CalcCRC();
    EXPECT_EQ(Value(V::ProfileIsNew)->Evaluate(), 0.0f);
    EXPECT_EQ(Value(V::ProfileChanged)->Evaluate(), 0.0f);
    Value(V::ProfileVariable, std::nullopt, 0, 1)->Set(3.0f);
    EXPECT_EQ(Value(V::ProfileChanged)->Evaluate(), 1.0f);
    Value(V::ProfileChanged)->Set(0.0f);
    EXPECT_EQ(Value(V::ProfileChanged)->Evaluate(), 1.0f) << "marking it dirty changes nothing";
}

TEST_F(GameSettingTest, TheTimeScaleSetsTheRoundedStep)
{
    struct Case {
        int nStep;
        float fScale;
        int nScaled;
    };
    // Halves round away from zero: 5 * 0.5 = 2.5 gives 3, where truncation would give 2, and -2.5
    // gives -3.
    for (Case const c : {Case{10, 0.5f, 5}, Case{5, 0.5f, 3}, Case{5, -0.5f, -3}, Case{10, 2.0f, 20}}) {
        SCOPED_TRACE(testing::Message() << c.nStep << " " << c.fScale);
        // The base step has to be in place before Set, which derives the scaled step from it.
        eConfigBase::s_updateTime = c.nStep;
        Owned<V> const p = Value(V::TimeScale);
        p->Set(c.fScale);
        EXPECT_EQ(gcConfig::s_fUpdateTimeScale, c.fScale) << "not clamped";
        EXPECT_EQ(static_cast<int>(gcConfig::s_updateTimeScaled), c.nScaled);
        EXPECT_EQ(p->Evaluate(), c.fScale);
    }
    Owned<V> const pMovie = Value(V::MovieVolume);
    pMovie->Set(1.7f);
    EXPECT_EQ(eMovie::s_fVolume, 1.7f) << "not clamped";
    EXPECT_EQ(pMovie->Evaluate(), 1.7f);
}
