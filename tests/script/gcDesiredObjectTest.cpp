// Object references: the generic primaries in and out of a running frame,
// the typed check, the relationship accessor taking over, texts, copies,
// walks and the blocks, through the enumeration reference.
#include "script/gcDesiredObject.h"

#include "script/gcDesiredEnumeration.h"
#include "tests/fixtures/script/EnumerationFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// An accessor that names one fixed object, counting its resolutions.
class gcTestRelationship : public gcObjectRelationship {
    C_TYPE(gcTestRelationship)

public:
    explicit gcTestRelationship(cBase* pOwner) : gcObjectRelationship(pOwner) {}
    // Takes over the related object but not m_nGets, so a copy's count says nothing about its
    // source. A source of another class leaves this accessor as it was.
    void AssignCopy(cBase const* pSource) override
    {
        if (auto const* p = dcast<gcTestRelationship const*>(pSource))
            m_pObject = p->m_pObject;
    }
    // Counts before it checks, so a call that ends in null is counted too. A null object, a null
    // wanted class or an object of another class gives null.
    cObject* Get(bool, cType const* pWanted) const override
    {
        ++m_nGets;
        return m_pObject && pWanted && m_pObject->IsA(pWanted) ? m_pObject : nullptr;
    }
    void Set(cObject* pObject) const override { m_pObject = pObject; }

    // Mutable because Get and Set are const in the interface yet must change these fields. The
    // pointer is borrowed: this class never deletes the object.
    mutable cObject* m_pObject = nullptr;
    mutable int m_nGets = 0;
};

} // namespace

C_TYPE_DEFINE(gcTestRelationship, gcObjectRelationship, .m_nTypeId = 994);

namespace {

using Helper = gcDesiredObjectHelper;

class DesiredObjectTest : public EnumerationTest {
protected:
    // The reference comes from the pool with no owner, so the Owned result is what keeps it alive.
    // Without pHandle the handle is null.
    Owned<gcDesiredEnumeration> Reference(int32_t nPrimary, gcEnumeration const* pHandle = nullptr)
    {
        Owned<gcDesiredEnumeration> p(static_cast<gcDesiredEnumeration*>(gcDesiredEnumeration::New(&m_pool, nullptr)));
        p->m_nPrimary = nPrimary;
        p->m_handle = cHandleT<gcEnumeration>(pHandle);
        return p;
    }
    // Creates the accessor with the reference as its owner and puts it in the reference's slot.
    // The returned pointer is for setting the object or reading the count, and must not be used
    // once the slot is refilled or the reference is gone.
    gcTestRelationship* Accessor(gcDesiredObject& reference, cObject* pObject)
    {
        auto* p = static_cast<gcTestRelationship*>(gcTestRelationship::New(&m_pool, &reference));
        p->m_pObject = pObject;
        reference.m_pRelationship.Set(p);
        return p;
    }
    static std::string Text(gcDesiredObject const& reference)
    {
        char buffer[gcExpression::s_nTextCapacity] = "";
        reference.GetText(buffer);
        return buffer;
    }
};

void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

} // namespace

TEST_F(DesiredObjectTest, RegistersUnderTheReferenceBase)
{
    EXPECT_EQ(gcDesiredObject::Type()->GetTypeId(), 300u);
    EXPECT_EQ(gcDesiredObject::GetNewFunc(), nullptr);
    EXPECT_EQ(gcObjectRelationship::Type()->GetTypeId(), 305u);
    EXPECT_EQ(gcDesiredEnumeration::Type()->GetTypeId(), 705u);
    EXPECT_EQ(gcDesiredEnumeration::Type()->GetParentType(), gcDesiredObject::Type());
    Owned<gcDesiredEnumeration> pNew(static_cast<gcDesiredEnumeration*>(gcDesiredEnumeration::New(&m_pool, nullptr)));
    EXPECT_EQ(pNew->m_nPrimary, Helper::PrimaryHandle);
    EXPECT_EQ(pNew->m_handle.m_nHandle, 0u);
    EXPECT_EQ(pNew->m_pRelationship.Get(), nullptr);
    EXPECT_EQ(pNew->GetDesiredType(), gcEnumeration::Type());
}

TEST_F(DesiredObjectTest, PrimariesNameTheFrameSlotsInTheirOwnOrder)
{
    // One enumeration in each object slot of the frame, another fixed.
    std::vector<gcEnumeration*> slots;
    for (uint32_t i = 0; i < 11; ++i)
        slots.push_back(Enumeration(10 + i));
    gcEnumeration* pFixed = Enumeration(30);
    TestFrame frame;
    frame.m_params.m_pInitiator = slots[0];
    for (int i = 0; i < 3; ++i)
        frame.m_params.m_pParticipants[i] = slots[1 + i];
    frame.m_data.m_pIterator = slots[4];
    for (int i = 0; i < 5; ++i)
        frame.m_data.m_pTempObjects[i] = slots[5 + i];

    struct Case {
        int32_t nPrimary;
        cBase* pExpected;
    };
    // Primary 7 is the fixed handle and splits the temporary objects: 6 is the first of them, 8 to
    // 11 are the second to fifth. Before them come the initiator at 1, the participants at 2 to 4
    // and the iterator at 5. The other numbers name no slot and must give null.
    Case const cases[] = {
        {0, nullptr},   {1, slots[0]},  {2, slots[1]}, {3, slots[2]}, {4, slots[3]},
        {5, slots[4]},  {6, slots[5]},  {7, pFixed},   {8, slots[6]}, {9, slots[7]},
        {10, slots[8]}, {11, slots[9]}, {12, nullptr}, {-1, nullptr}, {100, nullptr},
    };
    for (Case const& c : cases) {
        // Every case carries the fixed handle, so a primary that wrongly fell back to it would
        // return pFixed instead of its slot or null.
        Owned<gcDesiredEnumeration> pRef = Reference(c.nPrimary, pFixed);
        EXPECT_EQ(pRef->GetObject(false), c.pExpected) << c.nPrimary;
        EXPECT_EQ(pRef->Get(true), c.pExpected) << c.nPrimary;
        EXPECT_EQ(Helper::GetDesiredObject(static_cast<Helper::gcPrimary>(c.nPrimary), cHandle(pFixed)), c.pExpected)
            << c.nPrimary;
    }
}

TEST_F(DesiredObjectTest, NothingResolvesOutsideARunningFrame)
{
    gcEnumeration* pFixed = Enumeration(1);
    Owned<gcDesiredEnumeration> pRef = Reference(Helper::PrimaryHandle, pFixed);
    EXPECT_EQ(pRef->GetObject(false), nullptr);
    {
        TestFrame frame;
        EXPECT_EQ(pRef->GetObject(false), pFixed);
    }
    EXPECT_EQ(pRef->GetObject(false), nullptr);

    // A running item without stack data or parameters resolves nothing.
    gcEventParams params;
    gcEventStackData data;
    // Each half-filled item has one of the two pointers and lacks the other. The fixed handle
    // takes its object from neither, yet both must be there before it resolves.
    for (auto [pParams, pData] : {std::pair<gcEventParams*, gcEventStackData*>{&params, nullptr}, {nullptr, &data}}) {
        gcEvent::gcStack item;
        item.m_pParams = pParams;
        item.m_pStackData = pData;
        gcEvent::gcStack::s_pCurStackItem = &item;
        EXPECT_EQ(pRef->GetObject(false), nullptr);
        // The item is a local that dies with this pass, so the global pointer has to be cleared
        // before it dangles.
        gcEvent::gcStack::s_pCurStackItem = nullptr;
    }

    // A handle whose object is gone names nothing.
    Owned<gcDesiredEnumeration> pGone = Reference(Helper::PrimaryHandle, Enumeration(2));
    // Deleting the object leaves the handle set, but looking it up now gives null. The frame that
    // follows makes sure the null comes from the handle and not from a missing script.
    delete pGone->m_handle.Get();
    TestFrame frame;
    EXPECT_EQ(pGone->GetObject(false), nullptr);
}

TEST_F(DesiredObjectTest, ATypedReferenceRefusesAnotherClass)
{
    TestFrame frame;
    gcEnumeration* pEnumeration = Enumeration(1);
    Owned<gcTestLiteral> pOther(static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, nullptr)));
    frame.m_params.m_pInitiator = pOther.get();
    frame.m_params.m_pParticipants[0] = pEnumeration;
    EXPECT_EQ(Reference(Helper::PrimaryInitiator)->GetObject(false), nullptr);
    EXPECT_EQ(Reference(Helper::PrimaryParticipant1)->GetObject(false), pEnumeration);
    // The untyped form keeps it; the typed form wants a type.
    EXPECT_EQ(Helper::GetDesiredObject(Helper::PrimaryInitiator, cHandle()), pOther.get());
    // In the typed form a null class matches nothing, even though the slot holds an object. Asking
    // for cBase lets the same enumeration through.
    EXPECT_EQ(Helper::GetDesiredObject(Helper::PrimaryParticipant1, cHandle(), nullptr, false), nullptr);
    EXPECT_EQ(Helper::GetDesiredObject(Helper::PrimaryParticipant1, cHandle(), cBase::Type(), false), pEnumeration);
}

TEST_F(DesiredObjectTest, AnAccessorOverridesThePrimaryAndShowsNoText)
{
    TestFrame frame;
    gcEnumeration* pFixed = Enumeration(1);
    gcEnumeration* pRelated = Enumeration(2);
    Owned<gcDesiredEnumeration> pRef = Reference(Helper::PrimaryHandle, pFixed);
    gcTestRelationship* pAccessor = Accessor(*pRef, pRelated);
    EXPECT_EQ(pRef->GetObject(false), pRelated);
    EXPECT_EQ(Text(*pRef), "");
    // The accessor's answer holds even when it finds nothing.
    pAccessor->m_pObject = nullptr;
    EXPECT_EQ(pRef->GetObject(false), nullptr);
    // Two GetObject calls make two resolutions; had the text asked the accessor as well, the count
    // would be 3.
    EXPECT_EQ(pAccessor->m_nGets, 2);
}

TEST_F(DesiredObjectTest, TextsNameTheHandleOrThePrimary)
{
    gcEnumeration* pNamed = Enumeration(1);
    cName name;
    name.Set("Colours");
    pNamed->SetName(name);
    gcEnumeration* pUnnamed = Enumeration(2);
    gcEnumeration* pGone = Enumeration(3);
    // The handle has to be taken while the object lives. After the delete it is stale, not null,
    // and the two show different texts.
    Owned<gcDesiredEnumeration> pStale = Reference(Helper::PrimaryHandle, pGone);
    delete pGone;

    EXPECT_EQ(Text(*Reference(Helper::PrimaryHandle, pNamed)), "Colours");
    EXPECT_EQ(Text(*Reference(Helper::PrimaryHandle, pUnnamed)), "( Unnamed )");
    EXPECT_EQ(Text(*Reference(Helper::PrimaryHandle)), "<none>");
    EXPECT_EQ(Text(*pStale), "[???]");
    EXPECT_EQ(Text(*Reference(Helper::PrimaryInitiator, pNamed)), "???");
    EXPECT_EQ(Text(*Reference(-1)), "???");

    char buffer[gcExpression::s_nTextCapacity] = "x";
    Reference(Helper::PrimaryInitiator)->GetName(buffer);
    EXPECT_STREQ(buffer, "x( ??? )");
}

TEST_F(DesiredObjectTest, CopiesOwnTheirAccessors)
{
    gcEnumeration* pFixed = Enumeration(1);
    gcEnumeration* pRelated = Enumeration(2);
    Owned<gcDesiredEnumeration> pSource = Reference(Helper::PrimaryTempObject3, pFixed);
    Accessor(*pSource, pRelated);
    Owned<gcDesiredEnumeration> pCopy = Reference(Helper::PrimaryNone);
    pCopy->AssignCopy(pSource.get());
    EXPECT_EQ(pCopy->m_nPrimary, Helper::PrimaryTempObject3);
    EXPECT_EQ(pCopy->m_handle, pSource->m_handle);
    ASSERT_NE(pCopy->m_pRelationship.Get(), nullptr);
    EXPECT_NE(pCopy->m_pRelationship.Get(), pSource->m_pRelationship.Get());
    EXPECT_EQ(pCopy->m_pRelationship->GetOwner(), pCopy.get());
    pSource.reset();
    TestFrame frame;
    // Nothing puts pRelated into this frame and the source is already gone, so it can only come
    // from the copy's own accessor, which took the object in its AssignCopy.
    EXPECT_EQ(pCopy->GetObject(false), pRelated);

    // A source without an accessor empties the copy's; a source of another
    // class changes nothing.
    Owned<gcDesiredEnumeration> pPlain = Reference(Helper::PrimaryInitiator);
    *pCopy = *pPlain;
    EXPECT_EQ(pCopy->m_pRelationship.Get(), nullptr);
    Owned<gcTestLiteral> pOther(static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, nullptr)));
    pCopy->m_nPrimary = Helper::PrimaryIterator;
    pCopy->AssignCopy(pOther.get());
    EXPECT_EQ(pCopy->m_nPrimary, Helper::PrimaryIterator);
}

TEST_F(DesiredObjectTest, TheWalkReachesTheAccessorAndTheFixedObject)
{
    gcEnumeration* pFixed = Enumeration(1);
    Owned<gcDesiredEnumeration> pRef = Reference(Helper::PrimaryInitiator, pFixed);
    gcTestRelationship* pAccessor = Accessor(*pRef, nullptr);
    std::vector<std::pair<cBase*, cBase*>> edges;
    pRef->VisitReferences(0, nullptr, RecordEdge, &edges, 0);
    auto const has = [&](cBase* pFrom, cBase* pTo) {
        return std::find(edges.begin(), edges.end(), std::pair<cBase*, cBase*>(pFrom, pTo)) != edges.end();
    };
    EXPECT_TRUE(has(nullptr, pRef.get()));
    EXPECT_TRUE(has(pRef.get(), pAccessor));
    // The primary is the initiator, yet the stored handle is still reported: the walk follows it
    // even when the primary does not use it.
    EXPECT_TRUE(has(pRef.get(), pFixed));
}

TEST_F(DesiredObjectTest, BlocksHoldTheBaseThenThePrimary)
{
    gcEnumeration* pFixed = Enumeration(1);
    Owned<gcDesiredEnumeration> pRef = Reference(Helper::PrimaryParticipant2);
    BigEndianBytes expected;
    // The first argument is the file position where a block's contents end. The base holds one
    // word at 32 and ends at 36; the primary block holds its number at 52 and the handle at 56, so
    // it ends at 60. The outer block ends at 64, after the inner closing word.
    expected.FileHeader().BlockBegin(64, 1).BlockBegin(36, 1).U32(0xFFFFFFFFu).BlockEnd();
    expected.BlockBegin(60, 3).U32(3).U32(0xFFFFFFFFu).BlockEnd().BlockEnd();
    expected.BlockBegin(80, 9).BlockEnd().FileTrailer();
    FileBytes const bytes = Write([&](cFile& file) { pRef->Write(file); });
    EXPECT_EQ(bytes, expected.Get());

    // The primary block's version is never tested; the handle is cleared
    // before it is read.
    FileBytes other = bytes;
    // Byte 51 is the low byte of the primary block's version word, which starts at 48; the stored
    // 3 becomes 77.
    other[51] = 77;
    Owned<gcDesiredEnumeration> pBack = Reference(Helper::PrimaryHandle, pFixed);
    ASSERT_TRUE(Read(other, *pBack));
    EXPECT_EQ(pBack->m_nPrimary, 3);
    EXPECT_EQ(pBack->m_handle.m_nHandle, 0u);

    // Another outer or base version fails, at the block's end.
    for (size_t at : {19u, 31u}) {
        // Each pass damages a new copy, so one wrong version is tested at a time: byte 19 ends the
        // outer version word, byte 31 the base's.
        FileBytes wrong = bytes;
        wrong[at] = 2;
        EXPECT_FALSE(Read(wrong, *pBack)) << at;
    }

    // The accessor and the fixed handle read back.
    Owned<gcDesiredEnumeration> pFull = Reference(Helper::PrimaryHandle, pFixed);
    Accessor(*pFull, nullptr);
    Owned<gcDesiredEnumeration> pFullBack = Reference(Helper::PrimaryNone);
    ASSERT_TRUE(RoundTrip(*pFull, *pFullBack));
    EXPECT_EQ(pFullBack->m_nPrimary, Helper::PrimaryHandle);
    EXPECT_EQ(pFullBack->m_handle.Get(), pFixed);
    ASSERT_NE(pFullBack->m_pRelationship.Get(), nullptr);
    EXPECT_EQ(pFullBack->m_pRelationship->GetType(), gcTestRelationship::Type());
}

TEST_F(DesiredObjectTest, TheAccessorSlotKeepsOnlyAccessors)
{
    // A file naming another class where the accessor goes leaves it empty.
    Owned<gcDesiredEnumeration> pRef = Reference(Helper::PrimaryInitiator);
    FileBytes const bytes = Write([&](cFile& file) {
        cWriteBlock block(file, 1);
        {
            // The inner scope closes the base block before the primary is written, so the two lie
            // side by side in the outer block.
            cWriteBlock base(file, 1);
            Owned<gcTestLiteral> pOther(static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, nullptr)));
            base.WriteBase(pOther.get());
        }
        pRef->WritePrimary(block);
    });
    Owned<gcDesiredEnumeration> pBack = Reference(Helper::PrimaryNone);
    // The target has an accessor beforehand, so the empty slot at the end shows that the failed
    // read cleared it and did not put the literal in its place.
    Accessor(*pBack, nullptr);
    EXPECT_FALSE(Read(bytes, *pBack));
    EXPECT_EQ(pBack->m_pRelationship.Get(), nullptr);
}
