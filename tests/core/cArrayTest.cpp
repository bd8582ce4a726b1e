/*
 * Checks how arrays store their elements, copy them and load them. Each array is built with
 * placement new inside a pool, so its storage can be traced back to that pool and the used size
 * compared before and after. The Fill helpers set up contents and Values, Elements and Texts turn
 * them back into vectors for comparison. The file tests lay out expected bytes by hand, then write
 * or read an array through a block, damaged counts included. The stream tests do the same for
 * arrays of texts in bit-packed form.
 */
#include "core/cArray.h"

#include "core/cFile.h"
#include "core/cHandle.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// An element that counts its live instances, so that tests see what the
// arrays construct and destroy.
struct Counted {
    // Shared by all instances, so SetUp sets it to 0 before a test and TearDown expects 0 again
    // after it.
    static int s_nLive;
    int m_nValue;

    // The default value lets Counted() serve as a fill and as a plain empty element.
    Counted(int nValue = 0) : m_nValue(nValue) { ++s_nLive; }
    Counted(Counted const& other) : m_nValue(other.m_nValue) { ++s_nLive; }
    // Assignment neither begins nor ends a life, so the count stays as it is.
    Counted& operator=(Counted const&) = default;
    ~Counted() { --s_nLive; }
};
int Counted::s_nLive = 0;

// Reads the four bytes just before element 0, where the array keeps its count. pData must not be
// null, so the array needs at least one element. memcpy reads the word without treating the
// element storage as another type.
uint32_t HeaderWord(void const* pData)
{
    uint32_t nWord;
    std::memcpy(&nWord, static_cast<unsigned char const*>(pData) - 4, 4);
    return nWord;
}

std::vector<int> Values(cArrayBase<Counted> const& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetSize(); ++i)
        values.push_back(array[i].m_nValue);
    return values;
}

template <class T>
std::vector<T> Elements(cArrayBase<T> const& array)
{
    // An empty array gives a null pointer and size 0, which is a valid empty range.
    return std::vector<T>(array.GetData(), array.GetData() + array.GetSize());
}

std::string Text(cArray<char> const& array) { return std::string(array.GetData(), array.GetData() + array.GetSize()); }

std::vector<std::string> Texts(cArray<cArray<char>> const& array)
{
    std::vector<std::string> texts;
    for (int i = 0; i < array.GetSize(); ++i)
        texts.push_back(Text(array[i]));
    return texts;
}

// The outer SetSize first makes empty inner arrays, which are then sized and filled in place, so
// their storage comes from wherever the outer storage lies. An empty text calls SetSize(0, 0) and
// its array stays without storage. A failing ASSERT leaves this function but not the test that
// called it.
void Fill(cArray<cArray<char>>& array, std::vector<std::string> const& texts)
{
    ASSERT_TRUE(array.SetSize(static_cast<int>(texts.size()), cArray<char>()));
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(array[int(i)].SetSize(static_cast<int>(texts[i].size()), 0));
        std::copy(texts[i].begin(), texts[i].end(), array[int(i)].GetData());
    }
}

// T is deduced from the array alone, because a braced list takes no part in deduction.
// Fill(*pShorts, {1, -2}) therefore builds a vector of shorts.
template <class T>
void Fill(cArrayBase<T>& array, std::vector<T> const& values)
{
    ASSERT_TRUE(array.SetSize(static_cast<int>(values.size()), T()));
    std::copy(values.begin(), values.end(), array.GetData());
}

class ArrayTest : public testing::Test {
protected:
    void SetUp() override { Counted::s_nLive = 0; }
    // Runs after the test body has returned, when the arrays it held in locals are gone. A
    // positive count then means a leak, a negative one a second destruction.
    void TearDown() override { EXPECT_EQ(Counted::s_nLive, 0) << "an element leaked or was destroyed twice"; }

    // An array object inside a pool (the fixture's by default), so that it
    // allocates there.
    template <class A>
    A* Make(cMemPool* pPool = nullptr)
    {
        return new (pPool ? pPool : &m_pool) A();
    }

    // Tests take this before they create an array and compare it after the array is reset, so both
    // the element storage and the array object itself must have been given back.
    unsigned int Used() const { return m_pool.GetAllocator()->GetUsedSize(); }

    // A member of the fixture, so it outlives the arrays that a test body holds in locals.
    cDynamicMemPool m_pool{"cArrayTest", 256 * 1024, 0};
};

// ---------------------------------------------------------------------------
// Storage

template <class T>
class ArrayLayoutTest : public testing::Test {
};

// The strictest alignment in the list. With 16-byte elements the count word still has to end
// exactly where element 0 begins, so the block needs padding in front of the word.
struct alignas(16) Wide {
    double m_a, m_b;
};
using LayoutTypes = testing::Types<char, short, int, double, long long, void*, Wide>;
TYPED_TEST_SUITE(ArrayLayoutTest, LayoutTypes);

// The count word right before element 0 must not push elements of 8- or
// 16-byte alignment off their alignment.
TYPED_TEST(ArrayLayoutTest, CountWordSitsBeforeAlignedElements)
{
    // One pointer leaves no room for a count in the object, which is why the count has to travel
    // with the storage.
    static_assert(sizeof(cArray<TypeParam>) == sizeof(void*), "an array is one pointer wide");
    cDynamicMemPool pool("cArrayLayoutTest", 16 * 1024, 0);
    unsigned int const nEmpty = pool.GetAllocator()->GetUsedSize();
    auto pArray = Own(new (&pool) cArray<TypeParam>());
    // Each size differs from the one before, since SetSize does nothing for an equal size. The
    // steps cover the first allocation, growth and shrinking.
    for (int n : {1, 3, 2}) {
        ASSERT_TRUE(pArray->SetSize(n, TypeParam{}));
        void const* pData = pArray->GetData();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pData) % alignof(TypeParam), 0u) << "n = " << n;
        EXPECT_EQ(HeaderWord(pData), uint32_t(n));
        EXPECT_EQ(pArray->GetSize(), n);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(pData), &pool);
    }
    pArray.reset();
    EXPECT_EQ(pool.GetAllocator()->GetUsedSize(), nEmpty) << "block or array object not given back";
}

TEST_F(ArrayTest, ReservedCountBitsAreMaskedOff)
{
    auto pArray = Own(Make<cArray<int>>());
    ASSERT_TRUE(pArray->SetSize(3, 5));
    // Sets the two top bits, so a count of 3 becomes 0xC0000003. GetSize must still return the low
    // 30 bits, 3. The word stays altered until the array is destroyed, so the destructor meets it
    // too.
    uint32_t nWord = HeaderWord(pArray->GetData()) | 0xC0000000u;
    std::memcpy(reinterpret_cast<unsigned char*>(pArray->GetData()) - 4, &nWord, 4);
    EXPECT_EQ(pArray->GetSize(), 3);
}

TEST_F(ArrayTest, NewArrayIsEmptyWithoutStorage)
{
    unsigned int const nBefore = Used();
    auto pArray = Own(Make<cArray<Counted>>());
    EXPECT_EQ(pArray->GetSize(), 0);
    EXPECT_EQ(pArray->GetData(), nullptr);
    // RemoveAll has to accept an array that never had storage.
    pArray->RemoveAll();
    EXPECT_EQ(pArray->GetData(), nullptr);
    // A count of zero or less gives null instead of a block that holds nothing but a header.
    EXPECT_EQ(pArray->Allocate(0), nullptr);
    EXPECT_EQ(pArray->Allocate(-1), nullptr);
    pArray.reset();
    EXPECT_EQ(Used(), nBefore);
}

TEST_F(ArrayTest, SetSizeKeepsCopiesAndFills)
{
    unsigned int const nBefore = Used();
    auto pArray = Own(Make<cArray<Counted>>());
    ASSERT_TRUE(pArray->SetSize(2, Counted(1)));
    (*pArray)[1].m_nValue = 2;
    // The temporary passed as the fill is gone by now, so the 2 counts just the elements.
    EXPECT_EQ(Counted::s_nLive, 2);

    // Growing from 2 to 4 copies the values 1 and 2 into the new storage and fills the two added
    // slots with 9. A live count of 4 afterwards shows that the two originals were destroyed.
    ASSERT_TRUE(pArray->SetSize(4, Counted(9)));
    EXPECT_EQ(Values(*pArray), (std::vector<int>{1, 2, 9, 9}));
    EXPECT_EQ(Counted::s_nLive, 4) << "the old elements are destroyed";

    // Equal size: nothing happens, not even the fill.
    Counted const* pData = pArray->GetData();
    EXPECT_TRUE(pArray->SetSize(4, Counted(5)));
    EXPECT_EQ(pArray->GetData(), pData);
    EXPECT_EQ(Values(*pArray), (std::vector<int>{1, 2, 9, 9}));

    // Shrinking keeps the first two elements and has no use for the fill, so no 5 appears.
    ASSERT_TRUE(pArray->SetSize(2, Counted(5)));
    EXPECT_EQ(Values(*pArray), (std::vector<int>{1, 2}));
    EXPECT_EQ(Counted::s_nLive, 2);

    // The fill may be an element of the array itself.
    ASSERT_TRUE(pArray->SetSize(3, (*pArray)[1]));
    // The fill was a reference to element 1, which holds 2. It has to be copied before the old
    // storage goes, or the new slot would be built from a destroyed element.
    EXPECT_EQ(Values(*pArray), (std::vector<int>{1, 2, 2}));

    ASSERT_TRUE(pArray->SetSize(0, Counted()));
    EXPECT_EQ(pArray->GetSize(), 0);
    EXPECT_EQ(pArray->GetData(), nullptr);
    EXPECT_EQ(Counted::s_nLive, 0);
    pArray.reset();
    EXPECT_EQ(Used(), nBefore);
}

TEST_F(ArrayTest, FailedSetSizeLeavesTheArrayAsItWas)
{
    // Declared before the arrays that use it, because locals are destroyed in reverse order and
    // the arrays must give their blocks back to a living pool.
    cDynamicMemPool small("cArrayTest.small", 4 * 1024, 0);
    auto pArray = Own(Make<cArray<Counted>>(&small));
    ASSERT_TRUE(pArray->SetSize(3, Counted(4)));
    Counted const* pData = pArray->GetData();

    // At 4096 bytes an element, a count that s_nMaxSize still allows already asks for far too many
    // bytes. This tests the size in bytes apart from the limit on the count.
    struct Huge {
        char m_bytes[4096];
    };
    auto pHuge = Own(Make<cArray<Huge>>(&small));
    // 2000 elements of 4 bytes need 8000 bytes, more than the 4096 of the pool, so the allocation
    // fails. The second count is one past the largest an array accepts. Both must be refused
    // before the old elements are touched.
    for (int n : {2000, cArrayBase<Counted>::s_nMaxSize + 1}) {
        EXPECT_FALSE(pArray->SetSize(n, Counted(1))) << n;
        EXPECT_EQ(pArray->GetData(), pData);
        EXPECT_EQ(Values(*pArray), (std::vector<int>{4, 4, 4}));
    }
    // More bytes than an allocation can ask for.
    EXPECT_FALSE(pHuge->SetSize(cArrayBase<Huge>::s_nMaxSize, Huge()));
    EXPECT_EQ(pHuge->GetSize(), 0);
}

// ---------------------------------------------------------------------------
// Assignment

TEST_F(ArrayTest, AssignmentReusesStorageOfEqualSize)
{
    cDynamicMemPool other("cArrayTest.other", 16 * 1024, 0);
    auto pSource = Own(Make<cArray<int>>(&other));
    auto pTarget = Own(Make<cArray<int>>());
    Fill(*pSource, {1, 2, 3});
    Fill(*pTarget, {7, 8, 9});

    // Both arrays hold three elements, so the assignment can copy into the existing block. The
    // unchanged pointer is the proof.
    int const* pData = pTarget->GetData();
    *pTarget = *pSource;
    EXPECT_EQ(pTarget->GetData(), pData);
    EXPECT_EQ(Elements(*pTarget), (std::vector<int>{1, 2, 3}));

    *pTarget = *pTarget;
    // Self-assignment must not free or refill the storage it is reading from.
    EXPECT_EQ(pTarget->GetData(), pData);
    EXPECT_EQ(Elements(*pTarget), (std::vector<int>{1, 2, 3}));

    // Another size: new storage in the target's own pool.
    Fill(*pSource, {4, 5});
    *pTarget = *pSource;
    EXPECT_EQ(Elements(*pTarget), (std::vector<int>{4, 5}));
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pTarget->GetData()), &m_pool);

    auto pEmpty = Own(Make<cArray<int>>(&other));
    *pTarget = *pEmpty;
    // Assigning an empty array gives up the storage rather than keeping a block with a count of 0.
    EXPECT_EQ(pTarget->GetData(), nullptr);

    // The copy constructor takes the pool of the new array object.
    auto pCopy = Own(new (&m_pool) cArray<int>(*pSource));
    EXPECT_EQ(Elements(*pCopy), (std::vector<int>{4, 5}));
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pCopy->GetData()), &m_pool);
}

TEST_F(ArrayTest, ArrayOfArraysReallocatesOnlyTheInnerArrayThatDiffers)
{
    cDynamicMemPool other("cArrayTest.other", 16 * 1024, 0);
    auto pSource = Own(Make<cArray<cArray<char>>>(&other));
    auto pTarget = Own(Make<cArray<cArray<char>>>());
    Fill(*pSource, {"ab", "cde", "f"});
    Fill(*pTarget, {"xy", "z", "w"});
    // The stored lengths are 2, 3, 1 in the source and 2, 1, 1 in the target. The outer sizes
    // match, so elements are assigned one by one, and just text 1 needs a new block. The pointers
    // are taken beforehand to show that the outer block and texts 0 and 2 stay put.
    char const* pInner0 = (*pTarget)[0].GetData();
    char const* pInner2 = (*pTarget)[2].GetData();
    cArray<char> const* pOuter = pTarget->GetData();

    *pTarget = *pSource;
    EXPECT_EQ(Texts(*pTarget), (std::vector<std::string>{"ab", "cde", "f"}));
    EXPECT_EQ(pTarget->GetData(), pOuter);
    EXPECT_EQ((*pTarget)[0].GetData(), pInner0);
    EXPECT_EQ((*pTarget)[2].GetData(), pInner2);
    EXPECT_NE((*pTarget)[1].GetData(), (*pSource)[1].GetData()) << "inner arrays are copied, not shared";
    EXPECT_EQ(cMemPool::GetPoolFromPtr((*pTarget)[1].GetData()), &m_pool);

    // A deep copy puts the inner storage where the inner array objects lie:
    // in the pool of the outer storage.
    auto pCopy = Own(new (&m_pool) cArray<cArray<char>>(*pSource));
    EXPECT_EQ(Texts(*pCopy), Texts(*pSource));
    for (int i = 0; i < pCopy->GetSize(); ++i) {
        EXPECT_NE((*pCopy)[i].GetData(), (*pSource)[i].GetData());
        EXPECT_EQ(cMemPool::GetPoolFromPtr((*pCopy)[i].GetData()), &m_pool);
    }
    // Destroys the source before the last comparison, so a copy that still shared inner storage
    // with it would show.
    pSource.reset();
    EXPECT_EQ(Texts(*pCopy), (std::vector<std::string>{"ab", "cde", "f"}));
}

// ---------------------------------------------------------------------------
// Arrays that no pool owns

TEST(cArrayFallback, ArrayOutsideEveryPoolUsesTheFallbackPool)
{
    cMemPool* pFallback = cMemPool::GetFallbackPool();
    ASSERT_NE(pFallback, nullptr);
    EXPECT_STREQ(pFallback->GetName(), "Unowned");
    EXPECT_EQ(cMemPool::GetFallbackPool(), pFallback);
    // Taken after the pool has been fetched, so that setting up the pool itself cannot disturb the
    // comparison at the end.
    unsigned int const nBefore = pFallback->GetAllocator()->GetUsedSize();
    {
        cArray<cArray<char>> array; // on the stack
        Fill(array, {"abc", "de"});
        EXPECT_EQ(cMemPool::GetPoolFromPtr(array.GetData()), pFallback);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(array[0].GetData()), pFallback);
        // Both arrays lie on the stack and are destroyed at the closing brace, before the used
        // size is compared.
        cArray<cArray<char>> copy(array);
        EXPECT_EQ(Texts(copy), (std::vector<std::string>{"abc", "de"}));
    }
    EXPECT_EQ(pFallback->GetAllocator()->GetUsedSize(), nBefore) << "the blocks go back to the fallback pool";
}

// ---------------------------------------------------------------------------
// Block form

class ArrayFileTest : public ArrayTest {
protected:
    // The bytes of a file written by body, header and trailer included.
    std::vector<uint8_t> Written(std::function<void(cFile&)> const& body)
    {
        cFile file;
        // EXPECT instead of ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(file.Create("a.bin"));
        // The body has to end its blocks before it returns, because the file is closed right after
        // it and its bytes are then taken from the disc.
        body(file);
        file.Close(false);
        return m_disc.GetFile("a.bin");
    }

    // Stores the file header and bytes and opens the file.
    void Open(BigEndianBytes const& content)
    {
        // The header takes the first 8 bytes, so offsets stored inside content must count from the
        // start of the file, with the first block at 8.
        BigEndianBytes bytes;
        bytes.FileHeader();
        std::vector<uint8_t> all = bytes.Get();
        all.insert(all.end(), content.Get().begin(), content.Get().end());
        m_disc.PutFile("a.bin", all);
        ASSERT_TRUE(m_file.Open("a.bin"));
    }

    void TearDown() override
    {
        // Closes the file first, then lets the base class check the live count. Tests that already
        // closed it come through here as well.
        m_file.Close(false);
        ArrayTest::TearDown();
    }

    // Declared before m_file, so the file is destroyed while the disc still exists.
    TestDisc m_disc;
    cFile m_file;
};

// Appends the bytes of tail.
BigEndianBytes& Append(BigEndianBytes& bytes, BigEndianBytes const& tail)
{
    // Returns its first argument, so that further calls can be chained to it.
    for (uint8_t b : tail.Get())
        bytes.U8(b);
    return bytes;
}

// A version-1 block at nStart around content, padded.
BigEndianBytes Block(BigEndianBytes content, uint32_t nStart = 8)
{
    // Padding must come before the size is taken. The block stores the absolute offset at which
    // its content ends, after a 12-byte header: the 30 bytes of StoredArrays are padded to 32, so
    // a block at 8 stores 8 + 12 + 32 = 52. content is passed by value, so the caller's bytes stay
    // unpadded.
    content.Pad4();
    BigEndianBytes bytes;
    bytes.BlockBegin(nStart + 12 + uint32_t(content.Size()), 1);
    return Append(bytes, content).BlockEnd();
}

// The three arrays of the layout test, as stored: shorts, texts, words.
BigEndianBytes StoredArrays()
{
    // 0xFFFE is -2 as a 16-bit value. The second text is empty and consists of its count 0 alone.
    // Nothing is padded between the arrays, so the words begin right after that count.
    return BigEndianBytes().U32(2).U16(1).U16(0xFFFE).U32(2).U32(2).Bytes({'a', 'b'}).U32(0).U32(1).U32(0xDEADBEEF);
}

TEST_F(ArrayFileTest, BlockFormIsTheCountThenEachElement)
{
    auto pShorts = Own(Make<cArray<short>>());
    auto pTexts = Own(Make<cArray<cArray<char>>>());
    auto pWords = Own(Make<cArray<unsigned int>>());
    Fill(*pShorts, {1, -2});
    Fill(*pTexts, {"ab", ""});
    Fill(*pWords, {0xDEADBEEFu});

    // All three arrays go into one block one after the other, and the block ends with the lambda,
    // before Written closes the file.
    std::vector<uint8_t> bytes = Written([&](cFile& file) {
        cWriteBlock block(file, 1);
        pShorts->Write(block);
        pTexts->Write(block);
        pWords->Write(block);
    });
    BigEndianBytes expected;
    Append(expected.FileHeader(), Block(StoredArrays())).FileTrailer();
    EXPECT_EQ(bytes, expected.Get());
}

TEST_F(ArrayFileTest, ReadSizesEachArrayFromItsStoredCount)
{
    Open(Block(StoredArrays()));
    auto pShorts = Own(Make<cArray<short>>());
    auto pTexts = Own(Make<cArray<cArray<char>>>());
    auto pWords = Own(Make<cArray<unsigned int>>());
    // The old sizes differ from the stored ones on purpose: the texts shrink from 3 to 2, the
    // words from 3 to 1, and the shorts grow from nothing to 2.
    Fill(*pTexts, {"old", "longer", "more"});
    Fill(*pWords, {1, 2, 3});
    {
        cReadBlock block(m_file, 1, true);
        pShorts->Read(block);
        pTexts->Read(block);
        pWords->Read(block);
    }
    EXPECT_FALSE(m_file.HasFailed());
    EXPECT_EQ(Elements(*pShorts), (std::vector<short>{1, -2}));
    EXPECT_EQ(Texts(*pTexts), (std::vector<std::string>{"ab", ""}));
    EXPECT_EQ((*pTexts)[1].GetData(), nullptr) << "an empty inner array has no storage";
    EXPECT_EQ(Elements(*pWords), (std::vector<unsigned int>{0xDEADBEEF}));
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pTexts->GetData()), &m_pool);
}

TEST_F(ArrayFileTest, CountZeroEmptiesTheArrayAndReadsNothingElse)
{
    Open(Block(BigEndianBytes().U32(0).U32(0x12345678)));
    auto pArray = Own(Make<cArray<float>>());
    Fill(*pArray, {1.0f, 2.0f});
    unsigned int nAfter = 0;
    {
        cReadBlock block(m_file, 1, true);
        pArray->Read(block);
        // Read from the same block right after the array. It yields the marker just when the array
        // consumed its four count bytes and no more.
        block.Read(nAfter);
    }
    EXPECT_EQ(pArray->GetData(), nullptr);
    EXPECT_EQ(nAfter, 0x12345678u);
    EXPECT_FALSE(m_file.HasFailed());
}

// Damaged arrays: each fails the file, skips the rest of its block and
// leaves what it had not reached as it was, and the block after it reads.
struct DamagedArray {
    char const* m_pName;
    // Selects which of the three arrays reads the damaged content. The other two must come through
    // unchanged.
    enum { INTS, WORDS, TEXTS } m_nKind;
    BigEndianBytes m_content;
    std::vector<std::string> m_texts; // what the array of texts holds afterwards
};

TEST_F(ArrayFileTest, DamagedArrayFailsCleanly)
{
    // Counts fail in different ways. Three ints need 12 bytes where 8 follow, and two words need 8
    // where 4 follow. 0x40000000 is the first value that does not fit in 30 bits. An inner count
    // of 0xFFFFFFFB is -5; the outer count of 1 before it matches the array's size, so "old"
    // survives. In the last case the outer array grows to 2, text 0 is read as "a", and text 1 is
    // refused and stays empty.
    DamagedArray const cases[] = {
        {"negative count", DamagedArray::INTS, BigEndianBytes().U32(0xFFFFFFFF).U32(1), {"old"}},
        {"huge count", DamagedArray::INTS, BigEndianBytes().U32(0x7FFFFFFF).U32(1), {"old"}},
        {"count beyond the block", DamagedArray::INTS, BigEndianBytes().U32(3).U32(1).U32(2), {"old"}},
        {"count missing", DamagedArray::INTS, BigEndianBytes(), {"old"}},
        {"count above 30 bits", DamagedArray::WORDS, BigEndianBytes().U32(0x40000000), {"old"}},
        {"words beyond the block", DamagedArray::WORDS, BigEndianBytes().U32(2).U32(5), {"old"}},
        {"huge outer count", DamagedArray::TEXTS, BigEndianBytes().U32(0x20000000).U32(0), {"old"}},
        {"negative inner count", DamagedArray::TEXTS, BigEndianBytes().U32(1).U32(0xFFFFFFFB), {"old"}},
        {"inner count beyond the block",
         DamagedArray::TEXTS,
         BigEndianBytes().U32(2).U32(1).Bytes({'a'}).U32(0x7FFFFFF0).Bytes({'b', 'c'}),
         {"a", ""}},
    };
    for (DamagedArray const& c : cases) {
        SCOPED_TRACE(c.m_pName);
        BigEndianBytes file = Block(c.m_content);
        // Has to be taken before the second block is appended, while the size still ends at the
        // first one. With 12 content bytes the block takes 12 + 12 + 4 = 28, so the next one
        // starts at 36.
        uint32_t const nNext = 8 + uint32_t(file.Size());
        Append(file, Block(BigEndianBytes().U32(0x12345678), nNext));
        Open(file);

        auto pInts = Own(Make<cArray<int>>());
        auto pWords = Own(Make<cArray<unsigned int>>());
        auto pTexts = Own(Make<cArray<cArray<char>>>());
        Fill(*pInts, {4, 5});
        Fill(*pWords, {6});
        Fill(*pTexts, {"old"});
        {
            cReadBlock block(m_file, 1, true);
            switch (c.m_nKind) {
            case DamagedArray::INTS: pInts->Read(block); break;
            case DamagedArray::WORDS: pWords->Read(block); break;
            case DamagedArray::TEXTS: pTexts->Read(block); break;
            }
        }
        EXPECT_TRUE(m_file.HasFailed());
        // Checked after the reading block has gone out of scope, since leaving the block is what
        // moves the file to its end.
        EXPECT_EQ(m_file.GetCurrentPos(), nNext) << "the damaged block is skipped whole";
        EXPECT_EQ(Elements(*pInts), (std::vector<int>{4, 5}));
        EXPECT_EQ(Elements(*pWords), (std::vector<unsigned int>{6}));
        EXPECT_EQ(Texts(*pTexts), c.m_texts);
        unsigned int nValue = 0;
        {
            cReadBlock block(m_file, 1, true);
            block.Read(nValue);
        }
        EXPECT_EQ(nValue, 0x12345678u) << "the rest of the file stays readable";
        pTexts.reset();
        pWords.reset();
        pInts.reset();
        // m_file is shared by all passes, so each closes it before the next one opens new content.
        m_file.Close(false);
    }
}

TEST_F(ArrayFileTest, StorageThatCannotBeHadFailsTheRead)
{
    // 2,000 stored ints fit in the block but not in the array's pool.
    BigEndianBytes content;
    // The count and the 2000 ints make 8004 bytes, all really in the block. A check of the count
    // against the block therefore passes, and the failure has to come from the allocation.
    content.U32(2000);
    for (int i = 0; i < 2000; ++i)
        content.U32(uint32_t(i));
    BigEndianBytes file = Block(content);
    uint32_t const nNext = 8 + uint32_t(file.Size());
    Append(file, Block(BigEndianBytes().U32(0x12345678), nNext));
    Open(file);

    // The ints need 8000 bytes and the pool has 4096. The three old ints must survive, as with a
    // failed SetSize.
    cDynamicMemPool small("cArrayTest.small", 4 * 1024, 0);
    auto pArray = Own(Make<cArray<int>>(&small));
    Fill(*pArray, {1, 2, 3});
    {
        cReadBlock block(m_file, 1, true);
        pArray->Read(block);
    }
    EXPECT_TRUE(m_file.HasFailed());
    EXPECT_EQ(m_file.GetCurrentPos(), nNext);
    EXPECT_EQ(Elements(*pArray), (std::vector<int>{1, 2, 3}));
    unsigned int nValue = 0;
    {
        cReadBlock block(m_file, 1, true);
        block.Read(nValue);
    }
    EXPECT_EQ(nValue, 0x12345678u);
}

// Arrays of handle arrays: each handle is cleared, then read as a reference
// record resolved in the factory of the pool that holds its slot.
TEST_F(ArrayFileTest, HandleArraysClearEachHandleBeforeItsRecord)
{
    // One inner array of two null references.
    Open(Block(BigEndianBytes().U32(1).U32(2).U32(0xFFFFFFFF).U32(0xFFFFFFFF)));
    auto pLists = Own(Make<cArray<cArray<cHandle>>>());
    // A nonzero handle put into arrays that already have the stored sizes, 1 and 2. Reading then
    // resizes nothing and refills nothing, so the zeros expected below can come just from clearing
    // each slot.
    cHandle stale;
    stale.m_nHandle = 0x00030005;
    ASSERT_TRUE(pLists->SetSize(1, cArray<cHandle>()));
    ASSERT_TRUE((*pLists)[0].SetSize(2, stale));
    {
        cReadBlock block(m_file, 1, true);
        pLists->Read(block);
    }
    EXPECT_FALSE(m_file.HasFailed());
    ASSERT_EQ((*pLists)[0].GetSize(), 2);
    EXPECT_EQ((*pLists)[0][0].m_nHandle, 0u);
    EXPECT_EQ((*pLists)[0][1].m_nHandle, 0u);
}

TEST_F(ArrayFileTest, HandleArraysRoundTripThroughTheFactoryOfTheirPool)
{
    // Created in the pool that will also hold the arrays, because a reference is resolved through
    // the factory of the pool its slot lies in. It is declared before the lists and so outlives
    // them.
    auto pFactory = Own(TestObjectFactory::Create(&m_pool));
    ASSERT_NE(pFactory, nullptr);
    cObject* pObject = pFactory->CreateObject(TestObject::Type(), cGUID(0x6A000001, 7), false, 0, true);
    ASSERT_NE(pObject, nullptr);

    auto pLists = Own(Make<cArray<cArray<cHandle>>>());
    ASSERT_TRUE(pLists->SetSize(2, cArray<cHandle>()));
    // Together with the next line this gives a handle to an object, a null handle and, in list 1,
    // an empty inner array.
    ASSERT_TRUE((*pLists)[0].SetSize(2, cHandle(pObject)));
    (*pLists)[0][1] = cHandle();
    Written([&](cFile& file) {
        cWriteBlock block(file, 1);
        pLists->Write(block);
    });

    auto pRead = Own(Make<cArray<cArray<cHandle>>>());
    // Written has left a complete file on the disc, header included, so it is opened directly
    // instead of through Open, which would store a file of its own.
    ASSERT_TRUE(m_file.Open("a.bin"));
    {
        cReadBlock block(m_file, 1, true);
        pRead->Read(block);
    }
    EXPECT_FALSE(m_file.HasFailed());
    ASSERT_EQ(pRead->GetSize(), 2);
    ASSERT_EQ((*pRead)[0].GetSize(), 2);
    // The reference leads back to the very object that was written, not to a copy of it.
    EXPECT_EQ((*pRead)[0][0].Get(), pObject);
    EXPECT_EQ((*pRead)[0][1].m_nHandle, 0u);
    EXPECT_EQ((*pRead)[1].GetSize(), 0);
}

// ---------------------------------------------------------------------------
// Bit-stream form of arrays of texts

TEST_F(ArrayTest, StreamFormReadsCountsAndCharactersWithTheShortcut)
{
    // {"ab", ""}: outer count 2 (flag 0, 32 bits), inner count 2, 'a' and
    // 'b' (flag 0, 8 bits each), inner count 0 (flag 1, value bit 0): 86
    // bits, least significant bit of each byte first.
    std::vector<uint8_t> const stored = {0x04, 0, 0, 0, 0x08, 0, 0, 0, 0x08, 0x23, 0x16};
    // The outer count takes bits 0 to 32. Its value bit 1 is stream bit 2, which gives 0x04. The
    // inner count takes bits 33 to 65 and sets bit 35, the 0x08 in byte 4. 'a' takes bits 66 to 74
    // and 'b' bits 75 to 83. The final 0 is flag bit 84 and value bit 85, which adds 0x10 to the
    // last byte.
    uint8_t written[16] = {};
    cOutStream out(written, sizeof written);
    out.Write(2, 32, true);
    out.Write(2, 32, true);
    out.Write(int('a'), 8, true);
    out.Write(int('b'), 8, true);
    out.Write(0, 32, true);
    // Rounds up to whole bytes: (86 + 7) / 8 = 11.
    EXPECT_EQ(std::vector<uint8_t>(written, written + (out.m_nBitPos + 7) / 8), stored);

    auto pTexts = Own(Make<cArray<cArray<char>>>());
    Fill(*pTexts, {"x", "y", "z"});
    cInStream in(stored.data(), int(stored.size()));
    pTexts->Read(in);
    EXPECT_FALSE(in.m_bOverflow);
    EXPECT_EQ(in.m_nBitPos, 86);
    EXPECT_EQ(Texts(*pTexts), (std::vector<std::string>{"ab", ""}));

    // A character is read as a signed 8-bit value; its low byte is kept.
    uint8_t high[8] = {};
    cOutStream highOut(high, sizeof high);
    highOut.Write(1, 32, true);
    highOut.Write(1, 32, true);
    // -23 in eight bits is 256 - 23 = 233, or 0xE9, the character expected below.
    highOut.Write(-23, 8, true);
    cInStream highIn(high, sizeof high);
    pTexts->Read(highIn);
    ASSERT_EQ(Texts(*pTexts).size(), 1u);
    EXPECT_EQ(Text((*pTexts)[0]), std::string(1, char(0xE9)));
}

TEST_F(ArrayTest, DamagedStreamCountsFailTheStream)
{
    struct Case {
        char const* m_pName;
        std::vector<int> m_counts;
    };
    // The inner cases start with an outer count of 1, the size the array already has. The outer
    // array is not resized, and "old" is still there when the inner count is refused.
    Case const cases[] = {
        {"negative outer count", {-1}},
        {"outer count beyond the message", {1000}},
        {"negative inner count", {1, -7}},
        {"inner count beyond the message", {1, 0x7FFFFFFF}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.m_pName);
        uint8_t bytes[12] = {};
        cOutStream out(bytes, sizeof bytes);
        for (int n : c.m_counts)
            out.Write(n, 32, true);
        auto pTexts = Own(Make<cArray<cArray<char>>>());
        Fill(*pTexts, {"old"});
        cInStream in(bytes, sizeof bytes);
        pTexts->Read(in);
        EXPECT_TRUE(in.m_bOverflow);
        // A failed read moves the position to the end, 12 * 8 = 96 bits.
        EXPECT_EQ(in.m_nBitPos, int(sizeof bytes) * 8) << "the rest of the message is not read";
        EXPECT_EQ(Texts(*pTexts), (std::vector<std::string>{"old"}));
        pTexts.reset();
    }
}

} // namespace
