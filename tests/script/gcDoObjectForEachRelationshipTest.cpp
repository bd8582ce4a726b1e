// The relationship walk: passes in entry order with the iterator set, the
// result of the last pass, break and return, the iterator restored, a
// nested run of the same statement, the bound of 100, texts, blocks old and
// new, copies.
#include "script/gcDoObjectForEachRelationship.h"

#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEntityTemplate.h"
#include "tests/fixtures/script/EntityFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A statement that hands each evaluation to the test.
class gcTestWalkProbe : public gcAction {
    C_TYPE(gcTestWalkProbe)

public:
    explicit gcTestWalkProbe(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override { return m_onEvaluate ? m_onEvaluate() : 1.0f; }
    void GetText(char* pBuffer) const override { AppendText(pBuffer, "probe"); }

    std::function<float()> m_onEvaluate;
};

} // namespace

C_TYPE_DEFINE(gcTestWalkProbe, gcAction, .m_nTypeId = 989);

namespace {

using EntityHelper = gcDesiredEntityHelper;

class ForEachRelationshipTest : public EntityFixture {
protected:
    void SetUp() override
    {
        EntityFixture::SetUp();
        m_pRelations = Called(Named(40, {"A", "B", "C"}), "Links");
    }

    Owned<gcDoObjectForEachRelationship> Walk()
    {
        Owned<gcDoObjectForEachRelationship> p(
            static_cast<gcDoObjectForEachRelationship*>(gcDoObjectForEachRelationship::New(&m_pool, nullptr)));
        p->m_relationshipSet.m_source.m_key = m_pRelations->Get(1);
        return p;
    }
    // Makes the walk's object the template of the initiator's entity.
    static void OverInitiatorsTemplate(gcDoObjectForEachRelationship& walk, cMemPool& pool)
    {
        auto* pRef = static_cast<gcDesiredEntityTemplate*>(gcDesiredEntityTemplate::New(&pool, &walk));
        auto* pEntity = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&pool, &walk));
        pRef->m_pEntity.Set(pEntity);
        walk.m_pObject.Set(pRef);
    }
    // A probe at the end of the walk's body.
    gcTestWalkProbe* Probe(gcDoObjectForEachRelationship& walk, std::function<float()> onEvaluate)
    {
        auto* p = static_cast<gcTestWalkProbe*>(gcTestWalkProbe::New(&m_pool, &walk));
        p->m_onEvaluate = std::move(onEvaluate);
        gcExpression* pLast = walk.GetBody().GetFirst();
        if (!pLast) {
            walk.GetBody().SetFirst(p);
        } else {
            while (pLast->GetNext())
                pLast = pLast->GetNext();
            pLast->SetNext(p);
        }
        return p;
    }
    // A template whose Links defaults are the given objects.
    gcEntityTemplate* Linked(uint32_t nId, std::vector<cObject*> const& objects)
    {
        gcEntityTemplate* pTemplate = Template(nId);
        AddRelationshipSet(*pTemplate, *m_pRelations);
        EXPECT_TRUE(pTemplate->m_relationshipDefaults[0].SetSize(static_cast<int>(objects.size()), cHandle()));
        for (size_t i = 0; i < objects.size(); ++i)
            pTemplate->m_relationshipDefaults[0][static_cast<int>(i)] = cHandle(objects[i]);
        return pTemplate;
    }
    static std::string Text(gcExpression const& expression) { return ExpressionText(expression); }

    gcEnumeration* m_pRelations = nullptr;
};

} // namespace

TEST_F(ForEachRelationshipTest, RegistersWithOneBranchAndStartsEmpty)
{
    EXPECT_EQ(gcDoObjectForEachRelationship::Type()->GetTypeId(), 420u);
    EXPECT_EQ(gcDoObjectForEachRelationship::Type()->GetParentType(), gcAction::Type());
    Owned<gcDoObjectForEachRelationship> pNew(
        static_cast<gcDoObjectForEachRelationship*>(gcDoObjectForEachRelationship::New(&m_pool, nullptr)));
    EXPECT_EQ(pNew->m_pObject.Get(), nullptr);
    EXPECT_EQ(pNew->m_relationshipSet.m_source.m_key, gcEnumerationKey());
    EXPECT_EQ(pNew->GetBody().GetFirst(), nullptr);
    EXPECT_EQ(pNew->GetMaxBranches(), 1);
    EXPECT_EQ(pNew->GetMaxChildren(), 0);
    auto* pStatement = static_cast<gcExpression*>(gcTestStatement::New(&m_pool, pNew.get()));
    pNew->SetBranch(3, pStatement);
    EXPECT_EQ(pNew->GetBranch(0), pStatement);
    EXPECT_EQ(pNew->GetBranch(5), pStatement);
    TestFrame frame;
    EXPECT_EQ(pNew->Evaluate(), 0.0f);
}

TEST_F(ForEachRelationshipTest, EachEntryIsOnePassInOrderWithTheIteratorSet)
{
    gcEntity* pA = Entity(1);
    gcEntity* pC = Entity(3);
    gcEntityTemplate* pTemplate = Linked(1, {pA, nullptr, pC});
    gcEntity* pSelf = Entity(4, pTemplate);
    gcEntity* pSaved = Entity(5);

    Owned<gcDoObjectForEachRelationship> pWalk = Walk();
    OverInitiatorsTemplate(*pWalk, m_pool);
    std::vector<cBase*> seen;
    TestFrame frame;
    frame.m_params.m_pInitiator = pSelf;
    frame.m_data.m_pIterator = pSaved;
    float fPass = 0.0f;
    Probe(*pWalk, [&] {
        seen.push_back(frame.m_data.m_pIterator);
        fPass += 1.0f;
        frame.m_data.m_fResult = fPass * 10.0f;
        return 1.0f;
    });
    EXPECT_EQ(pWalk->Evaluate(), 30.0f);
    EXPECT_EQ(seen, (std::vector<cBase*>{pA, nullptr, pC}));
    EXPECT_EQ(frame.m_data.m_pIterator, pSaved);

    // No object, or one without the set, runs nothing.
    seen.clear();
    frame.m_params.m_pInitiator = pA;
    EXPECT_EQ(pWalk->Evaluate(), 0.0f);
    pWalk->m_pObject.Set(nullptr);
    frame.m_params.m_pInitiator = pSelf;
    EXPECT_EQ(pWalk->Evaluate(), 0.0f);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ForEachRelationshipTest, BreakEndsTheWalkAndIsClearedReturnEndsItAndStays)
{
    gcEntityTemplate* pTemplate = Linked(1, {Entity(1), Entity(2), Entity(3)});
    gcEntity* pSelf = Entity(4, pTemplate);
    for (uint32_t nBit : {gcEventStackData::s_nBreak, gcEventStackData::s_nReturn}) {
        Owned<gcDoObjectForEachRelationship> pWalk = Walk();
        OverInitiatorsTemplate(*pWalk, m_pool);
        TestFrame frame;
        frame.m_params.m_pInitiator = pSelf;
        int nPasses = 0;
        Probe(*pWalk, [&] {
            if (++nPasses == 2)
                frame.m_data.m_nFlags |= nBit;
            frame.m_data.m_fResult = static_cast<float>(nPasses);
            return 1.0f;
        });
        EXPECT_EQ(pWalk->Evaluate(), 2.0f) << nBit;
        EXPECT_EQ(nPasses, 2) << nBit;
        EXPECT_EQ(frame.m_data.m_nFlags, nBit == gcEventStackData::s_nReturn ? nBit : 0u) << nBit;
    }
}

TEST_F(ForEachRelationshipTest, ANestedRunOfTheSameStatementLeavesTheOuterWalkIntact)
{
    gcEntity* pOuterA = Entity(1);
    gcEntity* pOuterB = Entity(2);
    gcEntity* pInner = Entity(3);
    gcEntity* pOuter = Entity(4, Linked(1, {pOuterA, pOuterB}));
    gcEntity* pNested = Entity(5, Linked(2, {pInner, nullptr, pInner}));

    Owned<gcDoObjectForEachRelationship> pWalk = Walk();
    OverInitiatorsTemplate(*pWalk, m_pool);
    TestFrame frame;
    frame.m_params.m_pInitiator = pOuter;
    std::vector<cBase*> seen;
    bool bNesting = false;
    Probe(*pWalk, [&] {
        seen.push_back(frame.m_data.m_pIterator);
        // The first outer pass runs the statement again for another entity,
        // as a handler shared by a template's entities would.
        if (!bNesting && seen.size() == 1) {
            bNesting = true;
            frame.m_params.m_pInitiator = pNested;
            pWalk->Evaluate();
            frame.m_params.m_pInitiator = pOuter;
            bNesting = false;
        }
        return 1.0f;
    });
    pWalk->Evaluate();
    EXPECT_EQ(seen, (std::vector<cBase*>{pOuterA, pInner, nullptr, pInner, pOuterB}));
}

TEST_F(ForEachRelationshipTest, AtMostAHundredObjectsAreWalked)
{
    gcEnumeration* pMany = Indexed(50, 120);
    gcEntityTemplate* pTemplate = Template(1);
    AddRelationshipSet(*pTemplate, *pMany);
    gcEntity* pSelf = Entity(2, pTemplate);
    Owned<gcDoObjectForEachRelationship> pWalk = Walk();
    pWalk->m_relationshipSet.m_source.m_key = {cHandleT<gcEnumeration>(pMany), {}};
    OverInitiatorsTemplate(*pWalk, m_pool);
    TestFrame frame;
    frame.m_params.m_pInitiator = pSelf;
    int nPasses = 0;
    Probe(*pWalk, [&] {
        ++nPasses;
        return 1.0f;
    });
    pWalk->Evaluate();
    EXPECT_EQ(nPasses, gcDoObjectForEachRelationship::s_nMaxObjects);
}

TEST_F(ForEachRelationshipTest, AnEntityReferenceWalksTheEntitysOwnObjects)
{
    gcEntity* pDefault = Entity(1);
    gcEntity* pOwn = Entity(2);
    gcEntity* pSelf = Entity(3, Linked(1, {pDefault, pDefault, pDefault}));
    pSelf->m_relationshipOverrides[0][1] = cHandle(pOwn);
    Owned<gcDoObjectForEachRelationship> pWalk = Walk();
    pWalk->m_pObject.Set(gcDesiredEntity::New(&m_pool, pWalk.get()));
    TestFrame frame;
    frame.m_params.m_pInitiator = pSelf;
    std::vector<cBase*> seen;
    Probe(*pWalk, [&] {
        seen.push_back(frame.m_data.m_pIterator);
        return 1.0f;
    });
    pWalk->Evaluate();
    EXPECT_EQ(seen, (std::vector<cBase*>{pDefault, pOwn, pDefault}));
}

TEST_F(ForEachRelationshipTest, TextNamesTheObjectAndTheSet)
{
    Owned<gcDoObjectForEachRelationship> pWalk = Walk();
    EXPECT_EQ(Text(*pWalk), "ForEachRelationship( <none>, Links.B )");
    pWalk->m_pObject.Set(gcDesiredEntity::New(&m_pool, pWalk.get()));
    Probe(*pWalk, nullptr);
    EXPECT_EQ(Text(*pWalk), "ForEachRelationship( ( <Initiator> ), Links.B )");
    pWalk->SetDisabled(true);
    EXPECT_EQ(Text(*pWalk), "// ForEachRelationship( ( <Initiator> ), Links.B )");
}

TEST_F(ForEachRelationshipTest, BlocksReadBackAndAnOldBlockNamesTheSetByHandle)
{
    Owned<gcDoObjectForEachRelationship> pWalk = Walk();
    OverInitiatorsTemplate(*pWalk, m_pool);
    Probe(*pWalk, nullptr);
    pWalk->SetDisabled(true);
    Owned<gcDoObjectForEachRelationship> pBack(
        static_cast<gcDoObjectForEachRelationship*>(gcDoObjectForEachRelationship::New(&m_pool, nullptr)));
    ASSERT_TRUE(RoundTrip(*pWalk, *pBack));
    EXPECT_TRUE(pBack->IsDisabled());
    EXPECT_EQ(pBack->m_relationshipSet.m_source.m_key, m_pRelations->Get(1));
    ASSERT_NE(dcast<gcDesiredEntityTemplate const*>(pBack->m_pObject.Get()), nullptr);
    ASSERT_NE(pBack->GetBody().GetFirst(), nullptr);
    EXPECT_EQ(pBack->GetBody().GetFirst()->GetType(), gcTestWalkProbe::Type());

    // Version 1: the enumeration's handle record where the entry reference
    // goes, read as a fixed key of that enumeration.
    FileBytes const old = Write([&](cFile& file) {
        cWriteBlock block(file, 1);
        pWalk->gcAction::Write(file);
        block.WriteBase(nullptr);
        cHandle(m_pRelations).Write(block);
        gcExpressionList empty(nullptr);
        empty.Write(block);
    });
    pBack->m_relationshipSet.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_1;
    pBack->m_relationshipSet.m_offset.Set(
        static_cast<gcValue*>(gcTestLiteral::New(&m_pool, &pBack->m_relationshipSet)));
    ASSERT_TRUE(Read(old, *pBack));
    EXPECT_EQ(pBack->m_relationshipSet.m_offset.Get(), nullptr);
    EXPECT_EQ(pBack->m_relationshipSet.m_source.m_nKind, gcDesiredEnumerationEntryHelper::KIND_FIXED);
    EXPECT_EQ(pBack->m_relationshipSet.m_source.m_key, (gcEnumerationKey{cHandleT<gcEnumeration>(m_pRelations), {}}));
    EXPECT_EQ(pBack->m_pObject.Get(), nullptr);
    EXPECT_EQ(pBack->GetBody().GetFirst(), nullptr);

    // Version 3 is refused, at the block's end.
    FileBytes wrong = old;
    wrong[19] = 3;
    EXPECT_FALSE(Read(wrong, *pBack));
}

TEST_F(ForEachRelationshipTest, CopiesAreDeep)
{
    Owned<gcDoObjectForEachRelationship> pWalk = Walk();
    OverInitiatorsTemplate(*pWalk, m_pool);
    gcTestWalkProbe* pProbe = Probe(*pWalk, nullptr);
    pWalk->SetDisabled(true);
    Owned<gcDoObjectForEachRelationship> pCopy(
        static_cast<gcDoObjectForEachRelationship*>(gcDoObjectForEachRelationship::New(&m_pool, nullptr)));
    pCopy->AssignCopy(pWalk.get());
    EXPECT_TRUE(pCopy->IsDisabled());
    EXPECT_EQ(pCopy->m_relationshipSet.m_source.m_key, m_pRelations->Get(1));
    ASSERT_NE(pCopy->m_pObject.Get(), nullptr);
    EXPECT_NE(pCopy->m_pObject.Get(), pWalk->m_pObject.Get());
    ASSERT_NE(pCopy->GetBody().GetFirst(), nullptr);
    EXPECT_NE(pCopy->GetBody().GetFirst(), pProbe);
    pWalk.reset();
    EXPECT_NE(dcast<gcDesiredEntityTemplate const*>(pCopy->m_pObject.Get()), nullptr);
}
