/*
 * Checks an array that owns the objects in its slots, which may also be empty. Records are added,
 * replaced, dropped and copied, while a static counter of destroyed records shows when the array
 * deletes one. The file tests spell out the stored form with absolute offsets, then write it, read
 * it over existing elements and feed it counts the block cannot hold. An array embedded in a
 * holder passes the holder on as owner and allocates in the holder's pool, and one on the stack
 * uses the fallback pool.
 */
#include "core/cBaseArray.h"

#include "core/cBasePtr.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An object that embeds an array of records, as the system's classes do.
class ArrayHolder : public cBase {
public:
    // The array receives its holder as owner and hands it on to the elements it stores.
    ArrayHolder() : cBase(nullptr), m_records(this) {}
    void AssignCopy(cBase const*) override {}

    cBaseArrayT<TestRecord*> m_records;
};

TestRecord* NewRecord(cMemPool* pPool, uint32_t nValue)
{
    // Created without an owner, so an owner found later must have been set by the array.
    auto* pRecord = static_cast<TestRecord*>(TestRecord::New(pPool, nullptr));
    pRecord->m_nValue = nValue;
    return pRecord;
}

// The values of the records in the slots, 0 for an empty slot.
std::vector<uint32_t> Values(cBaseArrayT<TestRecord*> const& array)
{
    std::vector<uint32_t> values;
    for (int i = 0; i < array.GetSize(); ++i)
        values.push_back(array[i] ? array[i]->m_nValue : 0);
    return values;
}

class BaseArrayTest : public testing::Test {
protected:
    // The counter is static and would otherwise carry deletions over from an earlier test.
    void SetUp() override { TestRecord::s_nDestroyed = 0; }

    ArrayHolder* NewHolder(cMemPool* pPool = nullptr) { return new (pPool ? pPool : &m_pool) ArrayHolder(); }

    cDynamicMemPool m_pool{"cBaseArrayTest", 64 * 1024, 0};
};

TEST_F(BaseArrayTest, SlotsArePointerAlignedAfterTheCountWord)
{
    static_assert(sizeof(cBaseArray) == 2 * sizeof(void*), "data and owner");
    auto pHolder = Own(NewHolder());
    for (int n : {1, 2, 5}) {
        ASSERT_TRUE(pHolder->m_records.SetSize(n));
        // Goes through the base class, whose operator[] gives the slot itself, so that its address
        // is the start of the storage.
        void const* pData = &static_cast<cBaseArray&>(pHolder->m_records)[0];
        ASSERT_EQ(pHolder->m_records.GetSize(), n);
        uint32_t nCount;
        std::memcpy(&nCount, static_cast<unsigned char const*>(pData) - 4, 4);
        EXPECT_EQ(nCount, uint32_t(n));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pData) % alignof(cBase*), 0u);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(pData), &m_pool);
    }
}

TEST_F(BaseArrayTest, SetAndAddGiveTheArraysOwnerAndDeleteWhatTheyReplace)
{
    auto pHolder = Own(NewHolder());
    cBaseArrayT<TestRecord*>& records = pHolder->m_records;
    TestRecord* pFirst = NewRecord(&m_pool, 1);
    ASSERT_TRUE(records.Add(pFirst));
    ASSERT_TRUE(records.Add(nullptr));
    EXPECT_EQ(records.GetSize(), 2);
    EXPECT_EQ(pFirst->GetOwner(), pHolder.get());

    records.Set(0, pFirst);
    EXPECT_EQ(TestRecord::s_nDestroyed, 0) << "storing the object a slot holds keeps it";
    EXPECT_EQ(records[0], pFirst);

    TestRecord* pSecond = NewRecord(&m_pool, 2);
    records.Set(0, pSecond);
    EXPECT_EQ(TestRecord::s_nDestroyed, 1);
    EXPECT_EQ(pSecond->GetOwner(), pHolder.get());
    // Slot 1 was empty, so this deletes nothing and the count stays at 1.
    records.Set(1, NewRecord(&m_pool, 3));
    EXPECT_EQ(Values(records), (std::vector<uint32_t>{2, 3}));

    records.Set(1, nullptr);
    // The running total: record 1 went when record 2 replaced it, and record 3 goes now. Record 2
    // is still held and makes it 3 when the holder is destroyed.
    EXPECT_EQ(TestRecord::s_nDestroyed, 2);
    pHolder.reset();
    EXPECT_EQ(TestRecord::s_nDestroyed, 3) << "the array deletes what it holds";
}

TEST_F(BaseArrayTest, SetSizeKeepsSlotsAndDeletesTheSurplus)
{
    auto pHolder = Own(NewHolder());
    cBaseArrayT<TestRecord*>& records = pHolder->m_records;
    for (uint32_t n : {1u, 2u, 3u})
        records.Add(NewRecord(&m_pool, n));
    ASSERT_TRUE(records.SetSize(5));
    EXPECT_EQ(Values(records), (std::vector<uint32_t>{1, 2, 3, 0, 0}));
    ASSERT_TRUE(records.SetSize(2));
    EXPECT_EQ(Values(records), (std::vector<uint32_t>{1, 2}));
    // Of the three slots cut off, two were empty, so just record 3 is deleted. Going to size 0
    // then deletes records 1 and 2.
    EXPECT_EQ(TestRecord::s_nDestroyed, 1);
    ASSERT_TRUE(records.SetSize(0));
    EXPECT_EQ(records.GetSize(), 0);
    EXPECT_EQ(TestRecord::s_nDestroyed, 3);
    // The array is already empty here, and RemoveAll must accept that.
    records.RemoveAll();
}

TEST_F(BaseArrayTest, AssignmentCopiesEveryElementIntoTheTargetsPool)
{
    // Declared before the source holder, so the pool is still there when the holder and its
    // records are destroyed.
    cDynamicMemPool other("cBaseArrayTest.other", 16 * 1024, 0);
    auto pSource = Own(NewHolder(&other));
    pSource->m_records.Add(NewRecord(&other, 7));
    pSource->m_records.Add(nullptr);
    pSource->m_records.Add(NewRecord(&other, 9));
    auto pTarget = Own(NewHolder());
    pTarget->m_records.Add(NewRecord(&m_pool, 1));

    pTarget->m_records = pSource->m_records;
    EXPECT_EQ(TestRecord::s_nDestroyed, 1) << "the target's own element";
    ASSERT_EQ(Values(pTarget->m_records), (std::vector<uint32_t>{7, 0, 9}));
    for (int i : {0, 2}) {
        TestRecord* pCopy = pTarget->m_records[i];
        EXPECT_NE(pCopy, pSource->m_records[i]);
        EXPECT_EQ(pCopy->GetOwner(), pTarget.get());
        EXPECT_EQ(cMemPool::GetPoolFromPtr(pCopy), &m_pool);
    }
    pTarget->m_records = pTarget->m_records;
    EXPECT_EQ(Values(pTarget->m_records), (std::vector<uint32_t>{7, 0, 9})) << "self-assignment changes nothing";

    // Deletes the source's records first, so the final comparison would fail on shared elements.
    pSource.reset();
    EXPECT_EQ(Values(pTarget->m_records), (std::vector<uint32_t>{7, 0, 9}));
}

TEST(cBaseArrayFallback, ArrayAndPointerOutsideEveryPoolUseTheFallbackPool)
{
    cMemPool* pFallback = cMemPool::GetFallbackPool();
    unsigned int const nBefore = pFallback->GetAllocator()->GetUsedSize();
    {
        // On the stack: the storage, and the copies that assignment makes.
        cBaseArray source(nullptr);
        cBaseArray target(nullptr);
        // The original lies in a different pool from the fallback, so finding the copy in the
        // fallback pool shows that assignment chose the pool of the target.
        source.Add(TestRecord::New(TestRecordPool(), nullptr));
        target = source;
        ASSERT_EQ(target.GetSize(), 1);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(&target[0]), pFallback);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(target[0]), pFallback);

        cBasePtr sourcePtr(nullptr);
        cBasePtr targetPtr(nullptr);
        sourcePtr.Set(TestRecord::New(TestRecordPool(), nullptr));
        targetPtr = sourcePtr;
        ASSERT_NE(static_cast<cBase*>(targetPtr), nullptr);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(static_cast<cBase*>(targetPtr)), pFallback);
    }
    EXPECT_EQ(pFallback->GetAllocator()->GetUsedSize(), nBefore) << "everything goes back to the fallback pool";
}

// ---------------------------------------------------------------------------
// Block form

// A TestRecord as a polymorphic member whose type id is at nStart.
BigEndianBytes& StoredRecord(BigEndianBytes& bytes, uint32_t nStart, uint32_t nValue)
{
    // The type id takes 4 bytes, the block header 12 and the value 4, so the content ends at
    // nStart + 20. The closing 4 bytes make 24 in all.
    return bytes.U32(TestRecord::s_nTypeId).BlockBegin(nStart + 20, 1).U32(nValue).BlockEnd();
}

class BaseArrayFileTest : public BaseArrayTest {
protected:
    void TearDown() override { m_file.Close(false); }

    void Open(BigEndianBytes const& content)
    {
        BigEndianBytes bytes;
        bytes.FileHeader();
        for (uint8_t b : content.Get())
            bytes.U8(b);
        m_disc.PutFile("b.bin", bytes.Get());
        ASSERT_TRUE(m_file.Open("b.bin"));
    }

    // Reads the u32 of a version-1 block: what follows a damaged array.
    unsigned int ReadNextBlock()
    {
        // Expects m_file to stand at the start of a block. The value stays 0 if nothing can be
        // read, which no test takes for the marker.
        unsigned int nValue = 0;
        cReadBlock block(m_file, 1, true);
        block.Read(nValue);
        return nValue;
    }

    TestDisc m_disc;
    cFile m_file;
};

// The slots [record 7, empty] inside a version-1 block at offset 8.
BigEndianBytes StoredPair()
{
    // The block's content starts at 8 + 12 = 20 with the count. The record fills 24 to 48, and the
    // empty slot is the single word 0xFFFFFFFF up to 52, the end stored in the block header.
    BigEndianBytes bytes;
    bytes.BlockBegin(52, 1).U32(2);
    StoredRecord(bytes, 24, 7);
    return bytes.U32(0xFFFFFFFF).BlockEnd();
}

TEST_F(BaseArrayFileTest, BlockFormIsTheCountThenEachSlotAsAPolymorphicMember)
{
    auto pHolder = Own(NewHolder());
    pHolder->m_records.Add(NewRecord(&m_pool, 7));
    pHolder->m_records.Add(nullptr);
    {
        cFile file;
        ASSERT_TRUE(file.Create("b.bin"));
        {
            // The inner scope ends the block before the file is closed.
            cWriteBlock block(file, 1);
            pHolder->m_records.Write(block);
        }
        file.Close(false);
    }
    BigEndianBytes const pair = StoredPair();
    BigEndianBytes expected;
    expected.FileHeader();
    for (uint8_t b : pair.Get())
        expected.U8(b);
    expected.FileTrailer();
    EXPECT_EQ(m_disc.GetFile("b.bin"), expected.Get());
}

TEST_F(BaseArrayFileTest, ReadResizesAndReadsElementsOfTheStoredClassInPlace)
{
    Open(StoredPair());
    auto pHolder = Own(NewHolder());
    TestRecord* pKept = NewRecord(&m_pool, 1);
    pHolder->m_records.Add(pKept);
    pHolder->m_records.Add(NewRecord(&m_pool, 2));
    pHolder->m_records.Add(NewRecord(&m_pool, 3));
    {
        cReadBlock block(m_file, 1, true);
        pHolder->m_records.Read(block);
    }
    EXPECT_FALSE(m_file.HasFailed());
    EXPECT_EQ(Values(pHolder->m_records), (std::vector<uint32_t>{7, 0}));
    EXPECT_EQ(pHolder->m_records[0], pKept) << "an element of the stored class is read in place";
    // The array shrinks from 3 slots to 2, which deletes record 3. Slot 1 is stored as empty,
    // which deletes record 2. Record 1 stays and takes the value 7.
    EXPECT_EQ(TestRecord::s_nDestroyed, 2) << "the surplus and the emptied slot";
    pHolder.reset();

    // A new element is created in the array's pool, owned by its owner.
    m_file.Close(false);
    Open(StoredPair());
    // This holder starts without elements, so nothing can be read in place and a record has to be
    // created.
    pHolder.reset(NewHolder());
    {
        cReadBlock block(m_file, 1, true);
        pHolder->m_records.Read(block);
    }
    ASSERT_NE(pHolder->m_records[0], nullptr);
    EXPECT_EQ(pHolder->m_records[0]->GetOwner(), pHolder.get());
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pHolder->m_records[0]), &m_pool);
}

TEST_F(BaseArrayFileTest, DamagedCountsFailCleanly)
{
    struct Case {
        char const* m_pName;
        // Kept as the raw stored word, so 0xFFFFFFFF stands for a count of -1.
        uint32_t m_nCount;
    };
    // Each block holds the count and one stored record (24 bytes).
    Case const cases[] = {
        {"negative count", 0xFFFFFFFF},
        {"huge count", 0x7FFFFFFF},
        {"more slots than the block holds", 7},
    };
    // An empty slot still takes 4 bytes, so the 24 bytes after the count could hold 6 slots at
    // most. 7 is the smallest count that cannot fit.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.m_pName);
        BigEndianBytes bytes;
        // The content ends at 8 + 12 + 4 + 24 = 48 and the block at 52. The next block starts
        // there and its content ends at 52 + 12 + 4 = 68.
        bytes.BlockBegin(48, 1).U32(c.m_nCount);
        StoredRecord(bytes, 24, 9).BlockEnd();
        bytes.BlockBegin(68, 1).U32(0x12345678).BlockEnd();
        Open(bytes);
        auto pHolder = Own(NewHolder());
        pHolder->m_records.Add(NewRecord(&m_pool, 1));
        {
            cReadBlock block(m_file, 1, true);
            pHolder->m_records.Read(block);
        }
        EXPECT_TRUE(m_file.HasFailed());
        // Has to be checked before ReadNextBlock, which moves the position on.
        EXPECT_EQ(m_file.GetCurrentPos(), 52u) << "the damaged block is skipped whole";
        EXPECT_EQ(Values(pHolder->m_records), (std::vector<uint32_t>{1}));
        EXPECT_EQ(ReadNextBlock(), 0x12345678u);
        pHolder.reset();
        m_file.Close(false);
    }
}

} // namespace
