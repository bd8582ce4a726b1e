// Named sets: registration, sizes that follow the enumeration, file blocks,
// damaged counts, copies, names and reference walks.
#include "script/gcNamedSet.h"

#include "core/cEndian.h"
#include "tests/fixtures/script/EnumerationFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <utility>
#include <vector>

namespace {

// Creates sets in the fixture's pool and converts between their arrays and vectors, so the tests
// can state contents as plain lists.
class NamedSetTest : public EnumerationTest {
protected:
    // Gives an empty set without an enumeration. New returns a base pointer, hence the cast, which
    // is right only because S itself created the object.
    template <class S>
    Owned<S> Make()
    {
        return Owned<S>(static_cast<S*>(S::New(&m_pool, nullptr)));
    }
    // A set of the values keyed by pEnumeration.
    template <class S, class T>
    Owned<S> Make(gcEnumeration const* pEnumeration, std::vector<T> const& values)
    {
        Owned<S> pSet = Make<S>();
        pSet->m_enumeration = cHandleT<gcEnumeration>(pEnumeration);
        // The size has to be set before the values, as the array holds no elements until then. It
        // follows the vector and not the enumeration, so a test can build a set whose size
        // disagrees with its enumeration.
        pSet->SetSize(static_cast<int>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            pSet->m_values[static_cast<int>(i)] = values[i];
        return pSet;
    }
    template <class T, class S>
    static std::vector<T> Values(S const& set)
    {
        // For an empty set the data pointer is null, and null plus 0 is a valid empty range.
        return std::vector<T>(set.m_values.GetData(), set.m_values.GetData() + set.GetSize());
    }
};

// Visitor for the reference walk: pData must point to the vector of pairs, which receives the
// edges in the order they are visited.
void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

} // namespace

TEST_F(NamedSetTest, RegistersTheThreeSetsUnderTheAbstractBase)
{
    EXPECT_EQ(gcNamedSet::Type()->GetTypeId(), 173u);
    EXPECT_EQ(gcNamedSet::Type()->GetParentType(), cBase::Type());
    EXPECT_EQ(gcNamedSet::Type()->GetNewFunc(), nullptr);
    struct Case {
        cType const* pType;
        unsigned int nId;
    } const cases[] = {{gcFloatSet::Type(), 174}, {gcBoolSet::Type(), 175}, {gcStringSet::Type(), 493}};
    for (Case const& c : cases) {
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType(), gcNamedSet::Type());
        EXPECT_EQ(c.pType->GetFlags(), 0u);
        ASSERT_NE(c.pType->GetNewFunc(), nullptr);
        // Goes through the registered creation function, not S::New, so the registration itself is
        // shown to yield a usable set.
        Owned<cBase> pSet(c.pType->GetNewFunc()(&m_pool, nullptr));
        auto* pNamed = dcast<gcNamedSet*>(pSet.get());
        ASSERT_NE(pNamed, nullptr);
        EXPECT_EQ(pNamed->GetSize(), 0);
        EXPECT_EQ(pNamed->m_enumeration.m_nHandle, 0u);
    }
}

TEST_F(NamedSetTest, SetSizeKeepsValuesAndAppendsDefaults)
{
    Owned<gcFloatSet> pSet = Make<gcFloatSet>(nullptr, std::vector<float>{1.5f, 2.5f, 3.5f});
    pSet->SetSize(5);
    // The three old values survive the growth and the two new ones are zero; the shrink below then
    // cuts from the end.
    EXPECT_EQ(Values<float>(*pSet), (std::vector<float>{1.5f, 2.5f, 3.5f, 0.0f, 0.0f}));
    pSet->SetSize(2);
    EXPECT_EQ(Values<float>(*pSet), (std::vector<float>{1.5f, 2.5f}));
    pSet->SetSize(0);
    EXPECT_EQ(pSet->GetSize(), 0);
    EXPECT_EQ(pSet->m_values.GetData(), nullptr) << "the array is released";

    Owned<gcStringSet> pStrings = Make<gcStringSet>();
    pStrings->SetSize(2);
    EXPECT_EQ(pStrings->m_values[1], gcStringKey());
}

TEST_F(NamedSetTest, FloatSetBlockHasTheStoredLayout)
{
    Owned<gcFloatSet> pSet = Make<gcFloatSet>(nullptr, std::vector<float>{1.0f, -2.0f});
    BigEndianBytes expected;
    // The first number of BlockBegin is the offset where the block's body ends. The inner body,
    // the enumeration handle, fills 32 to 36 and its end mark goes up to 40. The count sits at 40
    // and the floats at 44 and 48, so the outer body ends at 52. Without an enumeration the handle
    // is stored as 0xFFFFFFFF.
    expected.FileHeader().BlockBegin(52, 1).BlockBegin(36, 1).U32(0xFFFFFFFFu).BlockEnd();
    // The two elements are the IEEE bit patterns of 1.0f and -2.0f.
    expected.U32(2).U32(0x3F800000u).U32(0xC0000000u).BlockEnd();
    expected.BlockBegin(68, 9).BlockEnd().FileTrailer();
    FileBytes const bytes = Write([&](cFile& file) { pSet->Write(file); });
    EXPECT_EQ(bytes, expected.Get());

    // Without an enumeration the stored count stands.
    Owned<gcFloatSet> pBack = Make<gcFloatSet>();
    ASSERT_TRUE(Read(bytes, *pBack));
    EXPECT_EQ(Values<float>(*pBack), (std::vector<float>{1.0f, -2.0f}));

    // Either block of another version is refused, the file moving on.
    for (size_t nAt : {16u, 28u}) {
        // Offset 16 holds the version of the outer block and 28 that of the inner one; both are 1
        // in the good file.
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + nAt, uint32_t{2});
        Owned<gcFloatSet> pRefused = Make<gcFloatSet>();
        EXPECT_FALSE(Read(other, *pRefused)) << nAt;
        EXPECT_EQ(pRefused->GetSize(), 0);
    }
}

TEST_F(NamedSetTest, BoolAndStringSetsStoreTheirElements)
{
    Owned<gcBoolSet> pFlags = Make<gcBoolSet>(nullptr, std::vector<bool>{true, false, true});
    FileBytes bytes = Write([&](cFile& file) { pFlags->Write(file); });
    // A byte each after the count at 40.
    ASSERT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + 40), 3u);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 44, bytes.begin() + 47)), (std::vector<uint8_t>{1, 0, 1}));
    // The stored bytes 1, 0, 1 become 0, 2, 1, which must read as false, true, true.
    bytes[45] = 2;
    bytes[44] = 0;
    Owned<gcBoolSet> pBack = Make<gcBoolSet>();
    ASSERT_TRUE(Read(bytes, *pBack));
    EXPECT_EQ(Values<bool>(*pBack), (std::vector<bool>{false, true, true})) << "any non-zero byte is true";

    gcStringKey text;
    text.m_subHandle.m_nSubHandle = 0x00090003;
    Owned<gcStringSet> pTexts = Make<gcStringSet>(nullptr, std::vector<gcStringKey>{text, gcStringKey()});
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(60, 1).BlockBegin(36, 1).U32(0xFFFFFFFFu).BlockEnd();
    // A key takes two words, eight bytes: the default handle as 0xFFFFFFFF, then the sub-handle.
    // Two keys after the count at 40 fill 44 to 60, which is the end offset in the outer block.
    expected.U32(2).U32(0xFFFFFFFFu).U32(0x00090003).U32(0xFFFFFFFFu).U32(0).BlockEnd();
    expected.BlockBegin(76, 9).BlockEnd().FileTrailer();
    FileBytes const textBytes = Write([&](cFile& file) { pTexts->Write(file); });
    EXPECT_EQ(textBytes, expected.Get());
    Owned<gcStringSet> pTextsBack = Make<gcStringSet>();
    ASSERT_TRUE(Read(textBytes, *pTextsBack));
    EXPECT_EQ(Values<gcStringKey>(*pTextsBack), (std::vector<gcStringKey>{text, gcStringKey()}));
}

TEST_F(NamedSetTest, ReadSetsTakeTheEnumerationsCurrentSize)
{
    gcEnumeration* pFive = Indexed(1, 5);
    // Three values for an enumeration of five: the file stores three, and the read fills up with
    // two zeros.
    Owned<gcFloatSet> pFloats = Make<gcFloatSet>(pFive, std::vector<float>{1.0f, 2.0f, 3.0f});
    Owned<gcFloatSet> pFloatsBack = Make<gcFloatSet>();
    ASSERT_TRUE(RoundTrip(*pFloats, *pFloatsBack));
    EXPECT_EQ(pFloatsBack->m_enumeration.Get(), pFive);
    EXPECT_EQ(Values<float>(*pFloatsBack), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f, 0.0f}));

    // The null name still takes up an index, so the size is 4 and not 3; of the six flags stored,
    // the last two are dropped.
    gcEnumeration* pFour = Named(2, {"A", "B", nullptr, "C"});
    Owned<gcBoolSet> pFlags = Make<gcBoolSet>(pFour, std::vector<bool>{true, false, true, true, false, true});
    Owned<gcBoolSet> pFlagsBack = Make<gcBoolSet>();
    ASSERT_TRUE(RoundTrip(*pFlags, *pFlagsBack));
    EXPECT_EQ(Values<bool>(*pFlagsBack), (std::vector<bool>{true, false, true, true}));

    // An enumeration whose load failed is not followed.
    pFour->SetLoadResult(false);
    Owned<gcBoolSet> pKept = Make<gcBoolSet>();
    ASSERT_TRUE(RoundTrip(*pFlags, *pKept));
    // With the enumeration out of play, the stored count stands, so all six flags come back.
    EXPECT_EQ(pKept->GetSize(), 6);

    // Reset follows a size that changes later, through a forward too.
    gcEnumeration* pForward = Enumeration(3);
    pForward->m_forward = cHandleT<gcEnumeration>(pFive);
    pFloatsBack->m_enumeration = cHandleT<gcEnumeration>(pForward);
    // The set holds five values here, and its enumeration merely forwards to this one, so
    // shrinking to one value proves that Reset follows the forward.
    pFive->m_nCount = 1;
    pFloatsBack->Reset(&m_pool, true);
    EXPECT_EQ(Values<float>(*pFloatsBack), (std::vector<float>{1.0f}));
}

TEST_F(NamedSetTest, CountsBeyondTheBlockOrThePoolFailTheRead)
{
    Owned<gcFloatSet> pSet = Make<gcFloatSet>(nullptr, std::vector<float>(3000, 0.25f));
    FileBytes const bytes = Write([&](cFile& file) { pSet->Write(file); });
    // The first count is one more than the block holds. The second times four bytes is 2^32, which
    // wraps to 0 in 32 bits, and the third is -1 when taken as a signed int.
    for (uint32_t nCount : {3001u, 0x40000000u, 0xFFFFFFFFu}) {
        FileBytes damaged = bytes;
        cStoreBigEndian(damaged.data() + 40, nCount);
        Owned<gcFloatSet> pBack = Make<gcFloatSet>(nullptr, std::vector<float>{9.0f});
        EXPECT_FALSE(Read(damaged, *pBack)) << nCount;
        EXPECT_EQ(Values<float>(*pBack), (std::vector<float>{9.0f})) << "left as it was";
    }

    // 12,000 bytes of values do not fit a pool of 8 KiB.
    cDynamicMemPool small("NamedSetTest small", 8 * 1024, 0);
    Owned<gcFloatSet> pSmall(static_cast<gcFloatSet*>(gcFloatSet::New(&small, nullptr)));
    // The pool has to be large enough for the set object itself, so that the failure comes from
    // the array.
    ASSERT_NE(pSmall, nullptr);
    EXPECT_FALSE(Read(bytes, *pSmall));
    EXPECT_EQ(pSmall->GetSize(), 0);
}

TEST_F(NamedSetTest, CopiesNamesAndWalks)
{
    gcEnumeration* pEnum = Named(1, {"A"});
    Owned<gcFloatSet> pFour = Make<gcFloatSet>(pEnum, std::vector<float>{1, 2, 3, 4});
    Owned<gcFloatSet> pSeven = Make<gcFloatSet>(nullptr, std::vector<float>{7, 7, 7, 7, 7, 7, 7});
    // The target is longer and has no enumeration, so the copy must both shrink it and take over
    // the source's enumeration.
    pSeven->AssignCopy(pFour.get());
    EXPECT_EQ(Values<float>(*pSeven), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(pSeven->m_enumeration.Get(), pEnum);
    Owned<gcBoolSet> pOther = Make<gcBoolSet>(nullptr, std::vector<bool>{true});
    pOther->AssignCopy(pFour.get());
    EXPECT_EQ(pOther->GetSize(), 1) << "another class is refused";

    cName name;
    name.Set("Settings");
    pEnum->SetName(name);
    gcEnumeration* pUnnamed = Enumeration(2);
    cHandleT<gcEnumeration> stale(pUnnamed);
    // Flipping a bit of a valid handle gives one that is not null but no longer resolves, which is
    // a different case from no enumeration.
    stale.m_nHandle ^= 0x10000u;
    struct Case {
        cHandleT<gcEnumeration> enumeration;
        char const* pExpected;
    } const cases[] = {
        {cHandleT<gcEnumeration>(), "<none>"},
        {stale, "[???]"},
        {cHandleT<gcEnumeration>(pUnnamed), "( Unnamed )"},
        {cHandleT<gcEnumeration>(pEnum), "Settings"},
    };
    for (Case const& c : cases) {
        pOther->m_enumeration = c.enumeration;
        char buffer[32];
        pOther->GetName(buffer);
        EXPECT_STREQ(buffer, c.pExpected);
    }

    // Marks left by earlier use could affect the walk, so they are cleared first.
    pEnum->SetFlags(static_cast<uint16_t>(pEnum->GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));
    std::vector<std::pair<cBase*, cBase*>> edges;
    pFour->VisitReferences(0x0400, nullptr, RecordEdge, &edges, 0);
    std::vector<std::pair<cBase*, cBase*>> const expected = {
        {nullptr, pFour.get()}, {pFour.get(), pEnum}, {pEnum, pEnum->m_entries[0]}};
    EXPECT_EQ(edges, expected);
}
