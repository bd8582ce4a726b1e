// The table column kinds: conversions of cells to and from numbers and
// texts, comparisons, rows beyond a column's cells, the file blocks with
// the string buffer's rows made whole, and the stream forms.
#include "script/gcTableColumn.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "tests/fixtures/script/TableFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ColumnTest = TableTest;

} // namespace

// A number goes into an integer cell by dropping its fraction, then keeping only as many low bits
// as the cell holds. It is not clamped to the cell's own range.
TEST_F(ColumnTest, NumbersKeepTheLowBitsOfATruncation)
{
    struct Case {
        float fSet;
        float fByte;
        float fShort;
    };
    // 300.7 becomes 300, or 0x12C, whose low byte 0x2C is 44. 40000 is 0x9C40, giving 0x40 or 64
    // as a byte and 40000 - 65536 = -25536 as a signed short. The results for 3e10 are the low
    // bits of 0x7FFFFFFF, the largest int. NaN gives 0.
    Case const cases[] = {
        {300.7f, 44.0f, 300.0f}, {-1.5f, 255.0f, -1.0f},      {40000.0f, 64.0f, -25536.0f},
        {3e10f, 255.0f, -1.0f},  {std::nanf(""), 0.0f, 0.0f}, {-0.9f, 0.0f, 0.0f},
    };
    for (Case const& c : cases) {
        Owned<gcTableColumnByte> pByte = Cells<gcTableColumnByte>({c.fSet});
        Owned<gcTableColumnShort> pShort = Cells<gcTableColumnShort>({c.fSet});
        EXPECT_EQ(pByte->Get(0), c.fByte) << c.fSet;
        EXPECT_EQ(pShort->Get(0), c.fShort) << c.fSet;
    }
    Owned<gcTableColumnByte> pByte = Cells<gcTableColumnByte>({0.0f, 0.0f});
    // Text follows the same rule as a number: 258 is 0x102, so 2 is left.
    pByte->Set(0, u"258", true);
    EXPECT_EQ(pByte->Get(0), 2.0f);
    EXPECT_EQ(Text(*pByte, 0), u"2");
    pByte->Set(1, 200.0f);
    EXPECT_EQ(Text(*pByte, 1), u"200");
    // Byte cells compare as unsigned. Read as signed, 200 would be -56 and the order would turn
    // round.
    EXPECT_EQ(pByte->Compare(0, 1), -1);
    EXPECT_EQ(pByte->Compare(1, 0), 1);
    Owned<gcTableColumnShort> pShort = Cells<gcTableColumnShort>({40000.0f, 5.0f});
    EXPECT_EQ(Text(*pShort, 0), u"-25536");
    EXPECT_EQ(pShort->Compare(0, 1), -1);
    pShort->Set(1, u"-7", false);
    EXPECT_EQ(pShort->Get(1), -7.0f);

    Owned<gcTableColumnFloat> pFloat = Cells<gcTableColumnFloat>({3.14159f, 1.0f, std::nanf("")});
    EXPECT_EQ(Text(*pFloat, 0), u"3.14");
    // The size counts the terminator, so 3 leaves room for two characters.
    EXPECT_EQ(Text(*pFloat, 0, 3), u"3.");
    // NaN is neither less nor greater than a number, so it compares equal to both 1 and 3.14,
    // although those two differ from each other.
    EXPECT_EQ(pFloat->Compare(1, 2), 0);
    EXPECT_EQ(pFloat->Compare(2, 0), 0);
    EXPECT_EQ(pFloat->Compare(0, 1), 1);
    pFloat->Set(1, u"2.5", true);
    EXPECT_EQ(pFloat->Get(1), 2.5f);
}

TEST_F(ColumnTest, GUIDsParseAndPrintSixteenDigits)
{
    Owned<gcTableColumnGUID> p = Cells<gcTableColumnGUID>({0.0f, 0.0f});
    EXPECT_EQ(p->Get(0), 0.0f);
    // The first eight hex digits fill the first word of the GUID and the last eight the second.
    p->Set(0, u"0000000A0000000B", true);
    cGUID guid;
    p->Get(0, &guid);
    EXPECT_EQ(guid, cGUID(10, 11));
    EXPECT_EQ(Text(*p, 0), u"0000000A0000000B");
    // The number form does not carry the GUID's value: it was 0 for the fresh cell and is 1 for
    // this one.
    EXPECT_EQ(p->Get(0), 1.0f);
    // A word that does not parse keeps its value.
    p->Set(0, u"A", true);
    p->Get(0, &guid);
    EXPECT_EQ(guid, cGUID(10, 11));
    p->Set(1, u"00000001FFFFFFFF", true);
    // One digit reaches only the first word, which becomes 2. The second has no digits to parse
    // and stays 0xFFFFFFFF.
    p->Set(1, u"2", true);
    p->Get(1, &guid);
    EXPECT_EQ(guid, cGUID(2, 0xFFFFFFFF));
    p->Set(1, u"zz", true);
    p->Get(1, &guid);
    EXPECT_EQ(guid, cGUID(2, 0xFFFFFFFF));
    // The first word decides: 10 is above 2, even though the second word 11 is far below
    // 0xFFFFFFFF.
    EXPECT_EQ(p->Compare(0, 1), 1);
    EXPECT_EQ(p->Compare(1, 1), 0);
}

TEST_F(ColumnTest, StringBuffersKeepTheirWidth)
{
    Owned<gcTableColumnStringBuffer> p(
        static_cast<gcTableColumnStringBuffer*>(gcTableColumnStringBuffer::New(&m_pool, nullptr)));
    p->m_nBufferSize = 8;
    p->SetSize(4);
    p->Set(0, u"abcdefghij", true);
    // The width of 8 includes the terminator, so ten characters are cut to seven. The caller's
    // size cuts further in the same way, as 4 does on the next line.
    EXPECT_EQ(Text(*p, 0), u"abcdefg");
    EXPECT_EQ(Text(*p, 0, 4), u"abc");
    p->Set(1, u"abc", true);
    p->Set(2, u"ABD", true);
    p->Set(3, u"ABC", true);
    // Case is ignored. By character code 'a' (0x61) comes after 'A' (0x41), and the result would
    // be positive.
    EXPECT_LT(p->Compare(1, 2), 0);
    EXPECT_EQ(p->Compare(1, 3), 0);
    EXPECT_EQ(p->Get(1), 0.0f);
}

TEST_F(ColumnTest, StringTableCellsAreItsEntries)
{
    Owned<gcStringTable> pStrings = Strings({u"Zebra", u"apple", nullptr});
    Owned<gcTableColumnStringTable> p(
        static_cast<gcTableColumnStringTable*>(gcTableColumnStringTable::New(&m_pool, nullptr)));
    // Until a table is set the column is invalid, yet it can still be read: texts are empty and
    // rows compare equal.
    EXPECT_FALSE(p->IsValid());
    EXPECT_EQ(Text(*p, 0), u"");
    EXPECT_EQ(p->Compare(0, 1), 0);
    p->m_table = cHandleT<gcStringTable>(pStrings.get());
    EXPECT_TRUE(p->IsValid());
    EXPECT_EQ(p->GetContainer(), pStrings.get());
    EXPECT_EQ(Text(*p, 0), u"Zebra");
    // A row without an entry, or beyond the entries, reads the empty text.
    EXPECT_EQ(Text(*p, 2), u"");
    EXPECT_EQ(Text(*p, 7), u"");
    // Case is ignored here too; by character code 'Z' would come before 'a'.
    EXPECT_GT(p->Compare(0, 1), 0);
    // A row without an entry compares as the empty text, so it comes before any real text and
    // equals a row beyond the end.
    EXPECT_LT(p->Compare(2, 1), 0);
    EXPECT_EQ(p->Compare(2, 7), 0);

    // The key starts with a recognisable handle, so the check after Get shows that a row without
    // an entry leaves the caller's key untouched.
    gcStringKey key{cHandleT<gcStringTable>(), cSubHandleT<gcString>{0x1234}};
    p->Get(7, &key);
    EXPECT_EQ(key.m_subHandle.m_nSubHandle, 0x1234u);
    p->Get(1, &key);
    EXPECT_EQ(key.Get(), pStrings.get());
    EXPECT_EQ(key.m_subHandle, pStrings->m_strings[1]->GetHandle());

    // Scripts never change the string table; a load does.
    p->Set(0, u"Yak", true);
    EXPECT_EQ(Text(*p, 0), u"Zebra");
    p->Set(0, u"Yak", false);
    EXPECT_EQ(Text(*p, 0), u"Yak");
    // The column holds no cells of its own, so resizing it resizes the string table, here from 3
    // entries to 5.
    p->SetSize(5);
    EXPECT_EQ(pStrings->m_strings.GetSize(), 5);
}

TEST_F(ColumnTest, RowsBeyondAColumnsCellsReadEmptyAndTakeNoSet)
{
    Owned<gcTableColumnByte> pByte = Cells<gcTableColumnByte>({5.0f});
    // Set never grows a column; only the one existing cell remains.
    pByte->Set(3, 9.0f);
    EXPECT_EQ(pByte->m_cells.GetSize(), 1);
    EXPECT_EQ(pByte->Get(3), 0.0f);
    EXPECT_EQ(Text(*pByte, 3), u"0");
    // The missing cell counts as 0, which is below 5.
    EXPECT_EQ(pByte->Compare(3, 0), -1);
    Owned<gcTableColumnGUID> pGUID = Cells<gcTableColumnGUID>({});
    pGUID->Set(0, u"1", true);
    EXPECT_EQ(pGUID->Get(0), 0.0f);
    Owned<gcTableColumnStringBuffer> pBuffer(
        static_cast<gcTableColumnStringBuffer*>(gcTableColumnStringBuffer::New(&m_pool, nullptr)));
    pBuffer->Set(0, u"x", true);
    EXPECT_EQ(Text(*pBuffer, 0), u"");
    // The base text: nothing for a size of 0.
    EXPECT_EQ(Text(*pBuffer, 0, 0), u"unchanged");
}

TEST_F(ColumnTest, BlocksReadBack)
{
    Owned<gcTableColumnShort> pShort = Cells<gcTableColumnShort>({1.0f, -2.0f, 3.0f});
    BigEndianBytes expected;
    // The first number of each BlockBegin is the file offset where that block ends. The count lies
    // at 36 and the three shorts at 40 to 45, padded to 48. -2 is stored as 0xFFFE.
    expected.FileHeader().BlockBegin(48, 1).BlockBegin(32, 1).BlockEnd().U32(3).U16(1).U16(0xFFFE).U16(3);
    expected.Pad4().BlockEnd().BlockBegin(64, 9).BlockEnd().FileTrailer();
    FileBytes const bytes = Write([&](cFile& file) { pShort->Write(file); });
    EXPECT_EQ(bytes, expected.Get());
    Owned<gcTableColumnShort> pBack = Cells<gcTableColumnShort>({});
    ASSERT_TRUE(Read(bytes, *pBack));
    ASSERT_EQ(pBack->m_cells.GetSize(), 3);
    EXPECT_EQ(pBack->Get(1), -2.0f);

    // A count that the block cannot hold fails before anything is sized.
    FileBytes big = bytes;
    // Byte 36 is the high byte of the big-endian count, which turns from 3 into 0x0F000003.
    big[36] = 0x0F;
    EXPECT_FALSE(Read(big, *pBack));
    EXPECT_EQ(pBack->m_cells.GetSize(), 3);
    // Another base version fails.
    FileBytes base = bytes;
    // Byte 31 is the low byte of the inner block's version, written above as BlockBegin(32, 1).
    base[31] = 2;
    EXPECT_FALSE(Read(base, *pBack));

    struct Kind {
        gcTableColumn* pColumn;
        gcTableColumn* pBack;
    };
    Owned<gcTableColumnByte> pByte = Cells<gcTableColumnByte>({200.0f});
    Owned<gcTableColumnFloat> pFloat = Cells<gcTableColumnFloat>({0.25f});
    Owned<gcTableColumnGUID> pGUID = Cells<gcTableColumnGUID>({0.0f});
    pGUID->Set(0, u"0000000100000002", true);
    Owned<gcTableColumnByte> pByteBack = Cells<gcTableColumnByte>({});
    Owned<gcTableColumnFloat> pFloatBack = Cells<gcTableColumnFloat>({});
    Owned<gcTableColumnGUID> pGUIDBack = Cells<gcTableColumnGUID>({});
    // Comparing texts lets one loop serve all three kinds, and 0.25 loses nothing at two decimals.
    for (Kind const& k : {Kind{pByte.get(), pByteBack.get()}, Kind{pFloat.get(), pFloatBack.get()},
                          Kind{pGUID.get(), pGUIDBack.get()}}) {
        ASSERT_TRUE(RoundTrip(*k.pColumn, *k.pBack)) << k.pColumn->GetType()->GetClassName();
        EXPECT_EQ(Text(*k.pBack, 0), Text(*k.pColumn, 0));
    }
}

TEST_F(ColumnTest, StringBufferRowsAreMadeWholeAfterARead)
{
    // Buffer size 4; a row of 6 characters, one of 2 without a terminator.
    BigEndianBytes v2;
    v2.FileHeader().BlockBegin(60, 2).BlockBegin(32, 1).BlockEnd().U32(4).U32(2);
    v2.U32(6).Bytes({'a', 'b', 'c', 'd', 'e', 'f'}).U32(2).Bytes({'x', 'y'}).BlockEnd();
    v2.BlockBegin(76, 9).BlockEnd().FileTrailer();
    Owned<gcTableColumnStringBuffer> p(
        static_cast<gcTableColumnStringBuffer*>(gcTableColumnStringBuffer::New(&m_pool, nullptr)));
    ASSERT_TRUE(Read(v2.Get(), *p));
    ASSERT_EQ(p->m_rows.GetSize(), 2);
    // Both rows end up exactly 4 wide with a terminator in the last place: the long one is cut to
    // "abc" and the short one is filled up.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(p->m_rows[i].GetSize(), 4);
        EXPECT_EQ(p->m_rows[i][3], '\0');
    }
    EXPECT_EQ(Text(*p, 0), u"abc");
    EXPECT_EQ(Text(*p, 1), u"xy");
    p->Set(1, u"long text", true);
    EXPECT_EQ(Text(*p, 1), u"lon");

    // Version 1: the buffer size only; the rows stay, made that wide.
    BigEndianBytes v1;
    v1.FileHeader().BlockBegin(40, 1).BlockBegin(32, 1).BlockEnd().U32(16).BlockEnd();
    v1.BlockBegin(56, 9).BlockEnd().FileTrailer();
    // This reads into the column that already holds two rows, because version 1 brings none of its
    // own. They widen from 4 to 16 and keep their text.
    ASSERT_TRUE(Read(v1.Get(), *p));
    EXPECT_EQ(p->m_nBufferSize, 16);
    EXPECT_EQ(p->m_rows[0].GetSize(), 16);
    EXPECT_EQ(Text(*p, 0), u"abc");

    // A buffer size the stored rows cannot have fails before the rows are
    // sized to it.
    FileBytes wide = v2.Get();
    // The buffer size lies at bytes 36 to 39, so this makes it 0x005D0004, about six million. The
    // failed read must leave the size of 16 and the old rows in place.
    wide[37] = 0x5D;
    EXPECT_FALSE(Read(wide, *p));
    EXPECT_EQ(p->m_nBufferSize, 16);
    EXPECT_EQ(Text(*p, 0), u"abc");

    // A buffer size below 1 holds no text.
    FileBytes zero = v2.Get();
    // The low byte of the buffer size goes from 4 to 0. The read succeeds, but later sets store
    // nothing and all rows compare equal.
    zero[39] = 0;
    ASSERT_TRUE(Read(zero, *p));
    EXPECT_EQ(Text(*p, 0), u"");
    p->Set(0, u"x", true);
    EXPECT_EQ(Text(*p, 0), u"");
    EXPECT_EQ(p->Compare(0, 1), 0);
}

TEST_F(ColumnTest, StreamFormsReadBackAndCheckTheirCounts)
{
    Owned<gcTableColumnByte> pByte = Cells<gcTableColumnByte>({7.0f, 1.0f, 0.0f});
    Owned<gcTableColumnStringBuffer> pBuffer(
        static_cast<gcTableColumnStringBuffer*>(gcTableColumnStringBuffer::New(&m_pool, nullptr)));
    pBuffer->m_nBufferSize = 5;
    pBuffer->SetSize(2);
    pBuffer->Set(1, u"hey", true);
    uint8_t buffer[256] = {};
    // Both columns go into one stream without a gap, so they must be read back in the order they
    // were written.
    cOutStream out(buffer, sizeof buffer);
    pByte->Write(out);
    pBuffer->Write(out);
    ASSERT_FALSE(out.m_bOverflow);

    Owned<gcTableColumnByte> pByteBack = Cells<gcTableColumnByte>({});
    Owned<gcTableColumnStringBuffer> pBufferBack(
        static_cast<gcTableColumnStringBuffer*>(gcTableColumnStringBuffer::New(&m_pool, nullptr)));
    // Incoming rows are checked against the reader's own width, so it has to be set before Read.
    pBufferBack->m_nBufferSize = 5;
    // The bit position is rounded up to whole bytes, so that a last, partly filled byte is still
    // read.
    cInStream in(buffer, (out.m_nBitPos + 7) / 8);
    EXPECT_TRUE(pByteBack->Read(in));
    EXPECT_TRUE(pBufferBack->Read(in));
    EXPECT_EQ(pByteBack->m_cells.GetSize(), 3);
    EXPECT_EQ(pByteBack->Get(0), 7.0f);
    EXPECT_EQ(Text(*pBufferBack, 1), u"hey");

    // A count beyond the bits left fails before anything is sized.
    uint8_t hostile[8] = {};
    cOutStream bad(hostile, sizeof hostile);
    // A million cells cannot fit in a buffer of 64 bits. The earlier three cells must survive the
    // failed read.
    bad.Write(1000000, 32, true);
    cInStream badIn(hostile, sizeof hostile);
    EXPECT_FALSE(pByteBack->Read(badIn));
    EXPECT_EQ(pByteBack->m_cells.GetSize(), 3);
    cInStream badRows(hostile, sizeof hostile);
    EXPECT_FALSE(pBufferBack->Read(badRows));
    // Rows the bits left cannot hold at the buffer's width fail too.
    uint8_t wide[8] = {};
    cOutStream wideOut(wide, sizeof wide);
    // Four rows would pass a check of the count alone. At a width of 1000 they could need up to
    // 4000 characters, far more than the 64 bits here.
    wideOut.Write(4, 32, true);
    pBufferBack->m_nBufferSize = 1000;
    cInStream wideIn(wide, sizeof wide);
    EXPECT_FALSE(pBufferBack->Read(wideIn));
}
