// String tables and strings: registration, the sub-handle lookups and the
// text key, in-memory editing, the file blocks of both classes, copies and
// reference walks.
#include "script/gcStringTable.h"

#include "core/cEndian.h"
#include "core/cRand.h"
#include "script/gcEnumeration.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/fixtures/script/TableFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Sub = cSubHandleT<gcString>;

std::u16string TextOf(gcString const* pString)
{
    return pString && pString->GetText() ? std::u16string(pString->GetText()) : std::u16string(u"<none>");
}

// A whole file holding one string block of nVersion (its length word, then
// body, then the sub-handle) and the marker block.
std::vector<uint8_t> StringFile(uint32_t nVersion, uint32_t nLength, std::initializer_list<uint8_t> body,
                                uint32_t nSubHandle)
{
    // A block stores the file position where its content ends. The file header takes 8 bytes and
    // the begin marker, end position and version 12 more, hence 20; then come the length, the body
    // and the sub-handle. A body of 4 bytes gives 32.
    uint32_t const nEnd = 20 + 4 + static_cast<uint32_t>(body.size()) + 4;
    BigEndianBytes b;
    b.FileHeader().BlockBegin(nEnd, nVersion).U32(nLength).Bytes(body).U32(nSubHandle).BlockEnd();
    // The first block's end marker takes 4 bytes and this block's own head 12. It has no content,
    // so its end is 16 further on.
    b.BlockBegin(nEnd + 16, 9).BlockEnd().FileTrailer();
    return b.Get();
}

// Callback for VisitReferences: pData is the vector handed to the walk, and each reference
// reported is added to it as a pair of holder and target.
void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

class StringTableTest : public TableTest {
protected:
    // Makes a string that belongs to no table, for tests that read or write a lone string block.
    Owned<gcString> NewString() { return Owned<gcString>(static_cast<gcString*>(gcString::New(&m_pool, nullptr))); }
};

} // namespace

TEST_F(StringTableTest, RegistersBothClassesAndStartsEmpty)
{
    // The number itself is checked because it is file data: a table stores this id in front of
    // each string.
    EXPECT_EQ(gcString::Type()->GetTypeId(), 135u);
    EXPECT_EQ(gcString::Type()->GetParentType(), cBase::Type());
    EXPECT_EQ(gcStringTable::Type()->GetTypeId(), 284u);
    EXPECT_EQ(gcStringTable::Type()->GetParentType(), cObject::Type());
    EXPECT_STREQ(gcStringTable::Type()->GetDataDir(), "StringTables");
    EXPECT_STREQ(gcStringTable::Type()->GetFileExt(), "stb");

    Owned<gcStringTable> pTable(static_cast<gcStringTable*>(gcStringTable::New(&m_pool, nullptr)));
    ASSERT_NE(pTable.get(), nullptr);
    EXPECT_NE(pTable->GetFlags() & cObject::FLAG_LANGUAGE, 0u) << "the file lies below the language folder";
    EXPECT_TRUE(pTable->m_bTableFlag);
    EXPECT_EQ(pTable->m_strings.GetSize(), 0);

    Owned<gcString> pString = NewString();
    ASSERT_NE(pString.get(), nullptr);
    // A sub-handle comes from being placed in a table, so a new string has the empty one.
    EXPECT_EQ(pString->GetHandle(), Sub{});
    EXPECT_EQ(pString->m_link, gcStringKey{});
    EXPECT_EQ(pString->GetText(), nullptr);
    // Starts nonempty, so an empty result shows that GetName wrote the terminator even without a
    // text.
    char name[8] = "x";
    pString->GetName(name);
    EXPECT_STREQ(name, "");
}

TEST_F(StringTableTest, LookupsNeedTheExactWordAndATargetInsideTheTable)
{
    // Slots 0, 1 and 3 hold strings and slot 2 is empty, so an offset can land on a string, on a
    // gap or outside.
    Owned<gcStringTable> pTable = Strings({u"zero", u"one", nullptr, u"three"});
    uint32_t const nThree = pTable->m_strings[3]->GetHandle().m_nSubHandle;
    uint32_t const nZero = pTable->m_strings[0]->GetHandle().m_nSubHandle;
    // Flips one bit of the upper half: the index is still 3, but the word is no longer the one the
    // string holds.
    uint32_t const nWrongMagic = nThree ^ 0x00020000u;
    struct Case {
        uint32_t nWord;
        int nOffset;
        int nFound; // the index found, or -1
        int nGiven; // the index whose sub-handle GetSubObjectHandle gives, or -1
    };
    // The word must match its own slot first, and only then is the offset added. From slot 3, -3
    // gives slot 0, -4 gives -1 and 1 gives 4, both outside. The wrong word with -3 and slot 7
    // with -7 would both land on slot 0, yet fail because their starting slot doesn't match.
    Case const cases[] = {
        {nThree, 0, 3, 3},
        {nThree, -3, 0, 0},
        {nThree, -4, -1, -1},
        {nThree, 1, -1, -1},
        {nThree, -1, -1, -1}, // the empty slot: not found, the word 0
        {nWrongMagic, -3, -1, -1},
        {nThree | 0x80000000u, 0, -1, -1},
        {0, 0, -1, -1},
        {0, 1, -1, -1},
        {(nZero & 0xFFFF0000u) | 7u, -7, -1, -1}, // base beyond the table
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nWord << std::dec << " offset " << c.nOffset);
        gcString* pFound = pTable->GetSubObject(Sub{c.nWord}, c.nOffset);
        EXPECT_EQ(pFound, c.nFound < 0 ? nullptr : pTable->m_strings[c.nFound]);
        EXPECT_EQ(pTable->IsValid(Sub{c.nWord}, c.nOffset), c.nFound >= 0);
        gcStringKey const key = pTable->GetSubObjectHandle(Sub{c.nWord}, c.nOffset);
        // The key names the table even when nothing is found; only its sub-handle is 0. Callers
        // can't tell failure from the table part.
        EXPECT_EQ(key.m_handle.Get(), pTable.get());
        EXPECT_EQ(key.m_subHandle.m_nSubHandle,
                  c.nGiven < 0 ? 0u : pTable->m_strings[c.nGiven]->GetHandle().m_nSubHandle);
    }

    // A word of 0 is compared as a word by GetSubObjectHandle: an element at
    // index 0 whose sub-handle is 0 (never placed) answers to it, while
    // GetSubObject still refuses it.
    Owned<gcStringTable> pUnplaced = Strings({nullptr, nullptr});
    // Built by hand rather than through the table's Set, so the string keeps sub-handle 0.
    gcString* pLoose = new (&m_pool) gcString(pUnplaced.get());
    pLoose->m_text.SetSize(1, u'\0');
    pUnplaced->m_strings.Set(0, pLoose);
    pUnplaced->m_strings.Set(1, [&] {
        gcString* p = new (&m_pool) gcString(pUnplaced.get());
        // Index 1 with the tag 5, the word expected back when stepping one on from slot 0.
        p->m_subHandle = Sub{0x00050001u};
        return p;
    }());
    EXPECT_EQ(pUnplaced->GetSubObject(Sub{0}, 1), nullptr);
    EXPECT_FALSE(pUnplaced->IsValid(Sub{0}, 0));
    // Slot 0 holds the word 0 and 0 was asked for, so the comparison succeeds and the offset leads
    // to slot 1. GetSubObject refuses a word of 0 before any comparison, so the two functions
    // differ only here.
    EXPECT_EQ(pUnplaced->GetSubObjectHandle(Sub{0}, 1).m_subHandle, Sub{0x00050001u});
}

TEST_F(StringTableTest, TextKeyResolvesThroughALiveTableOnly)
{
    Owned<gcStringTable> pTable = Strings({u"a", u"b"});
    gcStringKey const key{cHandleT<gcStringTable>(pTable.get()), pTable->m_strings[0]->GetHandle()};
    EXPECT_EQ(key.Get(), pTable.get());
    EXPECT_EQ(key.GetSubObject(1), pTable->m_strings[1]);
    // Offset 2 from slot 0 is just past the table's two slots.
    EXPECT_EQ(key.GetSubObject(2), nullptr);
    gcStringKey const copy = key;
    EXPECT_EQ(copy, key);

    // Deletes the table while the key still names it. The key holds a handle and not a pointer, so
    // it can notice that the table is gone.
    pTable.reset();
    EXPECT_EQ(key.Get(), nullptr);
    EXPECT_EQ(key.GetSubObject(0), nullptr) << "a stale table gives null";
}

TEST_F(StringTableTest, SetMakesKeepsAndDeletesStrings)
{
    Owned<gcStringTable> pTable = Strings({nullptr, nullptr, nullptr});
    uint32_t nDraw = 0;
    {
        // Puts the random generator at a fixed place and takes the number that comes next from
        // there.
        IRandAt at(0x1234567u, 40);
        nDraw = cIRand();
    }
    {
        // The same place again, so the number Set draws for the new sub-handle equals nDraw.
        IRandAt at(0x1234567u, 40);
        pTable->Set(2, u"new");
    }
    gcString* pString = pTable->m_strings[2];
    ASSERT_NE(pString, nullptr);
    // The index goes into the low half; the high half is 15 bits of the draw with bit 0 forced on,
    // so it is never 0. A draw of 0x8000 would give the tag 1 and the word 0x00010002. Without the
    // forced bit, slot 0 could get the word 0, which means no string.
    EXPECT_EQ(pString->GetHandle().m_nSubHandle, 2u | (((nDraw & 0x7FFFu) | 1u) << 16));
    EXPECT_EQ(pString->GetOwner(), pTable.get());
    EXPECT_EQ(TextOf(pString), u"new");
    EXPECT_EQ(pString->m_text.GetSize(), 4) << "the terminator is stored";

    Sub const handle = pString->GetHandle();
    // Replacing a text keeps both the object and its sub-handle, so keys held elsewhere go on
    // naming this string.
    pTable->Set(2, u"longer text");
    EXPECT_EQ(pTable->m_strings[2], pString);
    EXPECT_EQ(pString->GetHandle(), handle);
    EXPECT_EQ(TextOf(pString), u"longer text");

    pTable->Set(0, u"");
    pTable->Set(1, nullptr);
    EXPECT_EQ(pTable->m_strings[0], nullptr) << "an empty text on an empty slot changes nothing";
    EXPECT_EQ(pTable->m_strings[1], nullptr);

    // An empty text on a filled slot deletes the string but leaves the slot, so other strings keep
    // their indices.
    pTable->Set(2, u"");
    EXPECT_EQ(pTable->m_strings[2], nullptr);
    EXPECT_FALSE(pTable->IsValid(handle, 0)) << "keys to a deleted string stop being valid";
}

TEST_F(StringTableTest, VersionThreeBlockWidensItsBytes)
{
    Owned<gcString> pString = NewString();
    // Version 3 stores one byte per character, and the length 4 counts the terminator.
    ASSERT_TRUE(Read(StringFile(3, 4, {0x48, 0x69, 0x21, 0x00}, 0x00030002u), *pString));
    EXPECT_EQ(TextOf(pString.get()), u"Hi!");
    EXPECT_EQ(pString->m_text.GetSize(), 4);
    EXPECT_EQ(pString->GetHandle().m_nSubHandle, 0x00030002u);

    // A byte of 0x80 or more widens sign-extended, as the core's copy does.
    Owned<gcString> pHigh = NewString();
    ASSERT_TRUE(Read(StringFile(3, 4, {0x41, 0xE9, 0x42, 0x00}, 1), *pHigh));
    // Sign-extended, 0xE9 becomes 0xFFE9 and not 0x00E9, so characters beyond ASCII in such a
    // block don't come out as their Latin-1 code points.
    EXPECT_EQ(pHigh->m_text[1], cWiden(static_cast<char>(0xE9)));
}

TEST_F(StringTableTest, VersionFourBlockLeavesTheNewerFieldsAsTheyWere)
{
    Owned<gcString> pString = NewString();
    // Version 4 stores two bytes per character. Three characters take 6 bytes, so two more zero
    // bytes pad the text to a multiple of 4 before the sub-handle.
    ASSERT_TRUE(Read(StringFile(4, 3, {0x00, 0x4F, 0x00, 0x6B, 0x00, 0x00, 0, 0}, 0x00070000u), *pString));
    EXPECT_EQ(TextOf(pString.get()), u"Ok");
    // The block ends after the sub-handle, so the links and the second text keep what the
    // constructor gave them.
    EXPECT_EQ(pString->m_link, gcStringKey{});
    EXPECT_EQ(pString->m_secondLinkObject.Get(), nullptr);
    EXPECT_EQ(pString->m_secondText.GetSize(), 0);
}

TEST_F(StringTableTest, VersionFiveBlockHasTheStoredLayout)
{
    Owned<gcString> pString = NewString();
    pString->m_text.SetSize(4, u'\0');
    // Copies four characters, the terminator included, since the array stores it.
    std::copy_n(u"Hi!", 4, pString->m_text.GetData());
    pString->m_subHandle = Sub{0x00350002u};
    // Only the word is set. The link's table stays empty, so the bytes show how an empty reference
    // is written next to a nonzero word.
    pString->m_link.m_subHandle = Sub{0x1234u};
    pString->m_nSecondLinkWord = 0x77;
    pString->m_secondText.SetSize(2, u'\0');
    pString->m_secondText[0] = u'Z';

    BigEndianBytes expected;
    // The end position 60 is the 20 bytes of the heads, 16 for the text and its sub-handle, 16 for
    // the two links and 8 for the second text.
    expected.FileHeader().BlockBegin(60, 5).U32(4).U16('H').U16('i').U16('!').U16(0).U32(0x00350002u);
    // An empty object reference is written as two 16-bit words of 0xFFFF; the link's word follows
    // it.
    expected.U16(0xFFFF).U16(0xFFFF).U32(0x1234u).U16(0xFFFF).U16(0xFFFF).U32(0x77);
    expected.U32(2).U16('Z').U16(0).BlockEnd();
    expected.BlockBegin(76, 9).BlockEnd().FileTrailer();
    FileBytes const bytes = Write([&](cFile& file) { pString->Write(file); });
    EXPECT_EQ(bytes, expected.Get());

    Owned<gcString> pBack = NewString();
    ASSERT_TRUE(Read(bytes, *pBack));
    EXPECT_EQ(TextOf(pBack.get()), u"Hi!");
    EXPECT_EQ(pBack->GetHandle(), Sub{0x00350002u});
    EXPECT_EQ(pBack->m_link.m_subHandle, Sub{0x1234u});
    EXPECT_EQ(pBack->m_nSecondLinkWord, 0x77u);
    ASSERT_EQ(pBack->m_secondText.GetSize(), 2);
    EXPECT_EQ(pBack->m_secondText[0], u'Z');

    // The versions just outside 3 to 5, which the reader accepts.
    for (uint32_t nVersion : {2u, 6u}) {
        FileBytes other = bytes;
        // The version word lies at 16, behind the 8 byte file header, the begin marker and the end
        // position.
        cStoreBigEndian(other.data() + 16, nVersion);
        Owned<gcString> pRefused = NewString();
        EXPECT_FALSE(Read(other, *pRefused)) << nVersion << ": skipped, the marker block read next";
        EXPECT_EQ(pRefused->GetText(), nullptr);
    }
}

TEST_F(StringTableTest, DamagedTextLengthsAreRefusedOrEnded)
{
    struct Case {
        uint32_t nVersion;
        uint32_t nLength;
    };
    // Twelve bytes follow the length: four characters and the sub-handle.
    for (Case const c : {Case{4, 7}, Case{4, 0x7FFFFFFFu}, Case{3, 13}, Case{3, 0x40000000u}}) {
        SCOPED_TRACE(testing::Message() << c.nVersion << " " << c.nLength);
        Owned<gcString> pString = NewString();
        // Gives the string a text beforehand, so the test can see that a refused length leaves
        // both the old array and its contents alone.
        pString->m_text.SetSize(2, u'\0');
        pString->m_text[0] = u'x';
        char16_t const* pBefore = pString->m_text.GetData();
        EXPECT_FALSE(Read(StringFile(c.nVersion, c.nLength, {0, 0x41, 0, 0x42, 0, 0x43, 0, 0}, 1), *pString));
        EXPECT_EQ(pString->m_text.GetData(), pBefore) << "nothing was allocated";
        EXPECT_EQ(TextOf(pString.get()), u"x");
    }

    // A stored text that does not end in 0 gets a 0 as its last character.
    Owned<gcString> pOpen = NewString();
    // The length 2 covers A and B with no terminator. B is overwritten with 0 and the array stays
    // at two characters, so the last character is lost rather than the array enlarged.
    ASSERT_TRUE(Read(StringFile(4, 2, {0, 0x41, 0, 0x42}, 1), *pOpen));
    ASSERT_EQ(pOpen->m_text.GetSize(), 2);
    EXPECT_EQ(TextOf(pOpen.get()), u"A");
    Owned<gcString> pNarrow = NewString();
    ASSERT_TRUE(Read(StringFile(3, 4, {0x41, 0x42, 0x43, 0x44}, 1), *pNarrow));
    EXPECT_EQ(TextOf(pNarrow.get()), u"ABC");

    // A length of 0 or less leaves no array.
    Owned<gcString> pNone = NewString();
    // A text already present must be removed by the read, not left standing behind a block that
    // says there is none.
    pNone->m_text.SetSize(3, u'q');
    // As a signed number the length is -1. No characters are stored for it, so the sub-handle
    // follows the length directly.
    ASSERT_TRUE(Read(StringFile(4, 0xFFFFFFFFu, {}, 1), *pNone));
    EXPECT_EQ(pNone->GetText(), nullptr);
}

TEST_F(StringTableTest, GetNameNarrowsAtMostSeventyNineCharacters)
{
    Owned<gcStringTable> pTable = Strings({nullptr});
    std::u16string const longText(100, u'w');
    pTable->Set(0, longText.c_str());
    char name[128];
    // Filled with a mark so that writing too far shows up.
    std::fill(std::begin(name), std::end(name), '#');
    pTable->m_strings[0]->GetName(name);
    EXPECT_EQ(std::string(name), std::string(79, 'w'));
    // The 79 characters and the terminator take places 0 to 79, so callers need a buffer of 80 and
    // place 80 stays untouched.
    EXPECT_EQ(name[80], '#');
}

TEST_F(StringTableTest, TableReadsBackItsStringsAndFlag)
{
    Owned<gcStringTable> pSource = Strings({u"first", nullptr, u"third"});
    // A new table has the flag on, so reading back false proves that the value came from the file.
    pSource->m_bTableFlag = false;
    Owned<gcStringTable> pSecond = Strings({u"other"});
    pSource->m_strings[0]->m_link = pSecond->GetSubObjectHandle(pSecond->m_strings[0]->GetHandle(), 0);
    FileBytes const bytes = Write([&](cFile& file) { pSource->Write(file); });

    Owned<gcStringTable> pBack(static_cast<gcStringTable*>(gcStringTable::New(&m_pool, nullptr)));
    ASSERT_TRUE(Read(bytes, *pBack));
    EXPECT_FALSE(pBack->m_bTableFlag);
    ASSERT_EQ(pBack->m_strings.GetSize(), 3);
    EXPECT_EQ(TextOf(pBack->m_strings[0]), u"first");
    EXPECT_EQ(pBack->m_strings[1], nullptr);
    EXPECT_EQ(TextOf(pBack->m_strings[2]), u"third");
    // The sub-handle is read from the file and not drawn anew; otherwise keys stored in other
    // files would stop matching after a load.
    EXPECT_EQ(pBack->m_strings[2]->GetHandle(), pSource->m_strings[2]->GetHandle());
    EXPECT_EQ(pBack->m_strings[0]->GetOwner(), pBack.get());
    EXPECT_EQ(pBack->m_strings[0]->m_link.m_subHandle, pSecond->m_strings[0]->GetHandle());

    // Version 1 has no flag: the table's own stays. The flag is the last
    // word of the table's content (a byte padded to 4) before its end
    // marker, which the marker block and the trailer follow.
    size_t const nFlagAt = bytes.size() - 28;
    // The flag was written as false, so any other value means the position is wrong and the edits
    // below would damage something else.
    ASSERT_EQ(BigEndianWordAt(bytes, nFlagAt), 0u);
    FileBytes versionOne = bytes;
    versionOne.erase(versionOne.begin() + static_cast<std::ptrdiff_t>(nFlagAt),
                     versionOne.begin() + static_cast<std::ptrdiff_t>(nFlagAt + 4));
    // The table's content is now 4 bytes shorter, so its stored end position must drop by 4, or
    // the reader would look for the end marker too far on.
    cStoreBigEndian(versionOne.data() + 12, BigEndianWordAt(bytes, 12) - 4);
    cStoreBigEndian(versionOne.data() + 16, 1u);
    // The marker block moved down as well, so its end position needs the same change. That word is
    // 16 from the file's end, before its version, its end marker and the trailer.
    cStoreBigEndian(versionOne.data() + versionOne.size() - 16, BigEndianWordAt(bytes, bytes.size() - 16) - 4);
    // Both starting values are tried, because one alone could not tell a flag left untouched from
    // one set to a default.
    for (bool bFlag : {true, false}) {
        Owned<gcStringTable> pOld(static_cast<gcStringTable*>(gcStringTable::New(&m_pool, nullptr)));
        pOld->m_bTableFlag = bFlag;
        ASSERT_TRUE(Read(versionOne, *pOld));
        EXPECT_EQ(pOld->m_bTableFlag, bFlag);
        EXPECT_EQ(pOld->m_strings.GetSize(), 3);
    }
    for (uint32_t nVersion : {0u, 3u}) {
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + 16, nVersion);
        Owned<gcStringTable> pRefused(static_cast<gcStringTable*>(gcStringTable::New(&m_pool, nullptr)));
        EXPECT_FALSE(Read(other, *pRefused)) << nVersion;
        // A refused version must leave the array empty, not partly filled.
        EXPECT_EQ(pRefused->m_strings.GetSize(), 0);
    }
}

TEST_F(StringTableTest, TableRefusesAnElementOfAnotherClass)
{
    Owned<gcStringTable> pSource = Strings({u"only"});
    FileBytes bytes = Write([&](cFile& file) { pSource->Write(file); });
    // The element's type id follows the slot count 1.
    std::vector<uint8_t> const pattern{0, 0, 0, 1, 0, 0, 0, 135};
    auto const at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    // Without a match the write below would go past the end of the bytes.
    ASSERT_NE(at, bytes.end());
    // Skips the 4 byte count and replaces only the type id. The new id belongs to a real class, so
    // the refusal must come from its not being a string and not from an unknown id.
    cStoreBigEndian(&*at + 4, static_cast<uint32_t>(gcEnumerationEntry::Type()->GetTypeId()));
    Owned<gcStringTable> pBack(static_cast<gcStringTable*>(gcStringTable::New(&m_pool, nullptr)));
    EXPECT_FALSE(Read(bytes, *pBack));
}

TEST_F(StringTableTest, CopiesAreDeepAndWalksReportStringsAndLinks)
{
    Owned<gcStringTable> pLinked = Strings({u"linked"});
    Owned<gcStringTable> pSource = Strings({u"one", nullptr});
    pSource->m_bTableFlag = false;
    gcString* pOne = pSource->m_strings[0];
    // The link leads to a table other than the source, so it gives the copy and the walk a target
    // outside both.
    pOne->m_link = pLinked->GetSubObjectHandle(pLinked->m_strings[0]->GetHandle(), 0);
    pOne->m_secondText.SetSize(2, u'S');

    Owned<gcStringTable> pCopy(static_cast<gcStringTable*>(gcStringTable::New(&m_pool, nullptr)));
    pCopy->AssignCopy(pSource.get());
    EXPECT_FALSE(pCopy->m_bTableFlag);
    ASSERT_EQ(pCopy->m_strings.GetSize(), 2);
    gcString* pCopied = pCopy->m_strings[0];
    ASSERT_NE(pCopied, nullptr);
    EXPECT_NE(pCopied, pOne);
    // Sharing the array would let a change to one table's text show in the other.
    EXPECT_NE(pCopied->m_text.GetData(), pOne->m_text.GetData());
    EXPECT_EQ(TextOf(pCopied), u"one");
    // The sub-handle is copied unchanged, so the same word finds the matching string in either
    // table.
    EXPECT_EQ(pCopied->GetHandle(), pOne->GetHandle());
    // The link must still name the other table after the copy.
    EXPECT_EQ(pCopied->m_link, pOne->m_link);
    EXPECT_EQ(pCopied->m_secondText.GetSize(), 2);
    EXPECT_EQ(pCopy->m_strings[1], nullptr);

    std::vector<std::pair<cBase*, cBase*>> edges;
    pSource->VisitReferences(~0u, nullptr, RecordEdge, &edges, 0);
    // The table's walk reports each string it holds as a reference from the table; the test looks
    // for one edge, leaving others open.
    EXPECT_NE(std::find(edges.begin(), edges.end(), std::pair<cBase*, cBase*>(pSource.get(), pOne)), edges.end());
    // Emptied so that the next search sees only what the string's own walk reports.
    edges.clear();
    pOne->VisitReferences(~0u, nullptr, RecordEdge, &edges, 0);
    // The link is reported as a reference to the table it names, not to the string inside that
    // table.
    EXPECT_NE(std::find(edges.begin(), edges.end(), std::pair<cBase*, cBase*>(pOne, pLinked.get())), edges.end());
}
