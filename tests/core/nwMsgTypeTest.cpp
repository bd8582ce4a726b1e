#include "core/nwMsgType.h"

#include "tests/fixtures/AssertCatcher.h"

#include <gtest/gtest.h>

#include <set>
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

// The game's message types as the table states them: 27 classes named
// gcMsg..., each name once, with ids from 5 to 46 (the network layer's own
// messages take the ids around them); the flag byte is 1 for the messages
// that carry entity state (spawn, entity state updates) and for the
// acknowledgements, 0 for every other one.
TEST(nwMsgType, TheGameMessageTypesFollowTheTablesRules)
{
    // Ids 60 to 63 are filled by the tests below.
    constexpr unsigned int kFirstTestId = 60;
    EXPECT_TRUE(nwMsgType::s_bInitialized);
    std::set<std::string_view> names;
    int nGameTypes = 0;
    for (unsigned int nId = 0; nId < kFirstTestId; ++nId) {
        nwMsgType const& entry = nwMsgType::s_types[nId];
        if (entry.GetId() != nId || nId == 0)
            continue;
        std::string_view const name = Text(entry.GetName());
        SCOPED_TRACE(name);
        ++nGameTypes;
        EXPECT_GE(nId, 5u);
        EXPECT_LE(nId, 46u);
        EXPECT_TRUE(name.starts_with("gcMsg"));
        EXPECT_TRUE(names.insert(name).second) << "a name given twice";
        bool const bCarriesEntityState = name == "gcMsgEntitySpawn" || name.starts_with("gcMsgUpdateEntityState");
        bool const bAcknowledges = name.starts_with("gcMsgAck");
        EXPECT_EQ(entry.GetFlag(), bCarriesEntityState || bAcknowledges ? 1u : 0u);
    }
    EXPECT_EQ(nGameTypes, 27);
    // The ends of the table, as anchors of the ids.
    EXPECT_EQ(Text(nwMsgType::s_types[5].GetName()), "gcMsgPlayMovie");
    EXPECT_EQ(Text(nwMsgType::s_types[46].GetName()), "gcMsgPlaySound");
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
