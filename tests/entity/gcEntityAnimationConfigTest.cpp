// Animation configurations, their events and sets: registration, the block
// spelled out, empty events stored as none, typed members, event names,
// sets that follow their enumeration, copies.
#include "entity/gcEntityAnimationConfig.h"

#include "core/cEndian.h"
#include "script/gcDoLog.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"
#include "tests/fixtures/game/SpelledFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Offset of the outer block's version in a written file. The body follows at 20, after the four
// version bytes.
constexpr size_t kVersionAt = 16;

class EntityAnimationConfigTest : public EntityRecordTest {
protected:
    // A comment statement of pOwner holding pText.
    gcDoLog* Log(cBase* pOwner, char const* pText)
    {
        // The statement comes from the test pool, so its memory counts in PoolUsed, and pOwner is
        // set as its owner.
        auto* pLog = static_cast<gcDoLog*>(gcDoLog::New(&m_pool, pOwner));
        pLog->SetMessage(pText);
        return pLog;
    }
    // Sets the first statement of the event's list. A test that uses the same event again empties
    // the list beforehand, as the naming test does.
    static void Append(gcEvent& event, gcExpression* pStatement) { event.GetActions().SetFirst(pStatement); }
};

} // namespace

TEST_F(EntityAnimationConfigTest, TheClassesRegisterUnderTheirIds)
{
    // One row for each class: its type record, the id it must have and the direct parent. Only the
    // set derives from gcNamedSet.
    struct Case {
        cType const* pType;
        unsigned int nId;
        cType const* pParent;
    } const cases[] = {
        {gcEntityAnimationConfig::Type(), 176, cBase::Type()},
        {gcEntityAnimationConfigSet::Type(), 177, gcNamedSet::Type()},
        {gcAnimationEvent::Type(), 377, cBase::Type()},
        {gcAnimationEvents::Type(), 419, cBase::Type()},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType(), c.pParent) << c.nId;
        EXPECT_NE(c.pType->GetNewFunc(), nullptr) << c.nId;
    }
}

TEST_F(EntityAnimationConfigTest, AnEmptyConfigurationHasTheSpelledBlock)
{
    Owned<gcEntityAnimationConfig> pConfig = Make<gcEntityAnimationConfig>();
    pConfig->m_nAnimationFlags = gcEntityAnimationConfig::ANIMATION_COMPLETE_AT_END;
    // Events whose four lists are empty are stored as none.
    pConfig->m_pEvents.Set(gcAnimationEvents::New(&m_pool, pConfig.get()));

    // The body in order: no animation, 0 sounds, flags 0x04, 0xFFFFFFFF for no events, 0 timed
    // events, then an inner block of version 1 whose 0xFFFFFFFF stands for no sound channel. The
    // block that follows has an empty body.
    SpelledFile s;
    s.Block(5, [](SpelledFile& c) {
        c.NoHandle().U32(0).U32(0x04).U32(0xFFFFFFFFu).U32(0);
        c.Block(1, [](SpelledFile& channel) { channel.U32(0xFFFFFFFFu); });
    });
    s.Block(9, [](SpelledFile&) {});
    FileBytes const expected = s.Done();
    EXPECT_EQ(Write(*pConfig), expected);

    Owned<gcEntityAnimationConfig> pBack = Make<gcEntityAnimationConfig>();
    // The target starts with an events object, so the null expected after the read shows that the
    // read took it away and not that it was never there. The slot itself must keep pBack as its
    // owner.
    pBack->m_pEvents.Set(gcAnimationEvents::New(&m_pool, pBack.get()));
    ASSERT_TRUE(Read(expected, *pBack));
    EXPECT_EQ(pBack->m_pEvents.Get(), nullptr);
    EXPECT_EQ(pBack->m_pEvents.GetOwner(), pBack.get());
    EXPECT_EQ(pBack->m_nAnimationFlags, 0x04u);

    // A sound count that is negative or beyond the block fails the read
    // before any storage is taken.
    for (uint32_t nCount : {0x00100000u, 0x80000000u, 0xFFFFFFFFu}) {
        FileBytes damaged = expected;
        // The sound count is at 24: the body starts at 20 and the empty animation handle takes
        // four bytes. As a signed number 0x80000000 is the lowest value and 0xFFFFFFFF is -1,
        // while 0x00100000 asks for 1048576 sounds from a block that holds none.
        cStoreBigEndian(damaged.data() + 24, nCount);
        Owned<gcEntityAnimationConfig> pDamaged = Make<gcEntityAnimationConfig>();
        // Taken after the configuration is made, so only what the read itself keeps would change
        // the figure.
        unsigned int const nUsed = PoolUsed();
        EXPECT_FALSE(Read(damaged, *pDamaged)) << nCount;
        EXPECT_EQ(PoolUsed(), nUsed) << nCount;
    }

    // The versions on either side of 5: an older and a newer block are both refused.
    for (uint32_t nVersion : {4u, 6u}) {
        FileBytes other = expected;
        cStoreBigEndian(other.data() + kVersionAt, nVersion);
        Owned<gcEntityAnimationConfig> pRefused = Make<gcEntityAnimationConfig>();
        EXPECT_FALSE(Read(other, *pRefused)) << nVersion;
        // The file holds flags 0x04, so a zero here shows that the version is checked before the
        // flags are stored.
        EXPECT_EQ(pRefused->m_nAnimationFlags, 0u) << nVersion;
    }
}

TEST_F(EntityAnimationConfigTest, AFullConfigurationRoundTripsAndCopiesDeeply)
{
    eAnimation* pAnimation = Animation(1, "Run");
    Owned<gcEntityAnimationConfig> pConfig = Make<gcEntityAnimationConfig>();
    pConfig->m_animation = cHandleT<eAnimation>(pAnimation);
    // Both slots get the same sound handle.
    pConfig->m_sounds.SetSize(2, cHandleT<eSoundData>(Sound(2, "Step")));
    auto* pEvents = static_cast<gcAnimationEvents*>(gcAnimationEvents::New(&m_pool, pConfig.get()));
    pConfig->m_pEvents.Set(pEvents);
    // Only one of the four lists is filled. That is enough for the events to be stored, where four
    // empty lists would be written as none.
    Append(pEvents->m_onCompleted, Log(pEvents, "done"));
    auto* pTimed = static_cast<gcAnimationEvent*>(gcAnimationEvent::New(&m_pool, pConfig.get()));
    pTimed->m_nTime = 120;
    Append(pTimed->m_event, Log(pTimed, "step"));
    pConfig->m_timedEvents.Add(pTimed);
    pConfig->m_pSoundChannel.Set(gcValNumber::New(&m_pool, pConfig.get()));

    Owned<gcEntityAnimationConfig> pBack = Make<gcEntityAnimationConfig>();
    ASSERT_TRUE(RoundTrip(*pConfig, *pBack));
    // Equal bytes also cover what the checks below leave out, such as the GUIDs of the events,
    // which a round trip keeps and a copy does not.
    EXPECT_EQ(Write(*pBack), Write(*pConfig));
    EXPECT_EQ(pBack->m_animation.Get(), pAnimation);
    ASSERT_EQ(pBack->m_sounds.GetSize(), 2);
    ASSERT_NE(pBack->m_pEvents.Get(), nullptr);
    EXPECT_STREQ(pBack->m_pEvents->m_onCompleted.GetEventName(), "OnCompleted");
    EXPECT_NE(pBack->m_pEvents->m_onCompleted.GetActions().GetFirst(), nullptr);
    ASSERT_EQ(pBack->m_timedEvents.GetSize(), 1);
    EXPECT_EQ(pBack->m_timedEvents[0]->m_nTime, 120);
    EXPECT_NE(dcast<gcValNumber*>(pBack->m_pSoundChannel.Get()), nullptr);

    Owned<gcEntityAnimationConfig> pCopy = Make<gcEntityAnimationConfig>();
    pCopy->AssignCopy(pConfig.get());
    // Events keep a GUID of their own: the copy is compared by its parts.
    EXPECT_EQ(pCopy->m_animation.Get(), pAnimation);
    EXPECT_EQ(pCopy->m_sounds.GetSize(), 2);
    EXPECT_NE(dcast<gcValNumber*>(pCopy->m_pSoundChannel.Get()), nullptr);
    ASSERT_NE(pCopy->m_pEvents.Get(), nullptr);
    // A shared pointer would leave two configurations owning one events object, so the copy must
    // have made its own.
    EXPECT_NE(pCopy->m_pEvents.Get(), pEvents);
    EXPECT_NE(pCopy->m_pEvents->m_onCompleted.GetActions().GetFirst(), nullptr);
    ASSERT_EQ(pCopy->m_timedEvents.GetSize(), 1);
    EXPECT_EQ(pCopy->m_timedEvents[0]->m_nTime, 120);
    // The copied events must name the copy as their owner, not the configuration they were copied
    // from.
    EXPECT_EQ(pCopy->m_pEvents->GetOwner(), pCopy.get());
    EXPECT_NE(pCopy->m_timedEvents[0], pTimed);
}

TEST_F(EntityAnimationConfigTest, MembersOfAnotherClassLeaveTheirSlotEmpty)
{
    // A statement stored as the sound channel (not a value) and as a timed
    // event: both slots end empty, the rest is read.
    Owned<gcEntityAnimationConfig> pConfig = Make<gcEntityAnimationConfig>();
    pConfig->m_nAnimationFlags = 0x30;
    pConfig->m_pSoundChannel.Set(Log(pConfig.get(), "not a value"));
    // The array is sized first and the slot set afterwards, which places a statement where a
    // gcAnimationEvent belongs.
    pConfig->m_timedEvents.SetSize(1);
    pConfig->m_timedEvents.Set(0, Log(pConfig.get(), "not an event"));
    Owned<gcEntityAnimationConfig> pBack = Make<gcEntityAnimationConfig>();
    // An old value in the target: the refused member must still clear the slot and not leave this
    // number standing.
    pBack->m_pSoundChannel.Set(gcValNumber::New(&m_pool, pBack.get()));
    // Counts both configurations, the two statements and the old number, before the read changes
    // anything.
    unsigned int const nUsed = PoolUsed();
    ASSERT_TRUE(RoundTrip(*pConfig, *pBack));
    EXPECT_EQ(pBack->m_pSoundChannel.Get(), nullptr);
    // The refused event keeps its place as a null entry, so code that walks m_timedEvents has to
    // expect null.
    ASSERT_EQ(pBack->m_timedEvents.GetSize(), 1);
    EXPECT_EQ(pBack->m_timedEvents[0], nullptr);
    EXPECT_EQ(pBack->m_nAnimationFlags, 0x30u);
    // Gives up the one-entry array that the read made, so that the comparison below is not upset
    // by its storage. The total must then be lower than before by the old number.
    pBack->m_timedEvents.RemoveAll();
    EXPECT_LT(PoolUsed(), nUsed) << "the refused members and the old value are gone";
}

TEST_F(EntityAnimationConfigTest, EventsAreNamedByRoleAndTimedOnesByTheirScript)
{
    Owned<gcAnimationEvents> pEvents = Make<gcAnimationEvents>();
    EXPECT_STREQ(pEvents->m_onStarted.GetEventName(), "OnStarted");
    EXPECT_STREQ(pEvents->m_onUpdated.GetEventName(), "OnUpdated");
    EXPECT_STREQ(pEvents->m_onCompleted.GetEventName(), "OnCompleted");
    EXPECT_STREQ(pEvents->m_onStopped.GetEventName(), "OnStopped");

    Owned<gcAnimationEvent> pTimed = Make<gcAnimationEvent>();
    EXPECT_STREQ(pTimed->m_event.GetEventName(), "Animation Event");
    char name[gcExpression::s_nTextCapacity];
    pTimed->GetName(name);
    // An event without statements has no text to show and gets a fixed name.
    EXPECT_STREQ(name, "<empty>");

    // A short text that fits the name whole and a long one that must be cut.
    for (size_t nLength : {size_t{10}, size_t{200}}) {
        std::string const text(nLength, 'x');
        // Removes the statement of the pass before. On the first pass the list is already empty.
        pTimed->m_event.GetActions().DeleteExpressions();
        Append(pTimed->m_event, Log(pTimed.get(), text.c_str()));
        char script[gcExpression::s_nTextCapacity] = "";
        // The expected text is asked of the statement itself, so the test does not depend on how a
        // comment statement is worded.
        pTimed->m_event.GetActions().GetFirst()->GetTextRecursive(script);
        // With the buffer full of '#', a name written without its terminating zero would run on
        // into the filler and fail the comparison.
        std::memset(name, '#', sizeof(name));
        pTimed->GetName(name);
        // substr returns the whole text when it is shorter than 79 characters, so one line covers
        // both lengths.
        EXPECT_EQ(std::string(name), std::string(script).substr(0, 79)) << nLength;
    }
    // The buffer still holds the name from the last pass, the text of 200 characters: it is cut to
    // 79 and a terminating zero.
    EXPECT_EQ(std::strlen(name), 79u);
}

TEST_F(EntityAnimationConfigTest, ConfigurationsNameTheirAnimation)
{
    Owned<gcEntityAnimationConfig> pConfig = Make<gcEntityAnimationConfig>();
    char name[64];
    pConfig->GetName(name);
    EXPECT_STREQ(name, "<none>");
    // The handle finds an animation, but that animation has no name.
    pConfig->m_animation = cHandleT<eAnimation>(Animation(1, nullptr));
    pConfig->GetName(name);
    EXPECT_STREQ(name, "( Unnamed )");
    // Flipping one bit leaves a handle that is set but no longer finds the animation. Its name
    // must differ from that of an empty handle.
    pConfig->m_animation.m_nHandle ^= 0x10000u;
    pConfig->GetName(name);
    EXPECT_STREQ(name, "[???]");
}

TEST_F(EntityAnimationConfigTest, ASetFollowsItsEnumeration)
{
    gcEnumeration* pStates = Indexed(1, 3);
    Owned<gcEntityAnimationConfigSet> pSet = Make<gcEntityAnimationConfigSet>();
    pSet->m_enumeration = cHandleT<gcEnumeration>(pStates);
    // Sizes the set by its enumeration, which has to be assigned first: a count of 3 gives three
    // slots.
    pSet->Reset(&m_pool, true);
    ASSERT_EQ(pSet->GetSize(), 3);
    auto* pFirst = static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr));
    pFirst->m_nAnimationFlags = 0x08;
    // Only slot 0 is filled. Slots 1 and 2 are written as empty ones, so the round trip covers
    // both kinds.
    pSet->m_configs.Set(0, pFirst);

    // Read back after the enumeration grew by one: one more empty slot.
    pStates->m_nCount = 4;
    Owned<gcEntityAnimationConfigSet> pBack = Make<gcEntityAnimationConfigSet>();
    ASSERT_TRUE(RoundTrip(*pSet, *pBack));
    EXPECT_EQ(pBack->m_enumeration.Get(), pStates);
    // The file holds three slots, but the enumeration now counts 4: the size after a read follows
    // the enumeration, not the file.
    ASSERT_EQ(pBack->GetSize(), 4);
    ASSERT_NE(pBack->m_configs[0], nullptr);
    EXPECT_EQ(pBack->m_configs[0]->m_nAnimationFlags, 0x08u);
    EXPECT_EQ(pBack->m_configs[3], nullptr);

    // It shrinks: the trailing configurations go.
    pStates->m_nCount = 1;
    // The new count takes effect when Reset is called. Slots 1 to 3 go and slot 0 keeps its
    // configuration.
    pBack->Reset(&m_pool, true);
    EXPECT_EQ(pBack->GetSize(), 1);
    EXPECT_NE(pBack->m_configs[0], nullptr);

    // The set's block is version 1, its enumeration in an inner block of
    // version 1.
    FileBytes bytes = Write(*pSet);
    // The inner version is 12 bytes after the outer one, at 28: four bytes of outer version, then
    // eight that precede the version in the inner block.
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + kVersionAt), 1u);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + kVersionAt + 12), 1u);
    // Each of the two versions is raised to 2 by itself, so a read that checked only one of them
    // would fail here.
    for (size_t nAt : {kVersionAt, kVersionAt + 12}) {
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + nAt, uint32_t{2});
        Owned<gcEntityAnimationConfigSet> pRefused = Make<gcEntityAnimationConfigSet>();
        EXPECT_FALSE(Read(other, *pRefused)) << nAt;
        EXPECT_EQ(pRefused->GetSize(), 0) << nAt;
    }

    Owned<gcEntityAnimationConfigSet> pCopy = Make<gcEntityAnimationConfigSet>();
    pCopy->AssignCopy(pSet.get());
    // The one configuration in the set has no events and so no GUID that would differ in a copy,
    // which allows the bytes to be compared whole.
    EXPECT_EQ(Write(*pCopy), bytes);
    EXPECT_NE(pCopy->m_configs[0], pFirst);
}
