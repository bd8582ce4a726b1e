// The bases the entity template holds its controllers and sub-geometries
// by: the primary and partial controller templates (through test classes
// of their own, ids 1021 and 1022, which the class table leaves free) and
// the geometry configuration: blocks, versions, reset, names and walks.
#include "entity/controllers/gcEntityControllerTemplate.h"

#include "core/cEndian.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/controllers/gcSubGeomConfigs.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"
#include "tests/fixtures/game/SpelledFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

// Stubs the two overrides the base leaves to its subclasses, so that the base can be made and
// tested on its own. Copying does nothing and the instance type is null; neither is a working
// example to build a real template from.
class TestControllerTemplate : public gcEntityControllerTemplate {
    C_TYPE(TestControllerTemplate)

public:
    explicit TestControllerTemplate(cBase* pOwner) : gcEntityControllerTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cType const* GetInstanceType() const override { return nullptr; }
};

class TestPartialTemplate : public gcPartialEntityControllerTemplate {
    C_TYPE(TestPartialTemplate)

public:
    explicit TestPartialTemplate(cBase* pOwner) : gcPartialEntityControllerTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cType const* GetInstanceType() const override { return nullptr; }
};

// Byte offset of the first block's version word in the written bytes. The tests overwrite it in
// place with a neighbouring version to see the read refused. Where blocks nest, it is the outer
// block's version.
constexpr size_t kVersionAt = 16;

// Spells a float as the 32-bit word with the same bit pattern. It returns the stream, so nested
// calls write the innermost value first: F32(F32(t, a), b) gives a, then b.
SpelledFile& F32(SpelledFile& s, float f) { return s.U32(std::bit_cast<uint32_t>(f)); }

class EntityControllerBaseTest : public EntityRecordTest {};

} // namespace

C_TYPE_DEFINE(TestControllerTemplate, gcEntityControllerTemplate, .m_nTypeId = 1021);
C_TYPE_DEFINE(TestPartialTemplate, gcPartialEntityControllerTemplate, .m_nTypeId = 1022);

TEST_F(EntityControllerBaseTest, ControllerTemplateBlockHoldsItsSetsMachinesAndTuning)
{
    Owned<TestControllerTemplate> pTemplate = Make<TestControllerTemplate>();
    EXPECT_EQ(pTemplate->m_turnDamping[0], 0.85f);
    EXPECT_EQ(pTemplate->m_moveTurnDamping[1], 0.85f);
    EXPECT_EQ(pTemplate->m_fSpeedSmoothing, 0.0f);
    // Index 1 is among the three turn damping values the block stores and index 3 is not, so one
    // of these two changes has to show in the bytes and the other must not.
    pTemplate->m_turnDamping[1] = 0.5f;
    pTemplate->m_turnDamping[3] = 7.0f;
    pTemplate->m_fSpeedSmoothing = 0.25f;
    pTemplate->m_nControllerFlags = gcEntityControllerTemplate::CONTROLLER_QUERY_TRIGGERS;

    SpelledFile s;
    s.Block(6, [](SpelledFile& t) {
        // Both set lists are still empty and no machine is set, which leaves two zero words around
        // two empty handles.
        t.U32(0).NoHandle().NoHandle().U32(0);
        // Three turn damping values in index order, 0.85, 0.5, 0.85, then the two move turn values
        // and the smoothing. Reordering the fields in the block would break this spelling.
        F32(F32(F32(t, 0.85f), 0.5f), 0.85f);
        F32(F32(t, 0.85f), 0.85f);
        F32(t, 0.25f);
    });
    // An empty block of version 9 follows the object's own block in what Write produces, so the
    // expected bytes here and in the later tests end with it.
    s.Block(9, [](SpelledFile&) {});
    FileBytes const expected = s.Done();
    EXPECT_EQ(Write(*pTemplate), expected) << "the fourth damping value and the flags are not stored";

    // Reading goes into a fresh object, so what the block lacks shows the constructor's value:
    // index 3 comes back as 0, not the 7 set above.
    Owned<TestControllerTemplate> pBack = Make<TestControllerTemplate>();
    ASSERT_TRUE(Read(expected, *pBack));
    EXPECT_EQ(pBack->m_turnDamping[1], 0.5f);
    EXPECT_EQ(pBack->m_turnDamping[3], 0.0f);
    EXPECT_EQ(pBack->m_fSpeedSmoothing, 0.25f);
    EXPECT_EQ(pBack->m_nControllerFlags, 0u);

    // The versions on either side of 6. The bytes still hold a smoothing of 0.25, so finding 0
    // afterwards shows that the refusal came before that field was stored.
    for (uint32_t nVersion : {5u, 7u}) {
        FileBytes other = expected;
        cStoreBigEndian(other.data() + kVersionAt, nVersion);
        Owned<TestControllerTemplate> pRefused = Make<TestControllerTemplate>();
        EXPECT_FALSE(Read(other, *pRefused)) << nVersion;
        EXPECT_EQ(pRefused->m_fSpeedSmoothing, 0.0f) << nVersion;
    }
}

TEST_F(EntityControllerBaseTest, ControllerTemplateResetsItsSetsAndIsNamedByItsMachines)
{
    // An enumeration of four entries; the sets that name it must grow to four on reset.
    gcEnumeration* pStates = Indexed(1, 4);
    Owned<TestControllerTemplate> pTemplate = Make<TestControllerTemplate>();
    auto* pAnimations = static_cast<gcEntityAnimationConfigSet*>(gcEntityAnimationConfigSet::New(&m_pool, nullptr));
    pAnimations->m_enumeration = cHandleT<gcEnumeration>(pStates);
    pTemplate->m_animationConfigSets.Add(pAnimations);
    auto* pAttacks = static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&m_pool, nullptr));
    pAttacks->m_enumeration = cHandleT<gcEnumeration>(pStates);
    pTemplate->m_attackSets.Add(pAttacks);
    // This second attack set names no enumeration. It still counts as a member of the list, which
    // is why two sets are expected after the round trip.
    pTemplate->m_attackSets.Add(static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&m_pool, nullptr)));
    // Resetting the template carries on into the sets it holds, and there each takes its size from
    // its enumeration. Until then the sets have not been sized to it.
    pTemplate->Reset(&m_pool, true);
    EXPECT_EQ(pAnimations->GetSize(), 4);
    EXPECT_EQ(pAttacks->GetSize(), 4);

    Owned<TestControllerTemplate> pBack = Make<TestControllerTemplate>();
    ASSERT_TRUE(RoundTrip(*pTemplate, *pBack));
    ASSERT_EQ(pBack->m_animationConfigSets.GetSize(), 1);
    EXPECT_EQ(pBack->m_animationConfigSets[0]->GetSize(), 4);
    ASSERT_EQ(pBack->m_attackSets.GetSize(), 2);

    // The machines' handles name any object; animations stand in for them.
    cObject* pFirst = Animation(2, "Walker");
    cObject* pSecond = Animation(3, "Fighter");
    struct Case {
        cObject const* pMachine0;
        cObject const* pMachine1;
        char const* pName;
    } const cases[] = {
        {nullptr, nullptr, "<none>"},
        {pFirst, nullptr, "Walker"},
        {pFirst, pSecond, "Fighter"},
        {nullptr, pSecond, "Fighter"},
    };
    for (Case const& c : cases) {
        pTemplate->m_stateMachines[0] = cHandle(c.pMachine0);
        pTemplate->m_stateMachines[1] = cHandle(c.pMachine1);
        // The buffer starts empty for each case, so a name left by the case before cannot make
        // this one pass.
        char name[64] = "";
        pTemplate->GetName(name);
        EXPECT_STREQ(name, c.pName);
    }
}

TEST_F(EntityControllerBaseTest, PartialTemplateKeyReadsWithMagicOneForAClearMagicEnumeration)
{
    gcEnumeration* pClear = Indexed(1, 4, true);
    gcEnumeration* pPlain = Indexed(2, 4);
    // The low 16 bits are the entry index and bits 16 to 30 the magic; the top bit is separate.
    // For the clear-magic enumeration 0x80050002 becomes 0x80010002: index 2 and the top bit stay,
    // magic 5 turns into 1. Even a zero word gains magic 1. With the plain enumeration the word
    // comes back unchanged.
    struct Case {
        gcEnumeration const* pEnumeration;
        uint32_t nStored;
        uint32_t nRead;
    } const cases[] = {
        {pClear, 0x00070003, 0x00010003},
        {pClear, 0, 0x00010000},
        {pClear, 0x80050002, 0x80010002},
        {pPlain, 0x00070003, 0x00070003},
    };
    for (Case const& c : cases) {
        Owned<TestPartialTemplate> pTemplate = Make<TestPartialTemplate>();
        pTemplate->m_key = {cHandleT<gcEnumeration>(c.pEnumeration), cSubHandleT<gcEnumerationEntry>{c.nStored}};
        Owned<TestPartialTemplate> pBack = Make<TestPartialTemplate>();
        ASSERT_TRUE(RoundTrip(*pTemplate, *pBack));
        EXPECT_EQ(pBack->m_key.m_handle.Get(), c.pEnumeration);
        EXPECT_EQ(pBack->m_key.m_subHandle.m_nSubHandle, c.nRead) << c.nStored;
    }

    // Version 2 only: the key's record, its entry word, the state machine.
    Owned<TestPartialTemplate> pEmpty = Make<TestPartialTemplate>();
    SpelledFile s;
    s.Block(2, [](SpelledFile& t) { t.NoHandle().U32(0).NoHandle(); });
    s.Block(9, [](SpelledFile&) {});
    FileBytes const expected = s.Done();
    EXPECT_EQ(Write(*pEmpty), expected);
    FileBytes other = expected;
    // The spelled version is 2, so 1 must be refused although the rest of the bytes are valid.
    cStoreBigEndian(other.data() + kVersionAt, uint32_t{1});
    EXPECT_FALSE(Read(other, *pEmpty));
    char name[64] = "";
    pEmpty->GetName(name);
    EXPECT_STREQ(name, "<none>");
}

TEST_F(EntityControllerBaseTest, GeomConfigBlockIsSpelledAndNamesItsTemplate)
{
    Owned<gcEntityGeomConfig> pConfig = Make<gcEntityGeomConfig>();
    // The base configuration has no controller type of its own.
    EXPECT_EQ(pConfig->GetControllerType(), nullptr);
    pConfig->m_nStartTime = 12;
    pConfig->m_offset[2] = 1.5f;
    pConfig->m_orientation[0] = 90.0f;
    pConfig->m_bControllable = true;
    SpelledFile s;
    s.Block(2, [](SpelledFile& g) {
        // The template handle is empty. The word 20 gives the length of the zero bytes that follow
        // it.
        g.NoHandle().U32(20).Raw(std::vector<uint8_t>(20, 0)).U32(0);
        // The start time, then the first two offset components. Zero floats can be spelled as
        // U32(0), since 0.0f has an all-zero bit pattern.
        g.U32(12).U32(0).U32(0);
        F32(g, 1.5f);
        // Three orientation components, then the controllable flag as a single byte, not a word.
        F32(g, 90.0f).U32(0).U32(0).Raw({1});
    });
    s.Block(9, [](SpelledFile&) {});
    FileBytes const expected = s.Done();
    EXPECT_EQ(Write(*pConfig), expected);
    Owned<gcEntityGeomConfig> pBack = Make<gcEntityGeomConfig>();
    ASSERT_TRUE(Read(expected, *pBack));
    EXPECT_EQ(pBack->m_offset[2], 1.5f);
    EXPECT_EQ(pBack->m_orientation[0], 90.0f);
    EXPECT_TRUE(pBack->m_bControllable);
    FileBytes other = expected;
    cStoreBigEndian(other.data() + kVersionAt, uint32_t{1});
    Owned<gcEntityGeomConfig> pRefused = Make<gcEntityGeomConfig>();
    EXPECT_FALSE(Read(other, *pRefused));
    EXPECT_FALSE(pRefused->m_bControllable);

    char name[64] = "";
    pConfig->GetName(name);
    EXPECT_STREQ(name, "<none> [Controllable]");
    pConfig->m_bControllable = false;
    // The handle resolves, but to an enumeration rather than a geometry template, so the name must
    // not be taken from it. The flag was cleared above, which is why no suffix follows.
    pConfig->m_geomTemplate.m_nHandle = Indexed(1, 1)->GetHandle();
    pConfig->GetName(name);
    EXPECT_STREQ(name, "[???]") << "an object of another class";
}

TEST_F(EntityControllerBaseTest, SubGeomConfigBlocksNestTheBaseBlockAtVersionOne)
{
    SpelledFile s;
    // The outer block holds nothing but the base block, which keeps its own version 2.
    s.Block(1, [](SpelledFile& outer) {
        outer.Block(2, [](SpelledFile& g) {
            g.NoHandle().U32(20).Raw(std::vector<uint8_t>(20, 0)).U32(0);
            g.U32(7).U32(0).U32(0).U32(0);
            g.U32(0).U32(0).U32(0).Raw({1});
        });
    });
    s.Block(9, [](SpelledFile&) {});
    FileBytes const expected = s.Done();
    // The type has to be given explicitly through operator() because no argument carries it. All
    // four classes are held to the same bytes, so a stored field added to one of them needs its
    // own expectation here.
    auto const check = [&]<class T>(char const* pName) {
        SCOPED_TRACE(pName);
        Owned<T> pConfig = Make<T>();
        pConfig->m_nStartTime = 7;
        pConfig->m_bControllable = true;
        EXPECT_EQ(Write(*pConfig), expected);
        Owned<T> pBack = Make<T>();
        ASSERT_TRUE(Read(expected, *pBack));
        EXPECT_EQ(pBack->m_nStartTime, 7);
        EXPECT_TRUE(pBack->m_bControllable);
        FileBytes other = expected;
        // This changes the outer version; the nested base block stays at 2 and would be readable
        // by itself.
        cStoreBigEndian(other.data() + kVersionAt, uint32_t{2});
        Owned<T> pRefused = Make<T>();
        EXPECT_FALSE(Read(other, *pRefused)) << "only version 1 around the base block";
        EXPECT_FALSE(pRefused->m_bControllable);
    };
    check.operator()<gcDynamicModelConfig>("dynamic model");
    check.operator()<gcGeomTrailConfig>("trail");
    check.operator()<gcShadowConfig>("shadow");
    check.operator()<gcParticleSystemConfig>("particle system");
}
