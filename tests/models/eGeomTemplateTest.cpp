/*
 * Checks how a slot holding one geometry instance follows the template it is given, and how
 * geometry templates are registered, written, read and copied. The slot tests pass a template, a
 * pool and an owner to CreateAndResetInstance, then judge the result by the slot pointer and by
 * counters kept in the instance classes. Those counters are static, so they outlive a destroyed
 * instance and have to be zeroed before each test. The file tests write nested versioned blocks,
 * then check either the raw words or what a fresh template reads back.
 */
#include "models/eGeomTemplate.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicGeomTemplate.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "world/eStaticGeom.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Two instance classes that count what happens to them.
class TestInstanceA : public eStaticGeom {
public:
    C_TYPE(TestInstanceA)
    explicit TestInstanceA(cBase* pOwner) : eStaticGeom(pOwner) { ++s_nMade; }
    ~TestInstanceA() override { ++s_nDestroyed; }
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
    void Reset(cMemPool* pPool, bool bFlag) override
    {
        // Counted per object, so a value of 1 after several calls shows that the slot holds a new
        // instance, while 2 shows that the old one was kept.
        ++m_nResets;
        m_pResetPool = pPool;
        m_bResetFlag = bFlag;
    }
    int m_nResets = 0;
    cMemPool* m_pResetPool = nullptr;
    bool m_bResetFlag = false;
    // Shared with TestInstanceB, whose constructor and destructor run through this class, so both
    // totals cover instances of either class.
    static int s_nMade;
    static int s_nDestroyed;
};
int TestInstanceA::s_nMade = 0;
int TestInstanceA::s_nDestroyed = 0;
C_TYPE_DEFINE(TestInstanceA, eStaticGeom, .m_nTypeId = 760);

// Differs from its base only in its registered type, which is what lets the tests tell an exact
// class match from a mere derived one.
class TestInstanceB : public TestInstanceA {
public:
    C_TYPE(TestInstanceB)
    explicit TestInstanceB(cBase* pOwner) : TestInstanceA(pOwner) {}
};
C_TYPE_DEFINE(TestInstanceB, TestInstanceA, .m_nTypeId = 761);

// A template whose instance class a test chooses.
class TestGeomTemplate : public eDynamicGeomTemplate {
public:
    C_TYPE(TestGeomTemplate)
    explicit TestGeomTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) {}
    cType const* GetInstanceType() const override { return m_pInstanceType; }
    // The cast is unchecked, so the source must be a TestGeomTemplate. The assignment takes the
    // chosen instance class along with the inherited state.
    void AssignCopy(cBase const* pSource) override { *this = *static_cast<TestGeomTemplate const*>(pSource); }
    // Public and changeable between calls, so one template at one address can name a different
    // class from one call to the next.
    cType const* m_pInstanceType = TestInstanceA::Type();
};
C_TYPE_DEFINE(TestGeomTemplate, eDynamicGeomTemplate, .m_nTypeId = 762);

class CreateAndResetInstanceTest : public testing::Test {
protected:
    void SetUp() override { TestInstanceA::s_nMade = TestInstanceA::s_nDestroyed = 0; }
    // Runs before the fixture's members are destroyed, so the instance is deleted while the pool
    // it came from still exists. An empty slot is fine, as deleting null does nothing.
    void TearDown() override { delete m_pSlot; }
    void Call(eGeomTemplate const* pTemplate)
    {
        eGeomTemplate::CreateAndResetInstance(&m_pool, &m_owner, pTemplate, &m_pSlot);
    }
    // The downcast holds for both test classes because TestInstanceB derives from TestInstanceA.
    // Check the slot for null before using the result.
    TestInstanceA* Slot() const { return static_cast<TestInstanceA*>(m_pSlot); }

    cDynamicMemPool m_pool{"TemplateTest", 64 * 1024, 0};
    TestRecord m_owner;
    TestGeomTemplate m_first{nullptr};
    TestGeomTemplate m_second{nullptr};
    eGeom* m_pSlot = nullptr;
};

TEST_F(CreateAndResetInstanceTest, KeepsTheInstanceOfTheSameTemplateAndResetsItEachTime)
{
    Call(&m_first);
    ASSERT_NE(m_pSlot, nullptr);
    eGeom* pFirst = m_pSlot;
    EXPECT_TRUE(pFirst->IsExactlyA(TestInstanceA::Type()));
    EXPECT_EQ(pFirst->GetTemplate(), &m_first);
    EXPECT_EQ(pFirst->GetOwner(), &m_owner);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pFirst), &m_pool);
    EXPECT_EQ(Slot()->m_nResets, 1);
    EXPECT_EQ(Slot()->m_pResetPool, &m_pool);
    EXPECT_TRUE(Slot()->m_bResetFlag);

    // Same template and same class: the pointer stays, nothing is made or destroyed, and only the
    // reset count moves, from 1 to 2.
    Call(&m_first);
    EXPECT_EQ(m_pSlot, pFirst);
    EXPECT_EQ(Slot()->m_nResets, 2);
    EXPECT_EQ(TestInstanceA::s_nMade, 1);
    EXPECT_EQ(TestInstanceA::s_nDestroyed, 0);
}

TEST_F(CreateAndResetInstanceTest, AnotherTemplateReplacesTheInstanceWithOneOfItsClass)
{
    m_second.m_pInstanceType = TestInstanceB::Type();
    Call(&m_first);
    Call(&m_second);
    ASSERT_NE(m_pSlot, nullptr);
    EXPECT_EQ(TestInstanceA::s_nDestroyed, 1);
    EXPECT_TRUE(m_pSlot->IsExactlyA(TestInstanceB::Type()));
    EXPECT_EQ(m_pSlot->GetTemplate(), &m_second);
    // The replacement starts its own count at 0 and is reset once; a kept instance would show 2
    // here.
    EXPECT_EQ(Slot()->m_nResets, 1);
}

// A template freed and another made at its address: the pointer matches
// but the instance is of the old class, and a derived class does not count
// as the named one.
TEST_F(CreateAndResetInstanceTest, AKeptInstanceMustBeExactlyOfTheNamedClass)
{
    Call(&m_first);
    m_first.m_pInstanceType = TestInstanceB::Type();
    Call(&m_first);
    ASSERT_NE(m_pSlot, nullptr);
    EXPECT_TRUE(m_pSlot->IsExactlyA(TestInstanceB::Type()));
    EXPECT_EQ(TestInstanceA::s_nDestroyed, 1);
    EXPECT_EQ(Slot()->m_nResets, 1);

    // The slot now holds a TestInstanceB, which also passes as a TestInstanceA by inheritance.
    // Only an exact comparison replaces it, raising the destroyed total from 1 to 2.
    m_first.m_pInstanceType = TestInstanceA::Type();
    Call(&m_first);
    EXPECT_TRUE(m_pSlot->IsExactlyA(TestInstanceA::Type())) << "an instance of a subclass is replaced";
    EXPECT_EQ(TestInstanceA::s_nDestroyed, 2);
}

TEST_F(CreateAndResetInstanceTest, ANullTemplateEmptiesTheSlot)
{
    // Null is tried on an empty slot first, where nothing may be made, and then on a filled one,
    // where the single instance must be destroyed.
    Call(nullptr);
    EXPECT_EQ(m_pSlot, nullptr);
    EXPECT_EQ(TestInstanceA::s_nMade, 0);
    Call(&m_first);
    Call(nullptr);
    EXPECT_EQ(m_pSlot, nullptr);
    EXPECT_EQ(TestInstanceA::s_nDestroyed, 1);
}

// A class not built yet (no creation function, or no class at all) or a
// pool without room: the old instance goes, the slot stays empty and
// nothing is reset.
TEST_F(CreateAndResetInstanceTest, NoCreationLeavesTheSlotEmpty)
{
    struct Case {
        char const* m_pName;
        cType const* m_pType;
        bool m_bFullPool;
    };
    Case const cases[] = {
        {"abstract class", eStaticGeom::Type(), false},
        {"no class", nullptr, false},
        {"not geometry", TestRecord::Type(), false},
        {"full pool", TestInstanceA::Type(), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.m_pName);
        // The previous pass left the slot empty and the template naming another class, so each
        // pass first restores a working class and fills the slot again.
        m_first.m_pInstanceType = TestInstanceA::Type();
        Call(&m_first);
        ASSERT_NE(m_pSlot, nullptr);
        // The total keeps growing across the passes, so each one compares against its own starting
        // value and expects exactly one more.
        int const nDestroyed = TestInstanceA::s_nDestroyed;
        m_first.m_pInstanceType = c.m_pType;
        if (c.m_bFullPool) {
            // Another template with a class of its own, made in a pool too
            // small for any geometry.
            m_second.m_pInstanceType = TestInstanceB::Type();
            // The old instance lives in m_pool, not here, and must still be destroyed when the new
            // one finds no room in these 64 bytes. The slot has to end up null, since this pool is
            // gone once the branch ends.
            cDynamicMemPool tiny("TemplateTiny", 64, 0);
            eGeomTemplate::CreateAndResetInstance(&tiny, &m_owner, &m_second, &m_pSlot);
        } else {
            Call(&m_first);
        }
        EXPECT_EQ(m_pSlot, nullptr);
        EXPECT_EQ(TestInstanceA::s_nDestroyed, nDestroyed + 1);
    }
    // An empty slot with a missing class stays empty.
    m_first.m_pInstanceType = nullptr;
    Call(&m_first);
    EXPECT_EQ(m_pSlot, nullptr);
}

TEST(GeomTemplateTypes, Registration)
{
    struct Row {
        cType const* m_pType;
        unsigned int m_nId;
        cType const* m_pParent;
    };
    Row const rows[] = {
        {eGeomTemplate::Type(), 32, cObject::Type()},
        {eDynamicGeomTemplate::Type(), 34, eGeomTemplate::Type()},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.m_nId);
        EXPECT_EQ(row.m_pType->GetTypeId(), row.m_nId);
        EXPECT_EQ(row.m_pType->GetParentType(), row.m_pParent);
        // With no creation function, neither type can be instantiated through its type record;
        // concrete templates come from derived classes.
        EXPECT_EQ(row.m_pType->GetNewFunc(), nullptr);
        EXPECT_STREQ(row.m_pType->GetDataDir(), "GeomTemplates");
        EXPECT_STREQ(row.m_pType->GetFileExt(), "gt");
        EXPECT_EQ(row.m_pType->GetFlags(), 5u);
    }
    EXPECT_EQ(eGeomTemplateGroup::Type()->GetTypeId(), 31u);
    eGeomTemplateGroup group(nullptr);
    EXPECT_EQ(group.GetManagedType(), eGeomTemplate::Type());
}

class DynamicGeomTemplateFileTest : public testing::Test {
protected:
    // Closes the file before fetching its bytes, so the result is the finished file. It stays on
    // the disc as t.gt, which lets a test open it again by name.
    std::vector<uint8_t> Written(eGeomTemplate const& geomTemplate)
    {
        cFile file;
        EXPECT_TRUE(file.Create("t.gt"));
        geomTemplate.Write(file);
        file.Close(false);
        return m_disc.GetFile("t.gt");
    }
    TestDisc m_disc;
};

// Version 2 around the version-1 template block, the fade distance last.
TEST_F(DynamicGeomTemplateFileTest, BlockLayoutAndRoundTrip)
{
    TestGeomTemplate source(nullptr);
    source.m_fFadeDistance = 12.5f;
    std::vector<uint8_t> const bytes = Written(source);
    // An assertion rather than an expectation, because the fixed offsets read below would
    // otherwise run past a short buffer. The sum is 8 bytes ahead of the blocks, 12 for each
    // block's opening, then the inner end marker, the fade distance and the outer end marker.
    ASSERT_GE(bytes.size(), 8u + 12u + 12u + 4u + 4u + 4u);
    auto word = [&](size_t at) { return BigEndianWordAt(bytes, at); };
    EXPECT_EQ(word(8), kBlockBeginMarker);
    // Each block opens with a marker, the position of its end marker and a version, four bytes
    // each. The end positions count from the start of the file, so they index the bytes directly.
    uint32_t const nOuterEnd = word(12);
    EXPECT_EQ(word(16), 2u);
    EXPECT_EQ(word(20), kBlockBeginMarker);
    EXPECT_EQ(word(28), 1u);
    uint32_t const nInnerEnd = word(24);
    EXPECT_EQ(nInnerEnd + 8, nOuterEnd) << "the inner end marker, then the fade distance";
    EXPECT_EQ(word(nInnerEnd), kBlockEndMarker);
    // The big-endian bits of the float 12.5, which is 1.5625 times 2 to the power 3.
    EXPECT_EQ(word(nInnerEnd + 4), 0x41480000u);
    EXPECT_EQ(word(nOuterEnd), kBlockEndMarker);

    cFile file;
    ASSERT_TRUE(file.Open("t.gt"));
    TestGeomTemplate read(nullptr);
    EXPECT_TRUE(read.Read(file, TestRecordPool()));
    file.Close(false);
    EXPECT_EQ(read.m_fFadeDistance, 12.5f);
}

// Versions 1 and 3 of the outer block, or 2 of the inner one, are skipped
// whole; the value is kept and the block after them reads.
TEST_F(DynamicGeomTemplateFileTest, OtherVersionsAreSkippedWhole)
{
    struct Case {
        unsigned int m_nOuter;
        unsigned int m_nInner;
        bool m_bRead;
    };
    // Only the pair 2/1 is accepted. The other rows change one version at a time, so a rejection
    // can be traced to a single block.
    for (Case const c : {Case{2, 1, true}, Case{1, 1, false}, Case{3, 1, false}, Case{2, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.m_nOuter << "/" << c.m_nInner);
        {
            cFile file;
            ASSERT_TRUE(file.Create("v.gt"));
            {
                cWriteBlock outer(file, c.m_nOuter);
                {
                    cWriteBlock inner(file, c.m_nInner);
                    TestGeomTemplate named(nullptr);
                    // The qualified call bypasses the virtual Write, which would add blocks of its
                    // own; only the object part belongs inside the hand-made inner block.
                    named.cObject::Write(file);
                    inner.End();
                }
                // Written after the inner block has ended, so the value lies in the outer block's
                // own data, where the fade distance is expected.
                outer.Write(7.0f);
                outer.End();
            }
            WriteMarkerBlock(file);
            file.Close(false);
        }
        cFile file;
        ASSERT_TRUE(file.Open("v.gt"));
        TestGeomTemplate read(nullptr);
        // Differs from the 7 in the file, so the check below can tell a value left alone from one
        // that was read.
        read.m_fFadeDistance = 1.0f;
        EXPECT_EQ(read.Read(file, TestRecordPool()), c.m_bRead);
        EXPECT_EQ(read.m_fFadeDistance, c.m_bRead ? 7.0f : 1.0f);
        // Passes only if the read stopped exactly at the end of the outer block, including when an
        // inner version was refused partway through.
        ExpectMarkerBlock(file);
        // A refused version makes Read return false but must not mark the file itself as failed,
        // or later blocks could not be loaded.
        EXPECT_FALSE(file.HasFailed());
        file.Close(false);
    }
}

TEST(DynamicGeomTemplateCopy, AssignsTheObjectPartAndTheFade)
{
    TestGeomTemplate source(nullptr);
    source.m_fFadeDistance = 3.0f;
    cName name;
    name.Set("tree");
    source.SetName(name);
    TestGeomTemplate copy(nullptr);
    // Uses the assignment operator directly, the same one AssignCopy relies on, so the name held
    // in the object part has to come across with the fade distance.
    copy = source;
    EXPECT_EQ(copy.m_fFadeDistance, 3.0f);
    EXPECT_STREQ(copy.GetName(), "tree");
}

} // namespace
