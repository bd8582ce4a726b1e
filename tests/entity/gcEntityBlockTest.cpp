// The entity's file block: its fields spelled out in the test for each
// version it reads, the writer held to the newest, refused versions and
// damaged relationship-override counts, the frame that leaves the model
// alone when it is current and equal, and the variables and timers Reset
// builds from the template; the references an entity holds.
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "script/gcMessageHandler.h"
#include "script/gcNamedSet.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

constexpr uint32_t kNoHandle = 0xFFFFFFFF;

// What the spelled block holds besides the frame.
struct Spelling {
    unsigned int nVersion = gcEntity::s_nVersion;
    // The relationship overrides: the count of sets, then per set a count
    // and as many empty handles (the counts as stored, so damage can be
    // spelled).
    std::vector<int> sets = {2, 1, 0};
};

class EntityBlockTest : public EntityRecordTest {
protected:
    EntityBlockTest()
    {
        m_frame.right = {0.0f, 1.0f, 0.0f};
        m_frame.forward = {-1.0f, 0.0f, 0.0f};
        m_frame.up = {0.0f, 0.0f, 1.0f};
        m_frame.position = {1.5f, -2.0f, 30.25f};
    }

    // The block, field by field: the object part, no template, initial
    // controller 2, no skin, skin 5, material set 6, surface set 7, the
    // stored word, the retired words of the version, the frame (position,
    // then right, forward and up), no handlers, the two state-machine
    // overrides (no machine, sub-handles 0x10003 and 0x20005), the
    // relationship overrides, then the model's own block.
    FileBytes Spelled(Spelling const& spelling)
    {
        return Write([&](cFile& file) {
            cWriteBlock block(file, spelling.nVersion);
            cObject(nullptr).Write(file);
            block.Write(kNoHandle);
            block.Write(static_cast<char>(2));
            block.Write(kNoHandle);
            for (unsigned char n : {5, 6, 7})
                block.Write(n);
            block.Write(0xCAFEF00Du);
            int const nRetired = spelling.nVersion == 13 ? 3 : spelling.nVersion == 14 ? 1 : 0;
            for (int i = 0; i < nRetired; ++i)
                block.Write(0xDEAD0000u + static_cast<unsigned int>(i));
            for (mVec3 const* pRow : {&m_frame.position, &m_frame.right, &m_frame.forward, &m_frame.up})
                for (float f : {pRow->x, pRow->y, pRow->z})
                    block.Write(f);
            cBaseArrayT<gcMessageHandler*>(nullptr).Write(block);
            block.Write(kNoHandle);
            block.Write(0x10003u);
            block.Write(kNoHandle);
            block.Write(0x20005u);
            for (size_t i = 0; i < spelling.sets.size(); ++i) {
                block.Write(spelling.sets[i]);
                // A damaged count is followed by no handles.
                for (int n = 0; i > 0 && spelling.sets[i] <= 16 && n < spelling.sets[i]; ++n)
                    block.Write(kNoHandle);
            }
            eDynamicModel(nullptr).Write(file);
            block.End();
        });
    }

    static void ExpectSpelledFields(gcEntity const& entity)
    {
        EXPECT_EQ(entity.m_nInitialController, 2);
        EXPECT_EQ(entity.m_nSkinIndex, 5);
        EXPECT_EQ(entity.m_nMaterialSet, 6);
        EXPECT_EQ(entity.m_nSurfaceSet, 7);
        EXPECT_EQ(entity.m_nStoredWord, 0xCAFEF00Du);
        EXPECT_EQ(entity.m_stateMachineOverrides[0].m_subHandle.m_nSubHandle, 0x10003u);
        EXPECT_EQ(entity.m_stateMachineOverrides[1].m_subHandle.m_nSubHandle, 0x20005u);
        ASSERT_EQ(entity.m_relationshipOverrides.GetSize(), 2);
        EXPECT_EQ(entity.m_relationshipOverrides[0].GetSize(), 1);
        EXPECT_EQ(entity.m_relationshipOverrides[1].GetSize(), 0);
        EXPECT_EQ(entity.m_relationshipTargets.GetSize(), 0);
    }

    static void ExpectFrame(mOCS const& actual, mOCS const& expected)
    {
        for (auto [pActual, pExpected] :
             {std::pair{&actual.position, &expected.position}, std::pair{&actual.right, &expected.right},
              std::pair{&actual.forward, &expected.forward}, std::pair{&actual.up, &expected.up}}) {
            EXPECT_EQ(pActual->x, pExpected->x);
            EXPECT_EQ(pActual->y, pExpected->y);
            EXPECT_EQ(pActual->z, pExpected->z);
        }
    }

    mOCS m_frame;
};

TEST_F(EntityBlockTest, VersionsThirteenToFifteenReadTheSameFields)
{
    for (unsigned int nVersion : {13u, 14u, 15u}) {
        SCOPED_TRACE(nVersion);
        Owned<gcEntity> pEntity = Make<gcEntity>();
        ASSERT_TRUE(Read(Spelled({.nVersion = nVersion}), *pEntity));
        ExpectSpelledFields(*pEntity);
        ExpectFrame(pEntity->GetModel().GetLocalToWorld(), m_frame);
    }
}

TEST_F(EntityBlockTest, WritesTheNewestVersionAsSpelled)
{
    Owned<gcEntity> pEntity = Make<gcEntity>();
    FileBytes const spelled = Spelled({});
    ASSERT_TRUE(Read(spelled, *pEntity));
    EXPECT_EQ(Write(*pEntity), spelled);
}

TEST_F(EntityBlockTest, AnotherVersionIsSkippedWithTheEntityAsItWas)
{
    for (unsigned int nVersion : {12u, 16u}) {
        SCOPED_TRACE(nVersion);
        Owned<gcEntity> pEntity = Make<gcEntity>();
        pEntity->m_nStoredWord = 77;
        pEntity->m_nSkinIndex = 9;
        EXPECT_FALSE(Read(Spelled({.nVersion = nVersion}), *pEntity));
        EXPECT_EQ(pEntity->m_nStoredWord, 77u);
        EXPECT_EQ(pEntity->m_nSkinIndex, 9);
        EXPECT_EQ(pEntity->m_relationshipOverrides.GetSize(), 0);
        EXPECT_EQ(pEntity->m_nFlags, 0u);
    }
}

// A count that is negative or more than the block can hold fails the read at
// the block's end, sizing nothing from it and keeping no overrides.
TEST_F(EntityBlockTest, ADamagedRelationshipCountFailsTheRead)
{
    struct Case {
        char const* pName;
        std::vector<int> sets;
    };
    for (Case const& c : {Case{"negative sets", {-1}}, Case{"sets beyond the block", {0x10000000}},
                          Case{"negative set size", {2, 1, -5}}, Case{"set beyond the block", {1, 0x7FFFFFFF}}}) {
        SCOPED_TRACE(c.pName);
        Owned<gcEntity> pEntity = Make<gcEntity>();
        unsigned int const nUsed = PoolUsed();
        EXPECT_FALSE(Read(Spelled({.sets = c.sets}), *pEntity));
        EXPECT_EQ(pEntity->m_relationshipOverrides.GetSize(), 0);
        EXPECT_EQ(PoolUsed(), nUsed);
    }
}

TEST_F(EntityBlockTest, AnEqualFrameLeavesTheModelAlone)
{
    Owned<gcEntity> pEntity = Make<gcEntity>();
    ASSERT_TRUE(Read(Spelled({}), *pEntity));
    eDynamicModel const& model = pEntity->GetModel();
    (void)model.GetLocalToWorld();
    ASSERT_FALSE(model.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);

    ASSERT_TRUE(Read(Spelled({}), *pEntity));
    EXPECT_FALSE(model.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);

    m_frame.position.z += 1.0f;
    ASSERT_TRUE(Read(Spelled({}), *pEntity));
    EXPECT_TRUE(model.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    ExpectFrame(model.GetLocalToWorld(), m_frame);
}

// Variables take the defaults of their set (none for an empty slot) and
// every timer of each enumeration is 0, whatever the entity held before;
// without a template the variables go.
TEST_F(EntityBlockTest, ResetBuildsVariablesAndTimersFromTheTemplate)
{
    auto* const pTemplate = static_cast<gcEntityTemplate*>(Object(gcEntityTemplate::Type(), 40));
    ASSERT_NE(pTemplate, nullptr);
    auto* const pSet = static_cast<gcFloatSet*>(gcFloatSet::New(&m_pool, pTemplate));
    pSet->m_values.SetSize(2, 0.0f);
    pSet->m_values[0] = 2.5f;
    pSet->m_values[1] = -1.0f;
    ASSERT_TRUE(pTemplate->m_variableSets.SetSize(2));
    pTemplate->m_variableSets.Set(0, pSet);
    pTemplate->m_timeSinceEnumerations.SetSize(2, cHandleT<gcEnumeration>());
    pTemplate->m_timeSinceEnumerations[0] = cHandleT<gcEnumeration>(Indexed(41, 3));

    Owned<gcEntity> pEntity = Make<gcEntity>();
    pEntity->m_template = cHandleT<gcEntityTemplate>(pTemplate);
    pEntity->m_variables.SetSize(1, {});
    pEntity->m_variables[0].SetSize(5, 9.0f);
    pEntity->m_timers.SetSize(1, {});
    pEntity->m_timers[0].SetSize(3, cTimeValue(7));
    pEntity->Reset(&m_pool, false);

    ASSERT_EQ(pEntity->m_variables.GetSize(), 2);
    ASSERT_EQ(pEntity->m_variables[0].GetSize(), 2);
    EXPECT_EQ(pEntity->m_variables[0][0], 2.5f);
    EXPECT_EQ(pEntity->m_variables[0][1], -1.0f);
    EXPECT_EQ(pEntity->m_variables[1].GetSize(), 0);
    ASSERT_EQ(pEntity->m_timers.GetSize(), 2);
    ASSERT_EQ(pEntity->m_timers[0].GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pEntity->m_timers[0][i], cTimeValue(0));
    EXPECT_EQ(pEntity->m_timers[1].GetSize(), 0);

    pEntity->m_template = cHandleT<gcEntityTemplate>();
    pEntity->Reset(&m_pool, false);
    EXPECT_EQ(pEntity->m_variables.GetSize(), 0);
}

void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

TEST_F(EntityBlockTest, TheReferenceWalkVisitsTemplateTargetsAndHandlers)
{
    auto* const pTemplate = static_cast<gcEntityTemplate*>(Object(gcEntityTemplate::Type(), 50));
    gcEnumeration* const pTarget = Indexed(51, 1);
    Owned<gcEntity> pEntity = Make<gcEntity>();
    pEntity->m_template = cHandleT<gcEntityTemplate>(pTemplate);
    pEntity->m_relationshipTargets.SetSize(1, cHandle());
    pEntity->m_relationshipTargets[0] = cHandle(pTarget);
    auto* const pHandler = static_cast<gcMessageHandler*>(gcMessageHandler::New(&m_pool, pEntity.get()));
    ASSERT_TRUE(pEntity->m_messageHandlers.Add(pHandler));

    std::vector<std::pair<cBase*, cBase*>> edges;
    pEntity->VisitReferences(0, nullptr, RecordEdge, &edges, 0);
    std::vector<cBase*> targets;
    for (auto const& [pFrom, pTo] : edges)
        if (pFrom == pEntity.get())
            targets.push_back(pTo);
    EXPECT_EQ(targets, (std::vector<cBase*>{pTemplate, pTarget, static_cast<cBase*>(pHandler)}));
}

} // namespace
