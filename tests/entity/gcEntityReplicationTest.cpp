// An entity's replication: the groups' bits against spelled-out streams,
// a saved-game capture restored on a fresh entity (its path kept, a lerp
// not), the parent link, the sounds a peer reports, what a connection
// reset forgets, the ownership rule and the restore of the spawned
// entities.
#include "entity/gcEntity.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntitySoundConfig.h"
#include "models/eAnimation.h"
#include "net/gcReplicationVisitor.h"
#include "platform/eSound.h"
#include "platform/eSoundData.h"
#include "script/gcNamedSet.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "world/ePath.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class EntityReplicationTest : public ControllerTest {
protected:
    // A template with two simple controllers, one variable set of nVariables
    // replicated entries with defaults 0.5, one timer enumeration of two
    // entries, one relationship set of two entries and one replicated sound
    // slot.
    gcEntityTemplate* FullTemplate(uint32_t nId, int nVariables = 1)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        auto* const pSet = static_cast<gcFloatSet*>(gcFloatSet::New(&m_pool, pTemplate));
        pSet->m_enumeration = cHandleT<gcEnumeration>(Enumeration(nId * 8 + 1, nVariables));
        pSet->SetSize(nVariables);
        for (int i = 0; i < nVariables; ++i)
            pSet->m_values[i] = 0.5f;
        pTemplate->m_variableSets.Add(pSet);
        EXPECT_TRUE(
            pTemplate->m_timeSinceEnumerations.SetSize(1, cHandleT<gcEnumeration>(Enumeration(nId * 8 + 2, 2))));
        EXPECT_TRUE(
            pTemplate->m_relationshipEnumerations.SetSize(1, cHandleT<gcEnumeration>(Enumeration(nId * 8 + 3, 2))));
        pTemplate->m_soundConfigs.Add(static_cast<gcEntitySoundConfig*>(gcEntitySoundConfig::New(&m_pool, pTemplate)));
        return pTemplate;
    }
    // An indexed enumeration of nCount replicated entries.
    gcEnumeration* Enumeration(uint32_t nId, int nCount)
    {
        auto* const pEnumeration = static_cast<gcEnumeration*>(
            m_pFactory->CreateObject(gcEnumeration::Type(), cGUID(0x454E5500u + nId, 171), false, 0, true));
        pEnumeration->SetLoadResult(true);
        pEnumeration->m_nEnumFlags = gcEnumeration::FLAG_INDEXED | gcEnumeration::FLAG_REPLICATED_ENTRIES;
        pEnumeration->m_nCount = nCount;
        return pEnumeration;
    }
    // An entity of the template that handles resolve to.
    gcEntity* Loaded(uint32_t nId, gcEntityTemplate& entityTemplate)
    {
        gcEntity* const pEntity = Entity(nId, entityTemplate);
        pEntity->SetLoadResult(true);
        return pEntity;
    }
    // The same in the test's world.
    gcEntity* InWorld(uint32_t nId, gcEntityTemplate& entityTemplate)
    {
        gcEntity* const pEntity = Loaded(nId, entityTemplate);
        pEntity->AddToWorld(&m_world);
        return pEntity;
    }
    eSoundData* Sound(uint32_t nId, int nLength, bool bLooping)
    {
        auto* const pData = static_cast<eSoundData*>(
            m_pFactory->CreateObject(eSoundDataMap::Type(), cGUID(0x534E0000u + nId, 47), false, 0, true));
        pData->SetLoadResult(true);
        pData->m_length = nLength;
        pData->m_bLooping = bLooping;
        return pData;
    }
    // Voice 0 of entity playing data at position.
    static void Playing(gcEntity& entity, eSoundData* pData, int nPosition, float fPitch = 1.0f)
    {
        eSound& sound = *entity.m_sounds[0];
        sound.m_soundData = cHandleT<eSoundData>(pData);
        sound.m_playTime = nPosition;
        sound.m_fPitch = fPitch;
        sound.SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
    }

    // entity's groups written by a visitor of nMode (forced as given; with
    // bHistory a network visit keeps the history of slot 0, else none);
    // the bytes, m_nBits the length.
    Bytes Write(gcEntity& entity, uint32_t nMode, bool bForced = true, bool bHistory = false)
    {
        Bytes bytes(512, 0);
        cOutStream out(bytes.data(), static_cast<int>(bytes.size()));
        gcReplicationVisitor visitor(nMode);
        if (nMode & gcReplicationVisitor::MODE_NET_MASK) {
            visitor.SetNetStream(&out, 0, bForced, false);
            if (bHistory)
                visitor.SetNetConnection(0);
        } else {
            visitor.SetMemCardStream(&out);
        }
        entity.Replicate(&visitor);
        m_nBits = out.m_nBitPos;
        EXPECT_FALSE(out.m_bOverflow);
        return bytes;
    }
    // Reads the bytes into entity; whether the stream stayed sound.
    bool Read(gcEntity& entity, Bytes const& bytes, uint32_t nMode, bool bForced = true)
    {
        cInStream in(bytes.data(), static_cast<int>(bytes.size()));
        gcReplicationVisitor visitor(nMode);
        if (nMode & gcReplicationVisitor::MODE_NET_MASK)
            visitor.SetNetStream(&in, 0, bForced, false);
        else
            visitor.SetMemCardStream(&in);
        entity.Replicate(&visitor);
        m_nReadBits = in.m_nBitPos;
        return !in.m_bOverflow;
    }
    // Bits [nFrom, nFrom + nCount) of the bytes, the first the lowest.
    static uint32_t Bits(Bytes const& bytes, int nFrom, int nCount)
    {
        uint32_t n = 0;
        for (int i = 0; i < nCount; ++i)
            n |= static_cast<uint32_t>((bytes[(nFrom + i) / 8] >> ((nFrom + i) % 8)) & 1u) << i;
        return n;
    }

    eWorld m_world;
    int m_nBits = 0;
    int m_nReadBits = 0;
};

} // namespace

TEST_F(EntityReplicationTest, AVariableCostsOneBitAtItsDefaultAndIsClampedToTheRange)
{
    // The variables group leads a saved game: its present bit, then the
    // differs bit and the value; the relationships group's present bit
    // follows.
    struct Case {
        float fValue;
        int nBits;
        uint32_t nExpected;
        float fReadBack;
    };
    Case const cases[] = {
        {0.5f, 2, 0x1u, 0.5f},                                // 1, then 0: the default
        {1.0f, 4, 0x7u, 1.0f},                                // 1, 1, then the shortcut 1 0
        {0.3f, 31, 0x1u | 0x2u | (614u << 3), 0.2998046875f}, // 0.3 x 2048 = 614 in 28 bits
        // The float nearest the range's top inside it: 65535.99609375.
        {70000.0f, 31, 0x3u | (0x7FFFFF8u << 3), 65535.99609375f},
        {-70000.0f, 31, 0x3u | (0x8000000u << 3), -65536.0f},
    };
    gcEntityTemplate* const pTemplate = FullTemplate(1);
    for (Case const& c : cases) {
        gcEntity* const pSender = Entity(1, *pTemplate);
        pSender->m_variables[0][0] = c.fValue;
        Bytes const bytes = Write(*pSender, gcReplicationVisitor::MODE_SAVE_WRITE);
        EXPECT_EQ(Bits(bytes, 0, c.nBits), c.nExpected) << c.fValue;
        EXPECT_EQ(Bits(bytes, c.nBits, 1), 1u) << "the next group's present bit after " << c.fValue;

        gcEntity* const pReceiver = Entity(2, *pTemplate);
        pReceiver->m_variables[0][0] = 7.0f;
        EXPECT_TRUE(Read(*pReceiver, bytes, gcReplicationVisitor::MODE_SAVE_READ));
        EXPECT_EQ(m_nReadBits, m_nBits);
        EXPECT_EQ(pReceiver->m_variables[0][0], c.fReadBack);
        m_pFactory->Clean(false);
        pTemplate->SetLoadResult(true);
    }
}

TEST_F(EntityReplicationTest, ACaptureRestoredOnAFreshEntityGivesBackItsState)
{
    gcEntityTemplate* const pTemplate = FullTemplate(1, 2);
    gcEntity* const pOther = Loaded(3, *pTemplate);
    gcEntity* const pSource = Entity(1, *pTemplate);
    pSource->SetPrimaryController(1, true);
    pSource->Activate(true);
    pSource->m_variables[0][1] = 4.25f;
    pSource->m_timers[0][1] = 1234;
    pSource->m_relationshipOverrides[0][0] = cHandle(pOther);
    pSource->SetOriginator(pOther);
    pSource->m_age = 777;
    pSource->GetModel().m_nGeomFlags = static_cast<uint8_t>((pSource->GetModel().m_nGeomFlags & 0x1F) | 0x40);
    pSource->GetModel().m_fScale = 2.5f;
    gcEntityControllerCommonState* const pCommon = pSource->GetCommonControllerState();
    pCommon->m_nFlags = gcEntityControllerCommonState::FLAG_SCRIPT_MODE;
    pCommon->m_fReplicatedValue = 0.75f;
    pCommon->m_fPathSpeedScale = 2.0f;
    eSoundData* const pData = Sound(1, 6000, true);
    Playing(*pSource, pData, 600, 1.5f);
    mOCS frame = mOCS::Identity();
    frame.position.Set(10.0f, -4.5f, 2.0f);
    pSource->SnapTo(frame, true);
    pSource->m_nFlags |= gcEntity::FLAG_IN_PLAY;

    Bytes const bytes = Write(*pSource, gcReplicationVisitor::MODE_SAVE_WRITE);
    gcEntity* const pTarget = Entity(2, *pTemplate);
    pTarget->m_nFlags |= gcEntity::FLAG_IN_PLAY;
    ASSERT_TRUE(Read(*pTarget, bytes, gcReplicationVisitor::MODE_SAVE_READ));
    EXPECT_EQ(m_nReadBits, m_nBits);

    uint32_t constexpr nMask = gcEntity::FLAG_ACTIVE | gcEntity::FLAG_ACTIVATE_REQUESTED | gcEntity::FLAG_DESTROYING |
        gcEntity::FLAG_FIRST_UPDATE_DUE;
    EXPECT_EQ(pTarget->m_nFlags & nMask, pSource->m_nFlags & nMask);
    EXPECT_EQ(pTarget->GetCurrentPrimaryController(), 1);
    EXPECT_EQ(pTarget->m_variables[0][0], 0.5f);
    EXPECT_EQ(pTarget->m_variables[0][1], 4.25f);
    EXPECT_EQ(pTarget->m_timers[0][1].m_nTicks, 1234);
    EXPECT_EQ(pTarget->GetRelationship(0, 0), pOther);
    EXPECT_EQ(pTarget->GetOriginator(), pOther);
    EXPECT_EQ(pTarget->m_age.m_nTicks, 777);
    EXPECT_EQ(pTarget->GetModel().m_nGeomFlags & 0xE0, 0x40);
    EXPECT_EQ(pTarget->GetModel().m_fScale, 2.5f);
    gcEntityControllerCommonState const* const pRestored = pTarget->GetCommonControllerState();
    EXPECT_EQ(pRestored->m_nFlags, gcEntityControllerCommonState::FLAG_SCRIPT_MODE);
    EXPECT_EQ(pRestored->m_fReplicatedValue, 0.75f);
    EXPECT_EQ(pRestored->m_fPathSpeedScale, 2.0f);
    eSound const& sound = *pTarget->m_sounds[0];
    EXPECT_TRUE(sound.m_nFlags & eSound::FLAG_ON);
    EXPECT_EQ(sound.m_soundData.Get(), pData);
    EXPECT_EQ(sound.m_playTime.m_nTicks, 600);
    EXPECT_EQ(sound.m_fPitch, 1.5f);
    EXPECT_EQ(pTarget->GetModel().GetLocalToWorld().position.x, 10.0f);
    EXPECT_EQ(pTarget->GetModel().GetLocalToWorld().position.y, -4.5f);

    // A capture taken again from the restored entity is the same stream.
    Bytes const again = Write(*pTarget, gcReplicationVisitor::MODE_SAVE_WRITE);
    EXPECT_EQ(again, bytes);
}

// Placing a restored entity cancels what it was moving along, as any snap
// does: the full state brings back the path it followed (its follower
// travels with it), while a lerp, whose target does not travel, stays
// cancelled rather than heading for a target the entity never had.
TEST_F(EntityReplicationTest, ARestoredEntityGoesOnAlongItsPathButNotAlongALerp)
{
    using cs = gcEntityControllerCommonState;
    auto* const pPath =
        static_cast<ePath*>(m_pFactory->CreateObject(ePath::Type(), cGUID(0x50540001u, 24), false, 0, true));
    pPath->SetLoadResult(true);
    pPath->m_points.SetSize(2, ePathPoint{});
    pPath->m_points[1].m_position.Set(10.0f, 0.0f, 0.0f);
    pPath->m_points[1].m_fDistance = 10.0f;
    pPath->m_fTotalLength = 10.0f;
    struct Case {
        char const* pWhat;
        bool bPath;
        uint32_t nRestoredFlags;
    } const cases[] = {
        {"following a path", true, cs::FLAG_FOLLOWING_PATH},
        {"lerping to a frame", false, 0},
    };
    uint32_t nId = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        gcEntityTemplate* const pTemplate = FullTemplate(nId);
        gcEntity* const pSource = Entity(nId * 10, *pTemplate);
        gcEntity* const pTarget = Entity(nId * 10 + 1, *pTemplate);
        ++nId;
        pSource->SetPrimaryController(0, true);
        pSource->Activate(true);
        mOCS frame = mOCS::Identity();
        frame.position.Set(4.0f, 0.0f, 0.0f);
        pSource->SnapTo(frame, true);
        cs& common = *pSource->GetCommonControllerState();
        if (c.bPath) {
            pSource->GetCurrentController()->FollowPath(pPath, 0.0f, 1.0f, false, false, false, false, false, nullptr);
            common.m_pathFollower.m_fCurrent = 0.375f;
        } else {
            common.m_nFlags |= cs::FLAG_LERP_TO_FRAME;
            common.m_lerpPosition.Set(9.0f, 9.0f, 9.0f);
            common.m_nLerpTimeLeft = 100;
        }
        ASSERT_NE(common.m_nFlags & cs::LERP_CANCEL_MASK, 0u);

        Bytes const bytes = Write(*pSource, gcReplicationVisitor::MODE_SAVE_WRITE);
        ASSERT_TRUE(Read(*pTarget, bytes, gcReplicationVisitor::MODE_SAVE_READ));
        cs const& restored = *pTarget->GetCommonControllerState();
        EXPECT_EQ(restored.m_nFlags & cs::LERP_CANCEL_MASK, c.nRestoredFlags);
        EXPECT_EQ(pTarget->GetModel().GetLocalToWorld().position.x, 4.0f);
        if (c.bPath) {
            EXPECT_EQ(restored.m_pathFollower.m_path.Get(), pPath);
            EXPECT_EQ(restored.m_pathFollower.m_fCurrent, 0.375f);
            // The restored entity captured again is the same stream.
            EXPECT_EQ(Write(*pTarget, gcReplicationVisitor::MODE_SAVE_WRITE), bytes);
        }
    }
}

TEST_F(EntityReplicationTest, TheParentLinkChangesOnlyForAnotherParentOrNode)
{
    gcEntityTemplate* const pTemplate = FullTemplate(1);
    gcEntity* const pParent = InWorld(1, *pTemplate);
    gcEntity* const pChild = InWorld(2, *pTemplate);
    gcEntity* const pGrandChild = InWorld(3, *pTemplate);
    pParent->Activate(true);
    pChild->AttachToParent(pParent, -1, true);
    pGrandChild->AttachToParent(pChild, -1, true);
    ASSERT_EQ(pChild->GetModel().GetParent(), &pParent->GetModel());

    // An attached entity's transform group is its present bit and a root
    // bit of 0.
    Bytes const bytes = Write(*pChild, gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    EXPECT_EQ(Bits(bytes, m_nBits - 2, 2), 0x1u);

    // The same parent and node again: the link is left alone, the model
    // keeps its local frame.
    pChild->GetModel().m_localFrame.position.Set(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(Read(*pChild, bytes, gcReplicationVisitor::MODE_NET_UPDATE_READ));
    EXPECT_EQ(pChild->GetParent(), pParent);
    EXPECT_EQ(pChild->GetModel().m_localFrame.position.y, 2.0f);

    // A parent that is the receiver's own descendant would close a loop:
    // it is ignored. pParent reads a state naming its child as its parent.
    Bytes const fromGrandChild = Write(*pGrandChild, gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    ASSERT_TRUE(Read(*pParent, fromGrandChild, gcReplicationVisitor::MODE_NET_UPDATE_READ));
    EXPECT_EQ(pParent->GetParent(), nullptr);
    EXPECT_EQ(pChild->GetParent(), pParent);
    EXPECT_EQ(pGrandChild->GetParent(), pChild);

    // A parent key that names an object of another class names no parent:
    // the receiver ends up a root.
    auto* const pClip =
        static_cast<eAnimation*>(m_pFactory->CreateObject(eAnimation::Type(), cGUID(0x414E0001u, 39), false, 0, true));
    ASSERT_NE(pClip, nullptr);
    pClip->SetLoadResult(true);
    Bytes patched = fromGrandChild;
    uint32_t const nChildKey = cObjectKey(pChild->GetGUID()).m_nKey;
    int nPatched = 0;
    for (int nBit = 0; nBit + 32 <= m_nBits; ++nBit) {
        if (Bits(patched, nBit, 32) != nChildKey)
            continue;
        cOutStream out(patched.data(), static_cast<int>(patched.size()));
        out.m_nBitPos = nBit;
        out.Write(static_cast<unsigned>(cObjectKey(pClip->GetGUID()).m_nKey), 32, false);
        ++nPatched;
    }
    ASSERT_EQ(nPatched, 1);
    gcEntity* const pOrphan = InWorld(4, *pTemplate);
    pOrphan->AttachToParent(pParent, -1, true);
    ASSERT_TRUE(Read(*pOrphan, patched, gcReplicationVisitor::MODE_NET_UPDATE_READ));
    EXPECT_EQ(pOrphan->GetParent(), nullptr);
    EXPECT_EQ(pOrphan->GetModel().GetParent(), nullptr);
}

TEST_F(EntityReplicationTest, AReceivedSoundRestartsOnlyWhenItRunsTooFarAhead)
{
    struct Case {
        int nLocal;
        int nReceived;
        int nAfter;
    };
    // T1 is 120 ticks; a restart below T1 starts at 0.
    Case const cases[] = {{400, 300, 400}, {400, 279, 279}, {400, 280, 400}, {200, 79, 0}};
    gcEntityTemplate* const pTemplate = FullTemplate(1);
    eSoundData* const pData = Sound(1, 6000, false);
    gcEntity* const pSender = InWorld(1, *pTemplate);
    gcEntity* const pReceiver = InWorld(2, *pTemplate);
    for (Case const& c : cases) {
        Playing(*pSender, pData, c.nReceived);
        Playing(*pReceiver, pData, c.nLocal);
        Bytes const bytes = Write(*pSender, gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
        ASSERT_TRUE(Read(*pReceiver, bytes, gcReplicationVisitor::MODE_NET_UPDATE_READ));
        EXPECT_EQ(pReceiver->m_sounds[0]->m_playTime.m_nTicks, c.nAfter) << c.nLocal << " / " << c.nReceived;
    }
}

TEST_F(EntityReplicationTest, AReceivedStopLetsASoundNearItsEndFinish)
{
    struct Case {
        int nLength;
        bool bLooping;
        int nPosition;
        float fPitch;
        bool bStopped;
    };
    // T2 is 300 ticks; the remaining time is taken at the voice's pitch,
    // and a pitch of 0 never ends.
    Case const cases[] = {
        {1000, false, 700, 1.0f, false}, {1000, false, 650, 1.0f, true}, {1000, true, 990, 1.0f, true},
        {1000, false, 500, 2.0f, false}, {1000, false, 900, 0.0f, true},
    };
    gcEntityTemplate* const pTemplate = FullTemplate(1);
    gcEntity* const pSender = InWorld(1, *pTemplate);
    gcEntity* const pReceiver = InWorld(2, *pTemplate);
    uint32_t nId = 1;
    for (Case const& c : cases) {
        eSoundData* const pData = Sound(nId++, c.nLength, c.bLooping);
        pSender->m_sounds[0]->SetSoundFlagsOnOff(0, eSound::FLAG_ON);
        Playing(*pReceiver, pData, c.nPosition, c.fPitch);
        Bytes const bytes = Write(*pSender, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, false);
        ASSERT_TRUE(Read(*pReceiver, bytes, gcReplicationVisitor::MODE_NET_UPDATE_READ, false));
        EXPECT_EQ((pReceiver->m_sounds[0]->m_nFlags & eSound::FLAG_ON) == 0, c.bStopped)
            << c.nLength << " at " << c.nPosition << " pitch " << c.fPitch;
    }

    // A pitch of 0 a peer sends plays, and its stop is taken without a trap.
    eSoundData* const pData = Sound(nId++, 1000, false);
    Playing(*pSender, pData, 500, 0.0f);
    ASSERT_TRUE(Read(*pReceiver, Write(*pSender, gcReplicationVisitor::MODE_NET_UPDATE_WRITE),
                     gcReplicationVisitor::MODE_NET_UPDATE_READ));
    EXPECT_EQ(pReceiver->m_sounds[0]->m_fPitch, 0.0f);
    pSender->m_sounds[0]->SetSoundFlagsOnOff(0, eSound::FLAG_ON);
    ASSERT_TRUE(Read(*pReceiver, Write(*pSender, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, false),
                     gcReplicationVisitor::MODE_NET_UPDATE_READ, false));
    EXPECT_FALSE(pReceiver->m_sounds[0]->m_nFlags & eSound::FLAG_ON);
}

TEST_F(EntityReplicationTest, TheSoundPositionAndFadeDurationStayOutOfTheGroupsChecksum)
{
    gcEntityTemplate* const pTemplate = FullTemplate(1);
    eSoundData* const pData = Sound(1, 6000, false);
    gcEntity* const pFirst = InWorld(1, *pTemplate);
    gcEntity* const pSecond = InWorld(2, *pTemplate);
    Playing(*pFirst, pData, 100);
    Playing(*pSecond, pData, 900, 0.5f);
    pFirst->m_sounds[0]->m_fVolume = 0.25f;
    for (gcEntity* pEntity : {pFirst, pSecond})
        pEntity->Destroy(static_cast<int>(pEntity == pFirst ? 60 : 120));
    Bytes const first = Write(*pFirst, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, false, true);
    Bytes const second = Write(*pSecond, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, false, true);
    EXPECT_NE(first, second);
    for (int nGroup : {gcEntity::GroupSounds, gcEntity::GroupState})
        EXPECT_EQ(pFirst->m_replicationGroups[nGroup].m_nAckCRC[0], pSecond->m_replicationGroups[nGroup].m_nAckCRC[0])
            << "group " << nGroup;

    // The sound data itself counts.
    pSecond->m_sounds[0]->m_soundData = cHandleT<eSoundData>(Sound(2, 6000, false));
    gcReplicationGroup::s_nUpdateCount = static_cast<uint16_t>(gcReplicationGroup::s_nUpdateCount + 1);
    Write(*pSecond, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, false, true);
    EXPECT_NE(pFirst->m_replicationGroups[gcEntity::GroupSounds].m_nAckCRC[0],
              pSecond->m_replicationGroups[gcEntity::GroupSounds].m_nAckCRC[0]);
}

TEST_F(EntityReplicationTest, AfterAConnectionResetTheNextUpdateCarriesEveryGroup)
{
    gcEntityTemplate* const pTemplate = FullTemplate(1);
    gcEntity* const pEntity = InWorld(1, *pTemplate);
    pEntity->SetPrimaryController(0, true);
    pEntity->Activate(true);
    Write(*pEntity, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, false, true);
    int const nFull = m_nBits;
    // A changed group goes out three times, then an unchanged one costs
    // its present bit: the entity's six groups visited outside full
    // state and its two controllers' groups.
    for (int i = 0; i < 3; ++i) {
        gcReplicationGroup::s_nUpdateCount = static_cast<uint16_t>(gcReplicationGroup::s_nUpdateCount + 60);
        Write(*pEntity, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, false, true);
    }
    EXPECT_EQ(m_nBits, 8);

    gcEntity::ResetNetConnection(0);
    gcReplicationGroup::s_nUpdateCount = static_cast<uint16_t>(gcReplicationGroup::s_nUpdateCount + 60);
    Write(*pEntity, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, false, true);
    EXPECT_EQ(m_nBits, nFull);
}

TEST_F(EntityReplicationTest, TheStateGroupKeepsAPendingSwitchAndDestroysOnce)
{
    gcEntityTemplate* const pTemplate = FullTemplate(1);
    gcEntity* const pSender = InWorld(1, *pTemplate);
    gcEntity* const pReceiver = InWorld(2, *pTemplate);
    pSender->SetPrimaryController(0, true);
    pSender->Activate(true);
    pReceiver->Activate(true);
    // A saved game's pending switch stays pending (a network update's
    // transform group selects the current controller again, which
    // cancels it).
    pSender->SetPrimaryController(1, false);
    pSender->GetModel().m_nGeomFlags |= 0x20;
    pSender->GetModel().m_fScale = 0.0f;
    pSender->Destroy(90);
    Bytes const bytes = Write(*pSender, gcReplicationVisitor::MODE_SAVE_WRITE);
    ASSERT_TRUE(Read(*pReceiver, bytes, gcReplicationVisitor::MODE_SAVE_READ));
    EXPECT_EQ(pReceiver->GetCurrentPrimaryController(), 0);
    EXPECT_EQ(pReceiver->GetPendingPrimaryController(), 1);
    EXPECT_EQ(pReceiver->GetModel().m_fScale, 0.00001f);
    EXPECT_TRUE(pReceiver->m_nFlags & gcEntity::FLAG_DESTROYING);
    EXPECT_EQ(pReceiver->m_fadeDuration.m_nTicks, 90);

    // A pending index past what the field holds goes as none, not as the
    // controller its low bits name.
    pSender->SetPrimaryController(17, false);
    ASSERT_TRUE(
        Read(*pReceiver, Write(*pSender, gcReplicationVisitor::MODE_SAVE_WRITE), gcReplicationVisitor::MODE_SAVE_READ));
    EXPECT_EQ(pReceiver->GetPendingPrimaryController(), -1);

    // Received again while the fade runs: not destroyed a second time.
    pReceiver->m_fadeLevel = 30;
    ASSERT_TRUE(Read(*pReceiver, bytes, gcReplicationVisitor::MODE_SAVE_READ));
    EXPECT_EQ(pReceiver->m_fadeLevel.m_nTicks, 30);
}

TEST_F(EntityReplicationTest, ATransformNamingNoControllerEndsThePassAsCorrupt)
{
    gcEntityTemplate* const pTemplate = FullTemplate(1);
    gcEntity* const pSender = Entity(1, *pTemplate);
    Bytes bytes = Write(*pSender, gcReplicationVisitor::MODE_SAVE_WRITE);
    // Without a controller the transform group closes the stream: its
    // present and root bits, -1 (0 then 1111), the position (three times
    // 25 bits) and the identity's angles (three times 1 1).
    int const nTransform = m_nBits - (2 + 5 + 75 + 6);
    EXPECT_EQ(Bits(bytes, nTransform, 7), 0x7Bu);
    // Controller 7, which the receiver lacks.
    cOutStream out(bytes.data(), static_cast<int>(bytes.size()));
    out.m_nBitPos = nTransform + 2;
    out.Write(7, 4, true);
    gcEntity* const pReceiver = Entity(2, *pTemplate);
    EXPECT_FALSE(Read(*pReceiver, bytes, gcReplicationVisitor::MODE_SAVE_READ));
}

TEST_F(EntityReplicationTest, EveryEntityIsLocallyControlledOfflineAndOnlyItsOwnersOnline)
{
    gcEntityTemplate* const pTemplate = Template(1);
    gcEntity* const pEntity = Entity(1, *pTemplate);
    for (int nClient : {0, 1, 2}) {
        pEntity->m_nNetClientId = static_cast<int8_t>(nClient);
        EXPECT_TRUE(pEntity->IsLocallyControlled()) << nClient;
    }
    // Online, as client 1, an entity of client 2.
    RemoteOwner const remote(*pEntity);
    EXPECT_FALSE(pEntity->IsLocallyControlled());
    pEntity->m_nNetClientId = 1;
    EXPECT_TRUE(pEntity->IsLocallyControlled());
    pEntity->m_nNetClientId = 2;
    for (uint32_t nFlag : {gcEntity::FLAG_NET_LOCAL, gcEntity::FLAG_NET_SIMULATED}) {
        pEntity->m_nFlags |= nFlag;
        EXPECT_TRUE(pEntity->IsLocallyControlled()) << nFlag;
        pEntity->m_nFlags &= ~nFlag;
    }
}

TEST_F(EntityReplicationTest, ARestoreWhoseEntityWasNotRecreatedFailsBeforeTheNextRecord)
{
    gcEntityTemplate* const pTemplate = FullTemplate(1);
    gcEntity* const pKept = InWorld(2, *pTemplate);
    pKept->m_nFlags |= gcEntity::FLAG_DYNAMIC;
    pKept->m_variables[0][0] = 3.0f;
    // Two records: one whose template names no template (nothing is
    // re-created) and pKept's; then their handles and groups.
    Bytes bytes(1024, 0);
    cOutStream out(bytes.data(), static_cast<int>(bytes.size()));
    out.Write(1u, 1, false);
    cHandle(pKept).Write(out);
    out.Write(0x9999u, 32, true);
    out.Write(1u, 1, false);
    cHandle(pTemplate).Write(out);
    cObjectKey(pKept->GetGUID()).Write(out);
    out.Write(0u, 1, false);
    out.Write(0x9999u, 32, true);
    cHandle(pKept).Write(out);
    gcReplicationVisitor groups(gcReplicationVisitor::MODE_SAVE_WRITE);
    groups.SetMemCardStream(&out);
    pKept->Replicate(&groups);

    pKept->m_variables[0][0] = 0.5f;
    cInStream in(bytes.data(), static_cast<int>(bytes.size()));
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    gcEntity::MemoryCardReplicateDynamic(reader);
    EXPECT_TRUE(in.m_bOverflow);
    EXPECT_EQ(pKept->m_variables[0][0], 0.5f) << "the later record is not read";
    pKept->m_nFlags &= ~gcEntity::FLAG_DYNAMIC;
}
