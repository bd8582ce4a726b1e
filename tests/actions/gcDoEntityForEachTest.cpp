// The entity loops: their stored forms through the family checks (the
// attachment actions below their shared base), the key list's indexed form,
// the orders of an attachment ring, the activity test, the cap of 1,000,
// the filters over the active entities and the frame's iterator, break and
// return around a loop.
#include "actions/gcDoEntityForEach.h"

#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ForEach = gcDoEntityForEach;
using Find = gcDoEntityFindAttached;
using ForEachAttached = gcDoEntityForEachAttached;

} // namespace

TEST_F(ActionFamilyTest, EntityIteration)
{
    CheckFamily({
        {"gcDoEntityForEach", 0, 11, "ForEachActiveEntity( categories = { } )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<ForEach&>(base);
             a.m_nFilter = gcEntityFilter_Template;
             a.m_nSelection = ForEach::s_nMouseSelection;
             a.m_template.m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject1;
             a.m_body.SetFirst(static_cast<gcExpression*>(gcTestStatement::New(test.Pool(), &a)));
             ASSERT_TRUE(a.m_categories.SetSize(1, gcEnumerationKey()));
         },
         "ForEachActiveEntity?\?\?( template = ( ??? ) )", 0},
        {"gcDoEntityFindAttached", 0, 11, "??? = FindAttachedEntity( parent = <Initiator>, activeFilter = ??? )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<Find&>(base);
             a.m_nRing = Find::RingSiblings;
             a.m_nFilter = gcEntityFilter_AllCategories;
             a.m_nActivity = 0;
             a.m_nDirection = 1;
             ASSERT_TRUE(a.m_categories.SetSize(2, gcEnumerationKey()));
             a.m_nSlot = 4;
         },
         "??? = FindAttachedEntity( start = <Initiator>, direction = ???, activeFilter = ???, categories = { <none> "
         "and <none> }  )",
         0},
        {"gcDoEntityForEachAttached", 0, 11,
         "ForEachAttachedEntity( parent = <Initiator>, direction = ???, activeFilter = ??? )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<ForEachAttached&>(base);
             a.m_nFilter = gcEntityFilter_Template;
             a.m_nActivity = 1;
             a.m_body.SetFirst(static_cast<gcExpression*>(gcTestStatement::New(test.Pool(), &a)));
         },
         "ForEachAttachedEntity( parent = <Initiator>, direction = ???, activeFilter = ???, template = ( "
         "<none> ) )",
         0},
    });
    // The base has no creation function.
    EXPECT_EQ(gcDoEntityFindAttachedBase::Type()->GetNewFunc(), nullptr);
}

namespace {

// A body action: records the frame's iterator, then sets the frame's
// return value to the count of runs and, on the run numbered m_nStopAt,
// the flags m_nStopFlags.
class RecordIterator : public gcAction {
public:
    explicit RecordIterator(cBase* pOwner) : gcAction(pOwner) {}
    float Evaluate() const override
    {
        gcEventStackData* const pData = gcEvent::GetCurStackData();
        s_visited.push_back(static_cast<gcEntity*>(pData->m_pIterator));
        pData->m_fResult = static_cast<float>(s_visited.size());
        if (static_cast<int>(s_visited.size()) == m_nStopAt)
            pData->m_nFlags |= m_nStopFlags;
        return 0.0f;
    }
    void AssignCopy(cBase const*) override {}

    int m_nStopAt = 0;
    uint32_t m_nStopFlags = 0;
    static inline std::vector<gcEntity*> s_visited;
};

class EntityLoopTest : public ActionMapTest {
protected:
    void SetUp() override
    {
        ActionMapTest::SetUp();
        RecordIterator::s_visited.clear();
    }
    gcEntity* Spawn(bool bActive = true)
    {
        gcEntity* const pEntity = m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
        EXPECT_NE(pEntity, nullptr);
        if (pEntity && bActive)
            pEntity->Activate(true);
        return pEntity;
    }
    // A loop action whose body records, its entity reference on temporary
    // object 1.
    template <class T>
    Owned<T> Loop(RecordIterator** ppBody = nullptr)
    {
        Owned<T> pAction = New<T>();
        auto* const pBody = new (&m_pool) RecordIterator(pAction.get());
        pAction->m_body.SetFirst(pBody);
        if constexpr (std::is_base_of_v<gcDoEntityFindAttachedBase, T>)
            pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject1;
        if (ppBody)
            *ppBody = pBody;
        return pAction;
    }
    static std::vector<gcEntity*> Visited()
    {
        std::vector<gcEntity*> visited;
        visited.swap(RecordIterator::s_visited);
        return visited;
    }
};

} // namespace

TEST_F(EntityLoopTest, AttachmentRingsInBothDirections)
{
    gcEntity* const pParent = Spawn();
    gcEntity* const pA = Spawn();
    gcEntity* const pB = Spawn();
    gcEntity* const pC = Spawn();
    for (gcEntity* pChild : {pA, pB, pC})
        pChild->AttachToParent(pParent, -1, true);
    m_frame.m_data.m_pTempObjects[0] = pParent;
    Owned<ForEachAttached> const pLoop = Loop<ForEachAttached>();
    EXPECT_EQ(pLoop->Evaluate(), 3.0f) << "the last run's return value";
    EXPECT_EQ(Visited(), (std::vector<gcEntity*>{pA, pB, pC}));
    pLoop->m_nDirection = 1;
    pLoop->Evaluate();
    EXPECT_EQ(Visited(), (std::vector<gcEntity*>{pA, pC, pB}));

    // The ring of siblings from B: B itself first for the loop; the find
    // never gives the start.
    m_frame.m_data.m_pTempObjects[0] = pB;
    pLoop->m_nRing = ForEachAttached::RingSiblings;
    pLoop->m_nDirection = 0;
    pLoop->Evaluate();
    EXPECT_EQ(Visited(), (std::vector<gcEntity*>{pB, pC, pA}));
    Owned<Find> const pFind = New<Find>();
    pFind->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject1;
    pFind->m_nRing = Find::RingSiblings;
    pFind->m_nSlot = 2;
    EXPECT_EQ(pFind->Evaluate(), 0.0f);
    EXPECT_EQ(m_frame.m_data.m_pTempObjects[2], pC);
    // An entity without siblings: the loop visits it alone, the find finds
    // nothing and clears its slot.
    m_frame.m_data.m_pTempObjects[0] = pParent;
    pLoop->Evaluate();
    EXPECT_EQ(Visited(), std::vector<gcEntity*>{pParent});
    EXPECT_EQ(pFind->Evaluate(), 1.0f);
    EXPECT_EQ(m_frame.m_data.m_pTempObjects[2], nullptr);
    // A slot outside 0 to 4 stores nothing.
    pFind->m_nSlot = 5;
    m_frame.m_data.m_pTempObjects[0] = pB;
    EXPECT_EQ(pFind->Evaluate(), 1.0f);
}

TEST_F(EntityLoopTest, TheActivityTestAndTheCap)
{
    gcEntity* const pParent = Spawn();
    gcEntity* const pActive = Spawn();
    gcEntity* const pInactive = Spawn(false);
    pActive->AttachToParent(pParent, -1, true);
    pInactive->AttachToParent(pParent, -1, false);
    ASSERT_FALSE(pInactive->IsActive());
    m_frame.m_data.m_pTempObjects[0] = pParent;
    Owned<ForEachAttached> const pLoop = Loop<ForEachAttached>();
    struct Case {
        int32_t nActivity;
        std::vector<gcEntity*> visited;
    };
    for (Case const& c : {Case{0, {pActive}}, Case{1, {pInactive}}, Case{2, {pActive, pInactive}}}) {
        pLoop->m_nActivity = c.nActivity;
        pLoop->Evaluate();
        EXPECT_EQ(Visited(), c.visited) << c.nActivity;
    }
    // The list stops at its capacity (1,000 in a run; more children than
    // that would not fit the active-entity table of the test's game).
    gcEntity* list[2];
    EXPECT_EQ(pLoop->BuildAttachedList(pParent->GetFirstChild(), list, 2), 2);
    EXPECT_EQ(list[0], pActive);
    EXPECT_EQ(list[1], pInactive);
}

TEST_F(EntityLoopTest, ActiveEntityFiltersBreakReturnAndTheIterator)
{
    std::vector<gcEntity*> const entities = {Spawn(), Spawn(), Spawn()};
    gcEntity* const pInactive = Spawn(false);
    ASSERT_NE(pInactive, nullptr);
    RecordIterator* pBody = nullptr;
    Owned<ForEach> const pLoop = Loop<ForEach>(&pBody);
    EXPECT_EQ(pLoop->Evaluate(), 0.0f) << "no categories: no entity";
    EXPECT_TRUE(Visited().empty());
    pLoop->m_nFilter = gcEntityFilter_Template;
    pLoop->m_template.m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject2;
    m_frame.m_data.m_pTempObjects[1] = m_pTemplate;
    pLoop->Evaluate();
    EXPECT_EQ(Visited(), entities);

    pLoop->m_nFilter = gcEntityFilter_None;
    cBase* const pOuter = m_pTemplate;
    m_frame.m_data.m_pIterator = pOuter;
    struct Case {
        uint32_t nFlags;
        size_t nRuns;
    };
    for (Case const c : {Case{gcEventStackData::s_nBreak, 2}, Case{gcEventStackData::s_nReturn, 2}, Case{0, 3}}) {
        SCOPED_TRACE(c.nFlags);
        pBody->m_nStopAt = 2;
        pBody->m_nStopFlags = c.nFlags;
        m_frame.m_data.m_nFlags = 0;
        EXPECT_EQ(pLoop->Evaluate(), static_cast<float>(c.nRuns));
        EXPECT_EQ(Visited().size(), c.nRuns);
        EXPECT_EQ(m_frame.m_data.m_pIterator, pOuter);
        EXPECT_EQ(m_frame.m_data.m_nFlags, c.nFlags & gcEventStackData::s_nReturn) << "break cleared, return kept";
    }
    // Without a drag the mouse selection runs nothing.
    pLoop->m_nSelection = ForEach::s_nMouseSelection;
    m_frame.m_data.m_nFlags = 0;
    EXPECT_EQ(pLoop->Evaluate(), 0.0f);
    EXPECT_TRUE(Visited().empty());
}
