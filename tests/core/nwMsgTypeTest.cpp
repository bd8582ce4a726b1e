#include "core/nwMsgType.h"

#include "tests/fixtures/AssertCatcher.h"

#include <gtest/gtest.h>

#include <string_view>

// Entries registered here stay for the whole test binary: tests that fill an
// entry use ids of their own (gcMsgPlaySound 46, and the free ids 60 to 63).

namespace {

// Two creation functions with different bodies, so that the compiler cannot
// fold them into one address.
int s_nBuilt = 0;

nwMsg* FakeNew(nwMsgBuffer&)
{
    ++s_nBuilt;
    return nullptr;
}

nwMsg* OtherNew(nwMsgBuffer&)
{
    s_nBuilt += 100;
    return nullptr;
}

std::string_view Text(char const* p) { return p ? std::string_view(p) : std::string_view("<null>"); }

} // namespace

TEST(nwMsgType, TheGameMessageTypesWithTheirFlagBytes)
{
    struct Case {
        unsigned int nId;
        unsigned int nFlag;
        char const* pName;
    };
    Case const cases[] = {
        {5, 0, "gcMsgPlayMovie"},
        {6, 1, "gcMsgEntitySpawn"},
        {7, 1, "gcMsgAckEntityState"},
        {8, 1, "gcMsgAckPlayerState"},
        {9, 0, "gcMsgUpdatePlayerState"},
        {10, 0, "gcMsgRequestPlayerId"},
        {11, 0, "gcMsgAssignPlayerId"},
        {12, 0, "gcMsgLoadMap"},
        {13, 0, "gcMsgLoadedState"},
        {14, 0, "gcMsgUpdateGameState"},
        {15, 0, "gcMsgUpdateMapState"},
        {16, 0, "gcMsgUpdateRegionState"},
        {17, 1, "gcMsgUpdateEntityState"},
        {19, 0, "gcMsgConnected"},
        {20, 0, "gcMsgAssignEntityControl"},
        {22, 0, "gcMsgEntityDestroy"},
        {23, 1, "gcMsgUpdateEntityStateSimulated"},
        {24, 0, "gcMsgEntitySendMessage"},
        {25, 0, "gcMsgEntityMoveTo"},
        {26, 0, "gcMsgAttachEntity"},
        {27, 0, "gcMsgLoadRegions"},
        {29, 0, "gcMsgPlayCinematic"},
        {30, 0, "gcMsgCinematicEnded"},
        {31, 0, "gcMsgRequestLoadedState"},
        {34, 0, "gcMsgSynchronize"},
        {35, 0, "gcMsgCheckSynchronization"},
        {46, 0, "gcMsgPlaySound"},
    };
    ASSERT_EQ(std::size(cases), 27u);
    EXPECT_TRUE(nwMsgType::s_bInitialized);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        nwMsgType const& entry = nwMsgType::s_types[c.nId];
        EXPECT_EQ(entry.GetId(), c.nId);
        EXPECT_EQ(entry.GetFlag(), c.nFlag);
        EXPECT_EQ(Text(entry.GetName()), c.pName);
    }
    // The base's id and the network layer's own ids are not game messages.
    for (unsigned int nId : {0u, 1u, 2u, 3u, 4u, 18u, 21u, 28u, 32u, 33u, 36u, 45u, 47u, 59u})
        EXPECT_EQ(nwMsgType::s_types[nId].GetId(), 0u) << nId;
}

TEST(nwMsgType, AGameMessageClassGainsItsCreationFunctionOnly)
{
    nwMsgType const* pEntry = nwMsgType::InitializeType(46, 0, "gcMsgPlaySound", FakeNew);
    EXPECT_EQ(pEntry, &nwMsgType::s_types[46]);
    EXPECT_EQ(pEntry->GetNewFunc(), &FakeNew);
    // The first creation function stays; a registration that differs from
    // the table asserts and changes nothing.
    EXPECT_EQ(nwMsgType::InitializeType(46, 0, "gcMsgPlaySound", OtherNew), pEntry);
    EXPECT_EQ(pEntry->GetNewFunc(), &FakeNew);
    {
        AssertCatcher asserts;
        EXPECT_EQ(nwMsgType::InitializeType(46, 1, "gcMsgPlaySound", nullptr), pEntry);
        EXPECT_EQ(nwMsgType::InitializeType(46, 0, "gcMsgPlayMovie", nullptr), pEntry);
        EXPECT_EQ(asserts.Count(), 2);
    }
    EXPECT_EQ(pEntry->GetFlag(), 0u);
    EXPECT_EQ(Text(pEntry->GetName()), "gcMsgPlaySound");
}

TEST(nwMsgType, AFreeIdIsFilledByItsFirstRegistration)
{
    nwMsgType const* pEntry = nwMsgType::InitializeType(60, 3, "nwMsgFirst", FakeNew);
    EXPECT_EQ(pEntry, &nwMsgType::s_types[60]);
    EXPECT_EQ(pEntry->GetId(), 60u);
    EXPECT_EQ(pEntry->GetFlag(), 3u);
    EXPECT_EQ(Text(pEntry->GetName()), "nwMsgFirst");
    EXPECT_EQ(pEntry->GetNewFunc(), &FakeNew);
}

TEST(nwMsgType, IdZeroAndIdsBeyondTheTableAreNeverFilled)
{
    nwMsgType const* pBase = nwMsgType::InitializeType(0, 0, "nwMsg", FakeNew);
    EXPECT_EQ(pBase, &nwMsgType::s_types[0]);
    EXPECT_EQ(pBase->GetName(), nullptr);
    EXPECT_EQ(pBase->GetNewFunc(), nullptr);

    AssertCatcher asserts;
    EXPECT_EQ(nwMsgType::InitializeType(64, 0, "nwMsgTooBig", FakeNew), &nwMsgType::s_types[0]);
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_EQ(nwMsgType::s_types[0].GetNewFunc(), nullptr);
}

// A received message is built only through an entry that can build it; all
// others (the message is then skipped by its length) give no entry.
TEST(nwMsgType, OnlyAnEntryWithACreationFunctionReceives)
{
    nwMsgType::InitializeType(61, 0, "nwMsgReceivable", FakeNew);
    nwMsgType::InitializeType(62, 0, "nwMsgWithoutNew", nullptr);
    struct Case {
        char const* pWhat;
        unsigned int nId;
        bool bFound;
    };
    Case const cases[] = {
        {"a registered class", 61, true},
        {"a class without creation function", 62, false},
        {"a game message whose class is not built", 5, false},
        {"an id without class", 2, false},
        {"the message base", 0, false},
        {"an id beyond six bits", 64, false},
        {"a huge id", 0xFFFFFFFFu, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        nwMsgType const* pEntry = nwMsgType::FindReceivable(c.nId);
        EXPECT_EQ(pEntry != nullptr, c.bFound);
        if (pEntry) {
            EXPECT_EQ(pEntry, &nwMsgType::s_types[c.nId]);
            EXPECT_NE(pEntry->GetNewFunc(), nullptr);
        }
    }
}
