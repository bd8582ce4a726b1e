// The statements that fill the frame's key and temporary object slots:
// what they store, slots outside the frame, the index's truncation, texts
// and blocks.
#include "script/gcDoSetEventObject.h"

#include "script/gcDesiredEnumeration.h"
#include "script/gcEvent.h"
#include "tests/fixtures/script/EnumerationFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Helper = gcDesiredObjectHelper;

class SetEventObjectTest : public EnumerationTest {
protected:
    template <class T>
    Owned<T> Make()
    {
        return Owned<T>(static_cast<T*>(T::New(&m_pool, nullptr)));
    }
    gcDesiredEnumeration* Reference(cBase* pOwner, int32_t nPrimary, gcEnumeration const* pHandle = nullptr)
    {
        auto* p = static_cast<gcDesiredEnumeration*>(gcDesiredEnumeration::New(&m_pool, pOwner));
        p->m_nPrimary = nPrimary;
        p->m_handle = cHandleT<gcEnumeration>(pHandle);
        return p;
    }
    gcTestLiteral* Index(gcDoSetEventObjectArray& statement, float fValue)
    {
        auto* p = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &statement));
        p->m_fValue = fValue;
        statement.m_index.Set(p);
        return p;
    }
    static std::string Text(gcExpression const& statement) { return ExpressionText(statement); }
};

} // namespace

TEST_F(SetEventObjectTest, TheObjectStatementStoresWhatItsReferenceChooses)
{
    gcEnumeration* pFixed = Enumeration(1);
    gcEnumeration* pOld = Enumeration(2);
    Owned<gcDoSetEventObject> p = Make<gcDoSetEventObject>();
    p->m_nSlot = 3;
    p->m_pObject.Set(Reference(p.get(), Helper::PrimaryHandle, pFixed));
    EXPECT_EQ(p->Evaluate(), 1.0f);

    TestFrame frame;
    EXPECT_EQ(p->Evaluate(), 1.0f);
    EXPECT_EQ(frame.m_data.m_pTempObjects[3], pFixed);
    // An empty reference clears the slot.
    p->m_pObject.Set(nullptr);
    EXPECT_EQ(p->Evaluate(), 1.0f);
    EXPECT_EQ(frame.m_data.m_pTempObjects[3], nullptr);

    // Slots outside the frame's five store nothing.
    p->m_pObject.Set(Reference(p.get(), Helper::PrimaryHandle, pFixed));
    for (int32_t nSlot : {5, -1}) {
        for (cBase*& rSlot : frame.m_data.m_pTempObjects)
            rSlot = pOld;
        p->m_nSlot = nSlot;
        EXPECT_EQ(p->Evaluate(), 1.0f);
        for (cBase* pSlot : frame.m_data.m_pTempObjects)
            EXPECT_EQ(pSlot, pOld) << nSlot;
        EXPECT_EQ(frame.m_data.m_pIterator, nullptr);
    }
}

TEST_F(SetEventObjectTest, TheArrayStatementPicksByTruncatedIndex)
{
    std::vector<gcEnumeration*> entries = {Enumeration(1), Enumeration(2), Enumeration(3)};
    gcEnumeration* pOld = Enumeration(4);
    Owned<gcDoSetEventObjectArray> p = Make<gcDoSetEventObjectArray>();
    p->m_nSlot = 1;
    for (gcEnumeration* pEntry : entries)
        p->m_objects.Add(Reference(p.get(), Helper::PrimaryHandle, pEntry));

    TestFrame frame;
    struct Case {
        float fIndex;
        float fResult;
        cBase* pStored;
    };
    Case const cases[] = {
        {2.9f, 1.0f, entries[2]}, {-0.5f, 1.0f, entries[0]}, {0.0f, 1.0f, entries[0]},
        {3.0f, 0.0f, pOld},       {-1.0f, 0.0f, pOld},       {std::nanf(""), 0.0f, pOld},
    };
    for (Case const& c : cases) {
        frame.m_data.m_pTempObjects[1] = pOld;
        Index(*p, c.fIndex);
        EXPECT_EQ(p->Evaluate(), c.fResult) << c.fIndex;
        EXPECT_EQ(frame.m_data.m_pTempObjects[1], c.pStored) << c.fIndex;
    }
    // No index is 0.0; an empty entry stores null.
    p->m_index.Set(nullptr);
    p->m_objects.Set(0, nullptr);
    EXPECT_EQ(p->Evaluate(), 1.0f);
    EXPECT_EQ(frame.m_data.m_pTempObjects[1], nullptr);
    // A slot outside the frame's stores nothing.
    p->m_nSlot = 7;
    Index(*p, 1.0f);
    EXPECT_EQ(p->Evaluate(), 1.0f);
    EXPECT_EQ(frame.m_data.m_pTempObjects[1], nullptr);
}

TEST_F(SetEventObjectTest, TheKeyStatementStoresIntoItsKeySlot)
{
    gcEnumeration* pColours = Named(1, {"Red", "Green"});
    Owned<gcDoSetEventEnumParam> p = Make<gcDoSetEventEnumParam>();
    p->m_entry.m_source.m_key = pColours->Get(1);
    p->m_nSlot = 1;
    EXPECT_EQ(p->Evaluate(), 1.0f);

    TestFrame frame;
    EXPECT_EQ(p->Evaluate(), 1.0f);
    EXPECT_EQ(frame.m_data.m_enumParams[1], pColours->Get(1));
    EXPECT_EQ(frame.m_data.m_enumParams[0], gcEnumerationKey());
    for (int32_t nSlot : {2, -1}) {
        frame.m_data.m_enumParams[0] = frame.m_data.m_enumParams[1] = pColours->Get(0);
        p->m_nSlot = nSlot;
        EXPECT_EQ(p->Evaluate(), 1.0f);
        EXPECT_EQ(frame.m_data.m_enumParams[0], pColours->Get(0)) << nSlot;
        EXPECT_EQ(frame.m_data.m_enumParams[1], pColours->Get(0)) << nSlot;
    }
    // Kind none stores the empty key.
    p->m_nSlot = 0;
    p->m_entry.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_NONE;
    p->Evaluate();
    EXPECT_EQ(frame.m_data.m_enumParams[0], gcEnumerationKey());
}

TEST_F(SetEventObjectTest, Texts)
{
    Owned<gcDoSetEventObject> pObject = Make<gcDoSetEventObject>();
    EXPECT_EQ(Text(*pObject), "??? = <empty>");
    pObject->m_pObject.Set(Reference(pObject.get(), Helper::PrimaryHandle));
    pObject->SetDisabled(true);
    EXPECT_EQ(Text(*pObject), "// ??? = ( <none> )");

    Owned<gcDoSetEventObjectArray> pArray = Make<gcDoSetEventObjectArray>();
    EXPECT_EQ(Text(*pArray), "??? = ObjectArray[0]");
    Index(*pArray, 2.5f);
    EXPECT_EQ(Text(*pArray), "??? = ObjectArray[2.5]");

    Owned<gcDoSetEventEnumParam> pKey = Make<gcDoSetEventEnumParam>();
    EXPECT_EQ(Text(*pKey), "??? = <none>");
}

TEST_F(SetEventObjectTest, BlocksReadBack)
{
    gcEnumeration* pColours = Named(1, {"Red", "Green"});
    Owned<gcDoSetEventEnumParam> pKey = Make<gcDoSetEventEnumParam>();
    pKey->m_entry.m_source.m_key = pColours->Get(1);
    pKey->m_nSlot = 1;
    Owned<gcDoSetEventEnumParam> pKeyBack = Make<gcDoSetEventEnumParam>();
    ASSERT_TRUE(RoundTrip(*pKey, *pKeyBack));
    EXPECT_EQ(pKeyBack->m_nSlot, 1);
    EXPECT_EQ(pKeyBack->m_entry.m_source.m_key, pColours->Get(1));

    // Version 1 has no slot: a new statement's stays 0.
    FileBytes const v1 = Write([&](cFile& file) {
        cWriteBlock block(file, 1);
        pKey->gcAction::Write(file);
        pKey->m_entry.Write(file);
    });
    Owned<gcDoSetEventEnumParam> pOld = Make<gcDoSetEventEnumParam>();
    ASSERT_TRUE(Read(v1, *pOld));
    EXPECT_EQ(pOld->m_nSlot, 0);
    EXPECT_EQ(pOld->m_entry.m_source.m_key, pColours->Get(1));
    FileBytes v3 = v1;
    v3[19] = 3;
    EXPECT_FALSE(Read(v3, *pOld));

    Owned<gcDoSetEventObject> pObject = Make<gcDoSetEventObject>();
    pObject->m_nSlot = 4;
    pObject->m_pObject.Set(Reference(pObject.get(), Helper::PrimaryIterator));
    Owned<gcDoSetEventObject> pObjectBack = Make<gcDoSetEventObject>();
    ASSERT_TRUE(RoundTrip(*pObject, *pObjectBack));
    EXPECT_EQ(pObjectBack->m_nSlot, 4);
    ASSERT_NE(pObjectBack->m_pObject.Get(), nullptr);
    EXPECT_EQ(static_cast<gcDesiredEnumeration*>(pObjectBack->m_pObject.Get())->m_nPrimary, Helper::PrimaryIterator);

    Owned<gcDoSetEventObjectArray> pArray = Make<gcDoSetEventObjectArray>();
    pArray->m_nSlot = 2;
    pArray->m_objects.Add(Reference(pArray.get(), Helper::PrimaryInitiator));
    pArray->m_objects.Add(nullptr);
    Index(*pArray, 1.0f);
    Owned<gcDoSetEventObjectArray> pArrayBack = Make<gcDoSetEventObjectArray>();
    ASSERT_TRUE(RoundTrip(*pArray, *pArrayBack));
    EXPECT_EQ(pArrayBack->m_nSlot, 2);
    ASSERT_EQ(pArrayBack->m_objects.GetSize(), 2);
    EXPECT_NE(pArrayBack->m_objects[0], nullptr);
    EXPECT_EQ(pArrayBack->m_objects[1], nullptr);
    EXPECT_NE(pArrayBack->m_index.Get(), nullptr);

    // Copies are deep.
    Owned<gcDoSetEventObjectArray> pCopy = Make<gcDoSetEventObjectArray>();
    pCopy->AssignCopy(pArray.get());
    EXPECT_EQ(pCopy->m_nSlot, 2);
    EXPECT_NE(pCopy->m_objects[0], pArray->m_objects[0]);
    EXPECT_NE(pCopy->m_index.Get(), pArray->m_index.Get());
}

TEST_F(SetEventObjectTest, MembersHoldOnlyObjectReferences)
{
    Owned<gcDoSetEventObject> pObject = Make<gcDoSetEventObject>();
    FileBytes const bytes = Write([&](cFile& file) {
        cWriteBlock block(file, 4);
        pObject->gcAction::Write(file);
        block.Write(0);
        Owned<gcTestLiteral> pOther(static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, nullptr)));
        block.WriteBase(pOther.get());
    });
    pObject->m_pObject.Set(Reference(pObject.get(), Helper::PrimaryInitiator));
    EXPECT_FALSE(Read(bytes, *pObject));
    EXPECT_EQ(pObject->m_pObject.Get(), nullptr);
}
