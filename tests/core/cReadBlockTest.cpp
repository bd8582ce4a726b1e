#include "core/cReadBlock.h"

#include "core/cFile.h"
#include "core/cGUID.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/SpreadRecords.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class ReadBlockTest : public testing::Test {
protected:
    void SetUp() override { TestRecord::s_nDestroyed = 0; }

    // Stores header + content as "t.bin" and opens it.
    void Open(BigEndianBytes const& content)
    {
        BigEndianBytes bytes;
        bytes.FileHeader();
        std::vector<uint8_t> all = bytes.Get();
        all.insert(all.end(), content.Get().begin(), content.Get().end());
        m_disc.PutFile("t.bin", all);
        ASSERT_TRUE(m_file.Open("t.bin"));
    }

    void TearDown() override { m_file.Close(false); }

    TestDisc m_disc;
    cFile m_file;
};

BigEndianBytes& Header(BigEndianBytes& b, uint32_t nEnd, uint32_t nVersion = 1) { return b.BlockBegin(nEnd, nVersion); }

TEST_F(ReadBlockTest, EmptyBlockConsumesItsEndMarker)
{
    BigEndianBytes b;
    Header(b, 20).BlockEnd();
    Open(b);
    {
        cReadBlock block(m_file, 1, true);
        EXPECT_EQ(block.GetVersion(), 1u);
        EXPECT_EQ(block.GetEndOffset(), 20u);
        EXPECT_EQ(&block.GetFile(), &m_file);
    }
    EXPECT_EQ(m_file.GetCurrentPos(), 24u);
    EXPECT_FALSE(m_file.HasFailed());
}

TEST_F(ReadBlockTest, ValuesDecodeAsStored)
{
    BigEndianBytes b;
    Header(b, 72, 2);
    b.Bytes({2, 0xFE, 200}).U16(0xFFFE).U16(0xBEEF).U16(0x00E9).U32(0xFFFFFFFE).U32(0xDEADBEEF);
    b.U32(0x3F800000).U32(0x1A).U32(0x2B);
    b.Bytes({0, 7}).U16(1).U16(0xFFFF).U16('H').U16(0x20AC).U32(0xBF000000).U32(7).U32(0xFFFFFFF9);
    b.Pad4().BlockEnd();
    Open(b);
    {
        cReadBlock block(m_file, 2, true);
        ASSERT_EQ(block.GetVersion(), 2u);
        bool bValue;
        char c;
        unsigned char uc;
        short s;
        unsigned short us;
        char16_t wc;
        int i;
        unsigned int u;
        float f;
        cGUID guid;
        block.Read(bValue);
        block.Read(c);
        block.Read(uc);
        block.Read(s);
        block.Read(us);
        block.Read(wc);
        block.Read(i);
        block.Read(u);
        block.Read(f);
        block.Read(guid);
        EXPECT_TRUE(bValue) << "any non-zero byte is true";
        EXPECT_EQ(c, -2);
        EXPECT_EQ(uc, 200);
        EXPECT_EQ(s, -2);
        EXPECT_EQ(us, 0xBEEF);
        EXPECT_EQ(wc, u'\u00E9');
        EXPECT_EQ(i, -2);
        EXPECT_EQ(u, 0xDEADBEEFu);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(guid, cGUID(0x1A, 0x2B));
        bool flags[2];
        short shorts[2];
        char16_t text[2];
        float floats[1];
        int ints[2];
        block.Read(2, flags);
        block.Read(2, shorts);
        block.Read(2, text);
        block.Read(1, floats);
        block.Read(2, ints);
        block.Read(0, ints);
        EXPECT_FALSE(flags[0]);
        EXPECT_TRUE(flags[1]);
        EXPECT_EQ(shorts[1], -1);
        EXPECT_EQ(text[1], u'\u20AC');
        EXPECT_EQ(floats[0], -0.5f);
        EXPECT_EQ(ints[1], -7);
    }
    EXPECT_EQ(m_file.GetCurrentPos(), 76u);
    EXPECT_FALSE(m_file.HasFailed());
}

TEST_F(ReadBlockTest, UnknownVersionIsSkippedToEndOffsetPlusFour)
{
    BigEndianBytes b;
    Header(b, 32, 7).U32(1).U32(2).U32(3).BlockEnd();
    Open(b);
    TestRecord record;
    EXPECT_FALSE(record.Read(m_file, TestRecordPool()));
    EXPECT_EQ(m_file.GetCurrentPos(), 36u);
    EXPECT_FALSE(m_file.HasFailed()) << "an unknown version is not damage";
}

TEST_F(ReadBlockTest, NullMembersAndUncreatableTypesYieldNull)
{
    // Null, a type id of 5000, an id nobody registered, id 0: each is
    // skipped and the u32 after it reads as stored.
    BigEndianBytes b;
    Header(b, 112).U32(0xFFFFFFFF).U32(0xA1);
    for (uint32_t nId : {5000u, 1023u, 0u}) {
        b.U32(nId);
        uint32_t nStart = static_cast<uint32_t>(b.Size()) + 8; // after the file header
        Header(b, nStart + 16).U32(0x99).BlockEnd().U32(0xA1);
    }
    b.BlockEnd();
    Open(b);
    {
        cReadBlock block(m_file, 1, true);
        for (int i = 0; i < 4; ++i) {
            cBase* pObject = new (TestRecordPool()) TestRecord;
            block.CreateBase(TestRecordPool(), nullptr, pObject);
            EXPECT_EQ(pObject, nullptr) << i;
            EXPECT_EQ(TestRecord::s_nDestroyed, i + 1) << "the held object is deleted";
            unsigned int nAfter;
            block.Read(nAfter);
            EXPECT_EQ(nAfter, 0xA1u) << i;
        }
    }
    EXPECT_FALSE(m_file.HasFailed());
    EXPECT_EQ(m_file.GetCurrentPos(), m_file.GetSize());
}

TEST_F(ReadBlockTest, SkipBaseStepsOverMembers)
{
    BigEndianBytes b;
    Header(b, 52).U32(0xFFFFFFFF).U32(TestRecord::s_nTypeId);
    Header(b, 44).U32(0x55).BlockEnd().U32(0xA1).BlockEnd();
    Open(b);
    {
        cReadBlock block(m_file, 1, true);
        block.SkipBase();
        EXPECT_EQ(m_file.GetCurrentPos(), 24u) << "a null member is four bytes";
        block.SkipBase();
        unsigned int nAfter;
        block.Read(nAfter);
        EXPECT_EQ(nAfter, 0xA1u);
    }
    EXPECT_FALSE(m_file.HasFailed());
}

TEST_F(ReadBlockTest, CreateBaseReusesAnObjectOfTheStoredClassOnly)
{
    TestHolderRecord holder;
    holder.m_nValue = 3;
    holder.m_pMember = new (TestRecordPool()) TestRecord(&holder);
    static_cast<TestRecord*>(holder.m_pMember)->m_nValue = 0x77;
    {
        cFile out;
        ASSERT_TRUE(out.Create("w.bin"));
        holder.Write(out);
        out.Close(false);
    }
    ASSERT_TRUE(m_file.Open("w.bin"));
    TestHolderRecord reader;
    TestRecord* pKept = new (TestRecordPool()) TestRecord(&reader);
    reader.m_pMember = pKept;
    EXPECT_TRUE(reader.Read(m_file, TestRecordPool()));
    EXPECT_EQ(reader.m_pMember, pKept);
    EXPECT_EQ(pKept->m_nValue, 0x77u);
    EXPECT_EQ(TestRecord::s_nDestroyed, 0);
    m_file.Close(false);

    // Held as another class: deleted, and an object of the stored class
    // created in the pool, owned by the reader.
    ASSERT_TRUE(m_file.Open("w.bin"));
    delete reader.m_pMember;
    reader.m_pMember = new (TestRecordPool()) TestHolderRecord(&reader);
    TestRecord::s_nDestroyed = 0;
    EXPECT_TRUE(reader.Read(m_file, TestRecordPool()));
    EXPECT_EQ(TestRecord::s_nDestroyed, 1);
    ASSERT_NE(reader.m_pMember, nullptr);
    EXPECT_TRUE(reader.m_pMember->IsExactlyA(TestRecord::Type()));
    EXPECT_EQ(reader.m_pMember->GetOwner(), &reader);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(reader.m_pMember), TestRecordPool());
    EXPECT_EQ(static_cast<TestRecord*>(reader.m_pMember)->m_nValue, 0x77u);
    EXPECT_FALSE(m_file.HasFailed());
}

TEST_F(ReadBlockTest, ReadsStopAtTheBlocksEnd)
{
    // One u32 of content and a sibling block after it.
    BigEndianBytes b;
    Header(b, 24).U32(0x11).BlockEnd();
    Header(b, 44).U32(0x22).BlockEnd();
    Open(b);
    {
        cReadBlock block(m_file, 1, true);
        unsigned int n[2];
        block.Read(n[0]);
        block.Read(n[1]);
        EXPECT_EQ(n[0], 0x11u);
        EXPECT_EQ(n[1], 0u) << "the end marker is not content";
        EXPECT_TRUE(m_file.HasFailed());
        int values[4] = {1, 2, 3, 4};
        block.Read(4, values);
        EXPECT_EQ(values[3], 0);
    }
    EXPECT_EQ(m_file.GetCurrentPos(), 28u);
    cReadBlock sibling(m_file, 1, true);
    unsigned int n;
    sibling.Read(n);
    EXPECT_EQ(n, 0x22u) << "a sound block after a damaged one reads as stored";
}

// ---------------------------------------------------------------------------
// Damaged files. The sound file holds record A (a count, that many u32 and a
// polymorphic TestRecord) and record B (one u32):
//   8: A header (end 56)   20: count 2   24: 11   28: 22   32: type 1000
//  36: member header (end 52)   48: 0x55   52: member end   56: A end
//  60: B header (end 76)   72: 0xC0FFEE   76: B end

BigEndianBytes SoundFile()
{
    BigEndianBytes b;
    b.FileHeader();
    Header(b, 56).U32(2).U32(11).U32(22).U32(TestRecord::s_nTypeId);
    Header(b, 52).U32(0x55).BlockEnd().BlockEnd();
    Header(b, 76).U32(0xC0FFEE).BlockEnd();
    return b;
}

// Record A's reader, as a class's reader is written: its loop for the
// stored count also stops on the failure state.
bool ReadA(cFile& file, cBase*& rpMember)
{
    bool bRead;
    {
        cReadBlock block(file, 1, true);
        if (block.GetVersion() != 1) {
            block.Skip();
            return false;
        }
        unsigned int nCount;
        block.Read(nCount);
        for (unsigned int i = 0; i < nCount && !file.HasFailed(); ++i) {
            unsigned int nValue;
            block.Read(nValue);
        }
        bRead = block.ReadBase(TestRecordPool(), nullptr, rpMember);
    }
    // The block's own end is checked as it closes, after the reads above.
    return bRead && !file.HasFailed();
}

std::optional<unsigned int> ReadB(cFile& file)
{
    cReadBlock block(file, 1, true);
    if (block.GetVersion() != 1)
        return std::nullopt;
    unsigned int n;
    block.Read(n);
    return n;
}

void Put32(std::vector<uint8_t>& bytes, size_t nAt, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        bytes[nAt + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
}

TEST_F(ReadBlockTest, DamagedFilesFailCleanly)
{
    struct Case {
        char const* pWhat;
        size_t nTruncate; // 0: keep the whole file
        size_t nAt;       // where a word is replaced (0: nowhere)
        uint32_t nWord;
        bool bReadsA; // record A reads as sound
        bool bFails;  // the file's failure state is set
        bool bReadsB; // record B reads 0xC0FFEE afterwards
    } const cases[] = {
        {"sound", 0, 0, 0, true, false, true},
        {"truncated in A's header", 14, 0, 0, false, true, false},
        {"truncated in A's member", 40, 0, 0, false, true, false},
        {"truncated before B's end marker", 78, 0, 0, true, true, false},
        {"wrong begin marker", 0, 8, 0xBBBBBBBA, false, true, false},
        {"wrong end marker", 0, 56, 0xBEBEBEBF, false, true, true},
        {"wrong end marker of the member", 0, 52, 0, false, true, true},
        {"end offset beyond the file", 0, 12, 0x1000, false, true, false},
        {"end offset before the header's end", 0, 12, 16, false, true, false},
        {"end offset at the largest multiple of 4", 0, 12, 0xFFFFFFFC, false, true, false},
        {"end offset not a multiple of 4", 0, 12, 57, false, true, false},
        {"member ends beyond its record", 0, 40, 56, false, true, true},
        {"huge count", 0, 20, 0x7FFFFFFF, false, true, true},
        {"count beyond the content", 0, 20, 3, false, true, true},
        {"record ends before its content", 0, 12, 28, false, true, false},
        {"member of an unknown class", 0, 32, 5000, true, false, true},
        {"member of an out-of-range type id", 0, 32, 0xFFFFFFFE, true, false, true},
        {"record of an unknown version", 0, 16, 9, false, false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        std::vector<uint8_t> bytes = SoundFile().Get();
        if (c.nTruncate)
            bytes.resize(c.nTruncate);
        if (c.nAt)
            Put32(bytes, c.nAt, c.nWord);
        m_disc.PutFile("d.bin", bytes);
        cFile file;
        ASSERT_TRUE(file.Open("d.bin"));
        cBase* pMember = nullptr;
        EXPECT_EQ(ReadA(file, pMember), c.bReadsA);
        std::optional<unsigned int> b = ReadB(file);
        EXPECT_EQ(b == 0xC0FFEEu, c.bReadsB);
        EXPECT_EQ(file.HasFailed(), c.bFails);
        EXPECT_LE(file.GetCurrentPos(), file.GetSize());
        file.Close(true);
        delete pMember;
    }
}

TEST_F(ReadBlockTest, EveryTruncationAndCorruptedByteReadsWithoutHarm)
{
    // The sanitizer build proves that none of these reads outside the file
    // or the buffers; here each must end, and only the sound file reads whole.
    std::vector<uint8_t> const sound = SoundFile().Get();
    auto Read = [&](std::vector<uint8_t> const& bytes) {
        m_disc.PutFile("d.bin", bytes);
        cFile file;
        if (!file.Open("d.bin"))
            return false;
        cBase* pMember = nullptr;
        bool bA = ReadA(file, pMember);
        bool bB = ReadB(file) == 0xC0FFEEu;
        bool bWhole = bA && bB && !file.HasFailed();
        file.Close(true);
        delete pMember;
        return bWhole;
    };
    EXPECT_TRUE(Read(sound));
    for (size_t n = 0; n < sound.size(); ++n)
        EXPECT_FALSE(Read(std::vector<uint8_t>(sound.begin(), sound.begin() + n))) << "truncated at " << n;
    for (size_t i = 8; i < sound.size(); ++i) {
        for (uint8_t v : {0x00, 0x7F, 0xFF}) {
            std::vector<uint8_t> bytes = sound;
            if (bytes[i] == v)
                continue;
            bytes[i] = v;
            Read(bytes);
        }
    }
}

} // namespace

namespace {

// A damaged member fails its own read; the sound member after it still
// reports success although the file's failure state stays set.
TEST_F(ReadBlockTest, AMemberAfterADamagedOneReadsAsSound)
{
    BigEndianBytes b;
    Header(b, 68);
    b.U32(TestRecord::s_nTypeId);
    Header(b, 40).U32(5).U32(0xDEADBEEF); // wrong end marker
    b.U32(TestRecord::s_nTypeId);
    Header(b, 64).U32(7).BlockEnd();
    b.BlockEnd();
    Open(b);
    cBase* pFirst = nullptr;
    cBase* pSecond = nullptr;
    {
        cReadBlock block(m_file, 1, true);
        EXPECT_FALSE(block.ReadBase(TestRecordPool(), nullptr, pFirst));
        EXPECT_TRUE(block.ReadBase(TestRecordPool(), nullptr, pSecond));
    }
    Owned<cBase> const pFirstOwned(pFirst);
    Owned<cBase> const pSecondOwned(pSecond);
    EXPECT_TRUE(m_file.HasFailed());
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(static_cast<TestRecord*>(pSecond)->m_nValue, 7u);
    EXPECT_EQ(m_file.GetCurrentPos(), 72u);
}

} // namespace

namespace {

// A member whose creation gives no object (its pool has no memory left) is
// passed over like a member of a class that cannot be created, and reported.
TEST_F(ReadBlockTest, AMemberThatCannotBeAllocatedIsSkippedAndReported)
{
    BigEndianBytes b;
    Header(b, 48).U32(TestRecord::s_nTypeId);
    Header(b, 40).U32(0x55).U32(0xBEBEBEBE).U32(0xA1).U32(0xBEBEBEBE);
    Open(b);
    cStaticMemPool full("ReadBlockTest.full", 256, 0);
    while (full.GetAllocator()->Malloc(16, 4, __FILE__, __LINE__)) {}
    cBase* pMember = nullptr;
    {
        cReadBlock block(m_file, 1, true);
        EXPECT_FALSE(block.ReadBase(&full, nullptr, pMember));
        EXPECT_EQ(pMember, nullptr);
        unsigned int nAfter = 0;
        block.Read(nAfter);
        EXPECT_EQ(nAfter, 0xA1u);
    }
    EXPECT_FALSE(m_file.HasFailed()) << "a full pool is not damage";
    EXPECT_EQ(m_file.GetCurrentPos(), m_file.GetSize());
}

// A chain of nLevels holders, each one block (a value and the next holder as
// a polymorphic member), the innermost holding no member; then a trailer.
std::vector<uint8_t> NestedHolders(uint32_t nLevels)
{
    BigEndianBytes b;
    b.FileHeader();
    uint32_t const nFirst = 8;
    uint32_t const nLastEnd = nFirst + 20 * nLevels;
    for (uint32_t i = 0; i < nLevels; ++i) {
        // Level i's end marker follows those of the levels inside it.
        Header(b, nLastEnd + 4 * (nLevels - 1 - i)).U32(i);
        b.U32(i + 1 < nLevels ? TestHolderRecord::s_nTypeId : 0xFFFFFFFF);
    }
    for (uint32_t i = 0; i < nLevels; ++i)
        b.U32(0xBEBEBEBE);
    b.U32(0x5EE5EE5E);
    return b.Get();
}

// Nesting is bounded: a file at the limit reads, one level more fails as a
// damaged file does, and a file far deeper fails without exhausting the
// stack; the holder's next word is read where it is stored either way.
TEST_F(ReadBlockTest, NestingDeeperThanTheLimitFailsCleanly)
{
    struct Case {
        uint32_t nLevels;
        bool bReads;
    } const cases[] = {{cReadBlock::s_nMaxDepth, true}, {cReadBlock::s_nMaxDepth + 1, false}, {40000, false}};
    // Room for every level, so that only the bound ends the recursion.
    cDynamicMemPool pool("ReadBlockTest.nesting", 4u << 20, 0);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nLevels);
        m_disc.PutFile("n.bin", NestedHolders(c.nLevels));
        cFile file;
        ASSERT_TRUE(file.Open("n.bin"));
        uint32_t nDepth = 0;
        {
            TestHolderRecord holder;
            EXPECT_EQ(holder.Read(file, &pool), c.bReads);
            EXPECT_EQ(file.HasFailed(), !c.bReads);
            for (cBase const* p = &holder; p; p = static_cast<TestHolderRecord const*>(p)->m_pMember)
                ++nDepth;
        }
        // Past the limit the innermost holder made is left unread.
        EXPECT_EQ(nDepth, c.bReads ? c.nLevels : cReadBlock::s_nMaxDepth + 1);
        EXPECT_EQ(file.GetCurrentPos(), file.GetSize() - 4) << "the reader stands after the outermost block";
        file.Close(true);
    }
}

} // namespace

namespace {

// Records spread over several of the reader's buffers, their blocks and
// values straddling every buffer end at shifting offsets (the records' char
// runs vary their length), one array longer than a buffer, and a record that
// refuses its version and skips: each reads as stored and the file never
// fails.
TEST_F(ReadBlockTest, RecordsAcrossBufferEndsReadAsStored)
{
    using namespace SpreadRecords;
    {
        cFile file;
        ASSERT_TRUE(file.Create("r.bin"));
        SpreadRecords::Write(file, [](uint32_t i) { return i % 100 == 99 ? 9u : 1u; });
        file.Close(false);
    }
    cFile file;
    ASSERT_TRUE(file.Open("r.bin"));
    ASSERT_GT(file.GetSize(), 6 * cBufferedFile::s_nBufferSize);
    {
        cReadBlock all(file, 3, true);
        ASSERT_EQ(all.GetVersion(), 3u);
        for (uint32_t i = 0; i < kRecords; ++i)
            ASSERT_EQ(ReadRecord(file, i), i % 100 != 99) << "record " << i;
    }
    EXPECT_FALSE(file.HasFailed());
    EXPECT_EQ(file.GetCurrentPos(), file.GetSize() - 4) << "before the trailer";
    file.Close(true);
}

} // namespace

namespace {

// A member read as a field of one class: a stored object of another class
// is never made (nothing its construction does happens) and the read fails; an object of the
// field's class, a null member and a class that cannot be created read as
// ReadBase reads them. Each member is followed by a u32 that must read as
// stored, so the failed member's block is stepped over whole.
TEST_F(ReadBlockTest, ATypedMemberOfAnotherClassIsNeverMadeAndFails)
{
    struct Case {
        uint32_t nStoredId;
        bool bRead;
        bool bNull;
    };
    Case const cases[] = {
        {TestRecord::s_nTypeId, true, false},
        {TestHolderRecord::s_nTypeId, false, true},
        {0xFFFFFFFF, true, true},
        {1023, true, true},
    };
    BigEndianBytes b;
    // File header 8, block header 12, an id and a u32 per case, a 20-byte
    // block per stored object.
    uint32_t const nEnd = 8 + 12 + 4 * (4 + 4) + 3 * 20;
    Header(b, nEnd);
    for (Case const& c : cases) {
        b.U32(c.nStoredId);
        if (c.nStoredId != 0xFFFFFFFF) {
            uint32_t nStart = static_cast<uint32_t>(b.Size()) + 8;
            Header(b, nStart + 16).U32(0x99).BlockEnd();
        }
        b.U32(0xA1);
    }
    b.BlockEnd();
    Open(b);
    {
        cReadBlock block(m_file, 1, true);
        for (Case const& c : cases) {
            TestRecord::s_nDestroyed = 0;
            TestRecord* pField = nullptr;
            EXPECT_EQ(block.ReadBaseAs(TestRecordPool(), nullptr, pField), c.bRead) << c.nStoredId;
            EXPECT_EQ(pField == nullptr, c.bNull) << c.nStoredId;
            if (pField) {
                EXPECT_EQ(pField->m_nValue, 0x99u);
                delete pField;
            } else if (c.nStoredId == TestHolderRecord::s_nTypeId) {
                EXPECT_EQ(TestRecord::s_nDestroyed, 0) << "no object of the misplaced class is made";
            }
            unsigned int nAfter;
            block.Read(nAfter);
            EXPECT_EQ(nAfter, 0xA1u) << c.nStoredId;
        }
    }
    EXPECT_FALSE(m_file.HasFailed());
    EXPECT_EQ(m_file.GetCurrentPos(), m_file.GetSize());
}

// The held object is kept when it is of the stored class, and the typed
// create leaves a deleted member null for the holder to notice.
TEST_F(ReadBlockTest, TypedCreateKeepsAHeldMemberAndRefusesAnotherClass)
{
    BigEndianBytes b;
    Header(b, 68);
    b.U32(TestRecord::s_nTypeId);
    Header(b, 40).U32(0x42).BlockEnd();
    b.U32(TestHolderRecord::s_nTypeId);
    Header(b, 64).U32(0x43).BlockEnd();
    b.BlockEnd();
    Open(b);
    {
        cReadBlock block(m_file, 1, true);
        TestRecord* pKept = new (TestRecordPool()) TestRecord;
        TestRecord* pField = pKept;
        EXPECT_TRUE(block.CreateBaseAs(TestRecordPool(), nullptr, pField));
        EXPECT_EQ(pField, pKept);
        EXPECT_TRUE(pField->Read(m_file, TestRecordPool()));
        EXPECT_EQ(pField->m_nValue, 0x42u);
        TestRecord::s_nDestroyed = 0;
        EXPECT_FALSE(block.CreateBaseAs(TestRecordPool(), nullptr, pField));
        EXPECT_EQ(pField, nullptr);
        EXPECT_EQ(TestRecord::s_nDestroyed, 1) << "the held record; the misplaced holder is never made";
    }
    EXPECT_FALSE(m_file.HasFailed());
    EXPECT_EQ(m_file.GetCurrentPos(), m_file.GetSize());
}

} // namespace
