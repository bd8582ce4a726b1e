/*
 * Checks how the three nested configuration classes are registered, created, copied, stored and
 * read back. Expected files are built byte by byte in big-endian order, then compared with what a
 * record writes or damaged at known offsets and read. FillDistinct gives a record values unlike
 * the defaults, and ExpectSameFields compares the levels two records share, so a field that was
 * skipped or wrongly changed shows up. The records share the static s_pInstance, which creation
 * sets and destruction clears; the fixture resets it before each test and expects null after
 * deleting its records.
 */
#include "core/cConfigBase.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A text as stored: its bytes, then zeros up to nSize.
BigEndianBytes& Text(BigEndianBytes& b, std::string const& text, size_t nSize)
{
    // A text of nSize characters or more is cut and gets no terminating zero, which the test of
    // surplus counts uses on purpose.
    for (size_t i = 0; i < nSize; ++i)
        b.U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    return b;
}

// The bytes of a fresh cConfigWii record written at offset 8, with the file
// header and trailer: three nested blocks, each of version 1.
std::vector<uint8_t> FreshWiiFile()
{
    // A block begins with 12 bytes: a marker, the offset of its end marker and its version. The
    // outer block starts at 8, so the next ones start at 20 and 32 and the first field lies at 44.
    BigEndianBytes b;
    b.FileHeader();
    b.BlockBegin(660, 1); // cConfigWii at 8
    b.BlockBegin(656, 1); // cConfigGC at 20
    b.BlockBegin(620, 1); // cConfigBase at 32
    Text(b, "Cobalt Lantern Studio", 256);
    Text(b, "Quasar Quarry Roundabout Cup", 256);
    // The count comes first, then one byte for each flag and four for each voice language. Only
    // language 0 is supported by default.
    b.U32(12);
    for (int i = 0; i < 12; ++i)
        b.U8(i == 0 ? 1 : 0);
    for (int i = 0; i < 12; ++i)
        b.U32(static_cast<uint32_t>(i));
    b.BlockEnd(); // cConfigBase ends at 620
    // The maker code has its length in front; the game codes have their number and then the length
    // of one code. Both lengths include the terminator.
    b.U32(3).Bytes({'Q', '7', 0}).U32(3).U32(5);
    for (int i = 0; i < 3; ++i)
        b.Bytes({'K', 'Z', 'V', 'E', 0});
    // The codes end at 654, so two bytes of padding bring the end marker to 656.
    b.Pad4().BlockEnd(); // cConfigGC ends at 656
    b.BlockEnd();        // cConfigWii ends at 660
    b.FileTrailer();
    return b.Get();
}

// Offsets of the fields of that file.
constexpr size_t kWiiVersion = 16, kGCVersion = 28, kBaseVersion = 40;
// The two texts take 512 bytes from 44, which puts the language count at 556. The maker code's
// length follows the base's end marker at 620, and 4 + 3 bytes later comes the code count at 631.
constexpr size_t kLanguageCount = 556, kMakerLength = 624, kCodeCount = 631, kCodeLength = 635;
// The outer end marker lies at 660 and takes four bytes, so the record ends at 664, where the file
// trailer begins.
constexpr size_t kBaseEndMarker = 620, kRecordEnd = 664;

// Overwrites four bytes, the highest first, as BigEndianBytes stores them. The range is not
// checked, so nOffset + 4 must lie within bytes.
void PutU32(std::vector<uint8_t>& bytes, size_t nOffset, uint32_t nValue)
{
    for (int i = 0; i < 4; ++i)
        bytes[nOffset + i] = static_cast<uint8_t>(nValue >> (24 - 8 * i));
}

// Values unlike every default, for round trips and for telling what a read
// changed.
void FillDistinct(cConfigBase& config, char cMark)
{
    config.m_sCompanyName.Set("Company %c", cMark);
    config.m_sTitle.Set("Title %c", cMark);
    for (int i = 0; i < cConfigBase::s_nNumLanguages; ++i) {
        // The mark shifts the pattern: 'w' (119) sets languages 1, 4, 7 and 10, while 'r' (114)
        // sets 0, 3, 6 and 9.
        config.m_bTextLanguageSupported[i] = (i + cMark) % 3 == 0;
        // Gives 1904 downwards for 'w' and 1824 downwards for 'r', so the values of two marks do
        // not overlap and none equals a default.
        config.m_nVoiceLanguage[i] = cMark * 16 - i;
    }
    // Null for a plain cConfigBase, which has no codes to fill.
    if (auto* pGC = dcast<cConfigGC*>(&config)) {
        pGC->m_sMakerCode[0] = cMark;
        pGC->m_sMakerCode[1] = '1';
        for (int i = 0; i < cConfigGC::s_nNumGameCodes; ++i) {
            // With mark 'a' and i = 1 this makes "ab01", the text the copy test looks for.
            char const code[cConfigGC::s_nGameCodeSize] = {cMark, static_cast<char>('a' + i), '0',
                                                           static_cast<char>('0' + i), 0};
            std::memcpy(pGC->m_sGameCodes[i], code, sizeof code);
        }
    }
}

// Compares the levels both records have.
void ExpectSameFields(cConfigBase const& a, cConfigBase const& b)
{
    // Compares the whole buffers, so the bytes after the terminator must agree as well.
    EXPECT_EQ(0, std::memcmp(a.m_sCompanyName.m_sText, b.m_sCompanyName.m_sText, cStr::s_nSize));
    EXPECT_EQ(0, std::memcmp(a.m_sTitle.m_sText, b.m_sTitle.m_sText, cStr::s_nSize));
    for (int i = 0; i < cConfigBase::s_nNumLanguages; ++i) {
        EXPECT_EQ(a.m_bTextLanguageSupported[i], b.m_bTextLanguageSupported[i]) << "language " << i;
        EXPECT_EQ(a.m_nVoiceLanguage[i], b.m_nVoiceLanguage[i]) << "language " << i;
    }
    auto const* pA = dcast<cConfigGC const*>(&a);
    auto const* pB = dcast<cConfigGC const*>(&b);
    // When either record is a plain cConfigBase, the codes are left out of the comparison.
    if (pA && pB) {
        EXPECT_EQ(0, std::memcmp(pA->m_sMakerCode, pB->m_sMakerCode, sizeof pA->m_sMakerCode));
        EXPECT_EQ(0, std::memcmp(pA->m_sGameCodes, pB->m_sGameCodes, sizeof pA->m_sGameCodes));
    }
}

class ConfigTest : public testing::Test {
protected:
    // The pointer is static and would otherwise carry over from an earlier test.
    void SetUp() override { cConfigBase::s_pInstance = nullptr; }
    void TearDown() override
    {
        // Deletes through cBase, whose destructor is virtual. A record listed here must not be
        // deleted anywhere else.
        for (cBase* p : m_records)
            delete p;
        EXPECT_EQ(cConfigBase::s_pInstance, nullptr);
    }

    // A record made by a creation function, deleted at the end of the test.
    template <class T>
    T* Make()
    {
        // A null from New is harmless in the list, since deleting null does nothing.
        cBase* p = T::New(TestRecordPool(), nullptr);
        m_records.push_back(p);
        return static_cast<T*>(p);
    }

    // Returns the complete file with header and trailer, not just the record's own bytes.
    std::vector<uint8_t> Written(cBase const& record)
    {
        cFile file;
        EXPECT_TRUE(file.Create("config.bin"));
        record.Write(file);
        file.Close(false);
        return m_disc.GetFile("config.bin");
    }

    // Reads bytes stored as a file into the record; the file's position and
    // failure state afterwards.
    struct ReadResult {
        // Read together with bFailed: false here without a failure means the record was skipped
        // for its version, and false with a failure means damage.
        bool bRead;
        unsigned int nPos;
        bool bFailed;
    };
    ReadResult ReadFrom(std::vector<uint8_t> const& bytes, cBase& record)
    {
        m_disc.PutFile("config.bin", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("config.bin"));
        bool const bRead = record.Read(file, TestRecordPool());
        // Position and failure state are taken while the file is still open.
        ReadResult result{bRead, file.GetCurrentPos(), file.HasFailed()};
        file.Close(false);
        return result;
    }

    TestDisc m_disc;
    std::vector<cBase*> m_records;
};

TEST_F(ConfigTest, ClassesAreRegisteredInOneLine)
{
    struct Case {
        cType const* pType;
        unsigned int nId;
        cType const* pParent;
    } const cases[] = {
        {cConfigBase::Type(), 650, cBase::Type()},
        {cConfigGC::Type(), 655, cConfigBase::Type()},
        {cConfigWii::Type(), 658, cConfigGC::Type()},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(&cType::s_types[c.nId], c.pType);
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType(), c.pParent);
        EXPECT_NE(c.pType->GetNewFunc(), nullptr);
        EXPECT_EQ(c.pType->GetDataDir(), nullptr);
        EXPECT_EQ(c.pType->GetFileExt(), nullptr);
        EXPECT_EQ(c.pType->GetFlags(), 0u);
        // The registry's creation function makes exactly that class.
        cBase* p = c.pType->GetNewFunc()(TestRecordPool(), nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->IsExactlyA(c.pType)) << c.nId;
        // Deleted on the spot and never put in m_records, which would delete it a second time.
        delete p;
    }
}

TEST_F(ConfigTest, FreshRecordHoldsTheDefaultsAndIsCurrent)
{
    cConfigGC gcOwner(nullptr);
    // Calls New directly because Make passes no owner, so the record has to be added to the list
    // by hand.
    cBase* pBase = cConfigWii::New(TestRecordPool(), &gcOwner);
    m_records.push_back(pBase);
    auto* pConfig = dcast<cConfigWii*>(pBase);
    ASSERT_NE(pConfig, nullptr);
    EXPECT_EQ(cConfigBase::s_pInstance, pConfig);
    EXPECT_EQ(pConfig->GetOwner(), &gcOwner);
    EXPECT_STREQ(pConfig->m_sCompanyName.Get(), "Cobalt Lantern Studio");
    EXPECT_STREQ(pConfig->m_sTitle.Get(), "Quasar Quarry Roundabout Cup");
    for (int i = 0; i < cConfigBase::s_nNumLanguages; ++i) {
        EXPECT_EQ(pConfig->m_bTextLanguageSupported[i], i == 0) << "language " << i;
        EXPECT_EQ(pConfig->m_nVoiceLanguage[i], i);
    }
    // Three bytes, so that the terminator is compared too.
    EXPECT_EQ(0, std::memcmp(pConfig->m_sMakerCode, "Q7", 3));
    for (auto const& code : pConfig->m_sGameCodes)
        EXPECT_EQ(0, std::memcmp(code, "KZVE", 5));
}

TEST_F(ConfigTest, DestroyingAnyRecordClearsTheCurrentOne)
{
    auto pFirst = Own(cConfigWii::New(TestRecordPool(), nullptr));
    auto pSecond = Own(cConfigBase::New(TestRecordPool(), nullptr));
    EXPECT_EQ(cConfigBase::s_pInstance, pSecond.get()) << "the record created last is current";
    // The first record is no longer current when it goes. The pointer is cleared all the same,
    // because the destructor does not compare it with itself.
    pFirst.reset();
    EXPECT_EQ(cConfigBase::s_pInstance, nullptr) << "cleared although it pointed to the other record";
    pSecond.reset();
    EXPECT_EQ(cConfigBase::s_pInstance, nullptr);
}

TEST_F(ConfigTest, CreationWithoutMemoryLeavesTheCurrentRecord)
{
    cConfigWii* pCurrent = Make<cConfigWii>();
    // 256 bytes are too few even for the plain cConfigBase with its two long texts, so all three
    // creations fail.
    cDynamicMemPool tiny("tiny", 256, 0);
    EXPECT_EQ(cConfigWii::New(&tiny, nullptr), nullptr);
    EXPECT_EQ(cConfigGC::New(&tiny, nullptr), nullptr);
    EXPECT_EQ(cConfigBase::New(&tiny, nullptr), nullptr);
    // A creation that changed the pointer before it had memory would lose the current record here.
    EXPECT_EQ(cConfigBase::s_pInstance, pCurrent);
}

TEST_F(ConfigTest, FreshRecordIsStoredAsThreeNestedVersionOneBlocks)
{
    // The expected bytes are put together without the writer, so a change of format made to both
    // Write and Read is still noticed.
    EXPECT_EQ(Written(*Make<cConfigWii>()), FreshWiiFile());
}

TEST_F(ConfigTest, RecordsRoundTripThroughTheDisc)
{
    // Each class writes its own levels and reads them back into a record
    // that held other values.
    auto roundTrip = [this](cConfigBase* pWritten, cConfigBase* pRead) {
        FillDistinct(*pWritten, 'w');
        // The target gets other values first; with fresh defaults on both sides, a read that did
        // nothing could pass.
        FillDistinct(*pRead, 'r');
        std::vector<uint8_t> bytes = Written(*pWritten);
        ReadResult result = ReadFrom(bytes, *pRead);
        EXPECT_TRUE(result.bRead) << pWritten->GetType()->GetTypeId();
        EXPECT_FALSE(result.bFailed);
        // The last four bytes are the file trailer, which belongs to the file and not to the
        // record.
        EXPECT_EQ(result.nPos, bytes.size() - 4) << "the file stands after the record";
        ExpectSameFields(*pWritten, *pRead);
    };
    roundTrip(Make<cConfigWii>(), Make<cConfigWii>());
    roundTrip(Make<cConfigGC>(), Make<cConfigGC>());
    roundTrip(Make<cConfigBase>(), Make<cConfigBase>());
}

TEST_F(ConfigTest, StoredRecordOfTheSameClassIsReadIntoTheSameObject)
{
    // As the configuration container stores it: a polymorphic member.
    cConfigWii* pStored = Make<cConfigWii>();
    FillDistinct(*pStored, 's');
    {
        cFile file;
        ASSERT_TRUE(file.Create("container.bin"));
        cWriteBlock block(file, 1);
        block.WriteBase(pStored);
        block.End();
        file.Close(false);
    }
    cConfigWii* pHeld = Make<cConfigWii>();
    cBase* pMember = pHeld;
    cFile file;
    ASSERT_TRUE(file.Open("container.bin"));
    {
        cReadBlock block(file, 1, true);
        // pMember already points to a record of the stored class, so ReadBase is expected to fill
        // that one.
        EXPECT_TRUE(block.ReadBase(TestRecordPool(), nullptr, pMember));
    }
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);
    // TearDown deletes pHeld through m_records, so the read must not put another object in its
    // place.
    EXPECT_EQ(pMember, pHeld);
    ExpectSameFields(*pStored, *pHeld);
}

TEST_F(ConfigTest, DamagedRecordLeavesTheEnclosingBlockReadable)
{
    {
        cFile file;
        ASSERT_TRUE(file.Create("container.bin"));
        cWriteBlock block(file, 1);
        block.WriteBase(Make<cConfigWii>());
        // A known value right after the record, to show where reading resumes.
        block.Write(0xC0FFEEu);
        block.End();
        file.Close(false);
    }
    // The record starts at 24, after the container's header and the type id.
    std::vector<uint8_t> bytes = m_disc.GetFile("container.bin");
    // The record starts at 24 here and at 8 in FreshWiiFile, so the known offsets move by 16 and
    // the language count lies at 572.
    PutU32(bytes, 16 + kLanguageCount, 0x7FFFFFFF);
    m_disc.PutFile("container.bin", bytes);

    cBase* pMember = Make<cConfigWii>();
    cFile file;
    ASSERT_TRUE(file.Open("container.bin"));
    {
        cReadBlock block(file, 1, true);
        EXPECT_FALSE(block.ReadBase(TestRecordPool(), nullptr, pMember));
        unsigned int nAfter = 0;
        // Only the count was damaged. The record's end offset is intact and still tells where the
        // next value starts.
        block.Read(nAfter);
        EXPECT_EQ(nAfter, 0xC0FFEEu) << "the value after the record is read from its own bytes";
    }
    file.Close(false);
}

TEST_F(ConfigTest, WrongVersionAtAnyLevelSkipsTheWholeRecord)
{
    for (size_t nOffset : {kWiiVersion, kGCVersion, kBaseVersion}) {
        std::vector<uint8_t> bytes = FreshWiiFile();
        PutU32(bytes, nOffset, 2);
        cConfigWii* pRecord = Make<cConfigWii>();
        FillDistinct(*pRecord, 'p');
        cConfigWii* pBefore = Make<cConfigWii>();
        // A snapshot taken before the read, to compare with afterwards.
        pBefore->AssignCopy(pRecord);
        ReadResult result = ReadFrom(bytes, *pRecord);
        EXPECT_FALSE(result.bRead) << "version 2 at " << nOffset;
        // Whichever level has the wrong version, the file ends up behind the outermost block at
        // 664.
        EXPECT_EQ(result.nPos, kRecordEnd) << "version 2 at " << nOffset;
        EXPECT_FALSE(result.bFailed) << "another version is not damage";
        // All three versions stand before the first field in the file, so a mismatch can be known
        // before anything is stored.
        ExpectSameFields(*pBefore, *pRecord);
    }
}

TEST_F(ConfigTest, SurplusCountsAreSkippedAndTextsTerminated)
{
    // Larger counts and lengths than the fields hold, texts without a
    // terminator: the fields after each surplus come from their own bytes.
    BigEndianBytes content;
    // No terminator among the 256 bytes: the reader has to give up the last character and keep
    // 255.
    Text(content, std::string(256, 'C'), 256);
    Text(content, "Short title", 256);
    // Two more than the record holds. The extra flags and voices must be read past, or the fields
    // behind them would start at the wrong byte.
    content.U32(14);
    // 7 instead of 1 checks that a nonzero byte of another value counts as true.
    for (int i = 0; i < 14; ++i)
        content.U8(i % 2 ? 0 : 7);
    for (int i = 0; i < 14; ++i)
        content.U32(static_cast<uint32_t>(100 + i));
    content.Pad4().BlockEnd(); // the content starts at 44, a multiple of 4
    size_t const nBaseSize = 12 + content.Size();
    BigEndianBytes gc;
    // Five characters for a field of three: "XY" and a terminator remain.
    gc.U32(5).Bytes({'X', 'Y', 'Z', '1', '2'});
    // Four codes of six characters, where the record keeps three codes of four.
    gc.U32(4).U32(6);
    for (char const* pCode : {"ABCDEF", "GHIJKL", "MNOPQR", "STUVWX"})
        for (char const* p = pCode; *p; ++p)
            gc.U8(static_cast<uint8_t>(*p));
    gc.Pad4();

    // An end offset names the end marker, not the byte after it, hence the minus 4. The base block
    // is 12 + 592 = 604 bytes long, so its marker lies at 32 + 604 - 4 = 632.
    uint32_t const nBaseStart = 32, nBaseEnd = nBaseStart + uint32_t(nBaseSize) - 4;
    // The codes start behind that marker at 636 and take 44 bytes with padding, which puts this
    // marker at 680 and the end of the record at 688.
    uint32_t const nGCEnd = nBaseEnd + 4 + uint32_t(gc.Size());
    BigEndianBytes file;
    file.FileHeader();
    file.BlockBegin(nGCEnd + 4, 1);
    file.BlockBegin(nGCEnd, 1);
    file.BlockBegin(nBaseEnd, 1);
    std::vector<uint8_t> bytes = file.Get();
    bytes.insert(bytes.end(), content.Get().begin(), content.Get().end());
    bytes.insert(bytes.end(), gc.Get().begin(), gc.Get().end());
    BigEndianBytes tail;
    // Closes the two outer blocks; the base's end marker is already the last thing in content.
    tail.BlockEnd().BlockEnd();
    bytes.insert(bytes.end(), tail.Get().begin(), tail.Get().end());

    cConfigWii* pRecord = Make<cConfigWii>();
    ReadResult result = ReadFrom(bytes, *pRecord);
    EXPECT_TRUE(result.bRead);
    EXPECT_FALSE(result.bFailed);
    EXPECT_EQ(result.nPos, nGCEnd + 8);
    EXPECT_EQ(std::string(pRecord->m_sCompanyName.Get()), std::string(255, 'C'));
    EXPECT_STREQ(pRecord->m_sTitle.Get(), "Short title");
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(pRecord->m_bTextLanguageSupported[i], i % 2 == 0) << "language " << i;
        EXPECT_EQ(pRecord->m_nVoiceLanguage[i], 100 + i) << "language " << i;
    }
    EXPECT_STREQ(pRecord->m_sMakerCode, "XY");
    EXPECT_STREQ(pRecord->m_sGameCodes[0], "ABCD");
    EXPECT_STREQ(pRecord->m_sGameCodes[1], "GHIJ");
    EXPECT_STREQ(pRecord->m_sGameCodes[2], "MNOP");
}

TEST_F(ConfigTest, ShortCountsFillOnlyWhatIsStored)
{
    std::vector<uint8_t> bytes;
    {
        // Counts below the field sizes: 3 languages, a one-character maker
        // code, one game code of four characters without a terminator.
        BigEndianBytes b;
        b.FileHeader();
        // The end offsets are not known yet, so zeros hold their place until PutU32 fills them in
        // below.
        b.BlockBegin(0, 1);
        b.BlockBegin(0, 1);
        b.BlockBegin(0, 1);
        Text(b, "Co", 256);
        Text(b, "Ti", 256);
        // Stores false for language 0, whose default is true, so a flag that was not read would
        // show.
        b.U32(3).Bytes({0, 1, 1}).U32(9).U32(8).U32(7).Pad4();
        size_t nBaseEnd = b.Size();
        b.BlockEnd();
        b.U32(1).Bytes({'Z'}).U32(1).U32(4).Bytes({'W', 'X', 'Y', 'Z'}).Pad4();
        size_t nGCEnd = b.Size();
        b.BlockEnd().BlockEnd();
        bytes = b.Get();
        // The offset word follows each begin marker by four bytes: 8, 20 and 32 give 12, 24 and
        // 36. The outer marker comes right after the one at nGCEnd, hence the plus 4.
        PutU32(bytes, 12, uint32_t(nGCEnd + 4));
        PutU32(bytes, 24, uint32_t(nGCEnd));
        PutU32(bytes, 36, uint32_t(nBaseEnd));
    }
    cConfigWii* pRecord = Make<cConfigWii>();
    ReadResult result = ReadFrom(bytes, *pRecord);
    EXPECT_TRUE(result.bRead);
    EXPECT_FALSE(result.bFailed);
    bool const supported[12] = {false, true, true, false};
    // The first three come from the file; from index 3 on, the defaults stay, each equal to its
    // index.
    int32_t const voices[12] = {9, 8, 7, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(pRecord->m_bTextLanguageSupported[i], supported[i]) << "language " << i;
        EXPECT_EQ(pRecord->m_nVoiceLanguage[i], voices[i]) << "language " << i;
    }
    EXPECT_STREQ(pRecord->m_sMakerCode, "Z7") << "the second character keeps its value";
    // Four characters are stored without a zero, so the terminator has to come from the record's
    // own fifth byte.
    EXPECT_STREQ(pRecord->m_sGameCodes[0], "WXYZ");
    EXPECT_STREQ(pRecord->m_sGameCodes[1], "KZVE");
    EXPECT_STREQ(pRecord->m_sGameCodes[2], "KZVE");
}

TEST_F(ConfigTest, DamagedRecordsFailCleanly)
{
    struct Case {
        char const* pWhat;
        // Offset 0 can stand for none because no case changes the file header.
        size_t nOffset; // where a word is replaced; 0 for none
        uint32_t nValue;
        size_t nTruncate; // the file's size; 0 to keep it whole
    } const cases[] = {
        {"truncated inside the record", 0, 0, 300},
        {"truncated before the last end marker", 0, 0, 662},
        {"a huge language count", kLanguageCount, 0x7FFFFFFF, 0},
        {"a negative language count", kLanguageCount, 0x80000000, 0},
        {"a language count past the block", kLanguageCount, 13, 0},
        {"a language count that stops short", kLanguageCount, 11, 0},
        {"a huge maker code length", kMakerLength, 1000, 0},
        {"a huge game code count", kCodeCount, 0x7FFFFFFF, 0},
        {"a huge game code length", kCodeLength, 0x7FFFFFFF, 0},
        {"a negative game code count", kCodeCount, 0xFFFFFFFF, 0},
        {"a wrong begin marker", 20, 0xBBBBBBBA, 0},
        {"a wrong end marker", kBaseEndMarker, 0, 0},
        {"an end offset past the file", 12, 0x10000, 0},
        {"an end offset before the header", 24, 24, 0},
    };
    // The language counts show how small an error must be caught. With 13, the voices would run to
    // 625, past the end marker at 620; with 11, they stop at 615, short of it. Cutting the file at
    // 662 leaves half of the last end marker.
    for (Case const& c : cases) {
        // Built anew each time, so the damage of one case does not carry into the next.
        std::vector<uint8_t> bytes = FreshWiiFile();
        if (c.nOffset)
            PutU32(bytes, c.nOffset, c.nValue);
        if (c.nTruncate)
            bytes.resize(c.nTruncate);
        cConfigWii* pRecord = Make<cConfigWii>();
        FillDistinct(*pRecord, 'd');
        ReadResult result = ReadFrom(bytes, *pRecord);
        EXPECT_FALSE(result.bRead) << c.pWhat;
        // Damage must set the failure state, unlike a version the reader does not know.
        EXPECT_TRUE(result.bFailed) << c.pWhat;
        EXPECT_LE(result.nPos, bytes.size()) << c.pWhat;
        // Whatever was read, the codes stay terminated inside their fields.
        EXPECT_LT(strnlen(pRecord->m_sMakerCode, 3), 3u) << c.pWhat;
        // strnlen returns the full field size when there is no zero in it, so a result below 5
        // proves the terminator.
        for (auto const& code : pRecord->m_sGameCodes)
            EXPECT_LT(strnlen(code, 5), 5u) << c.pWhat;
        EXPECT_LT(strnlen(pRecord->m_sTitle.Get(), 256), 256u) << c.pWhat;
    }
}

TEST_F(ConfigTest, AssignCopyTakesTheLevelsBothRecordsHave)
{
    cConfigWii* pWii = Make<cConfigWii>();
    FillDistinct(*pWii, 'a');

    cConfigWii* pWiiCopy = Make<cConfigWii>();
    pWiiCopy->AssignCopy(pWii);
    ExpectSameFields(*pWii, *pWiiCopy);

    // From a derived record: the target's own levels.
    cConfigGC* pGC = Make<cConfigGC>();
    // A cConfigWii is also a cConfigGC, so both the base fields and the codes are taken.
    pGC->AssignCopy(pWii);
    ExpectSameFields(*pWii, *pGC);
    EXPECT_STREQ(pGC->m_sGameCodes[1], "ab01");
    cConfigBase* pBase = Make<cConfigBase>();
    pBase->AssignCopy(pWii);
    ExpectSameFields(*pWii, *pBase);
    EXPECT_STREQ(pBase->m_sTitle.Get(), "Title a");
    // 97 * 16 - 1 = 1551, worked out here without going through ExpectSameFields.
    EXPECT_EQ(pBase->m_nVoiceLanguage[1], 'a' * 16 - 1);

    // From a record that is not of the target's class: nothing.
    cConfigWii* pUntouched = Make<cConfigWii>();
    // A cConfigGC is not a cConfigWii. pGC holds "Company a" by now, so the default name proves
    // that not even the shared base fields were copied.
    pUntouched->AssignCopy(pGC);
    EXPECT_STREQ(pUntouched->m_sCompanyName.Get(), "Cobalt Lantern Studio");

    // Copy makes a new record of the class with the same fields.
    cBase* pCopy = pWii->Copy(TestRecordPool(), nullptr);
    // Listed before the assertion, so the copy is deleted even if a check below ends the test.
    m_records.push_back(pCopy);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_TRUE(pCopy->IsExactlyA(cConfigWii::Type()));
    ExpectSameFields(*pWii, *static_cast<cConfigWii*>(pCopy));
    // Copying creates a record like any other creation, so the copy becomes the current one.
    EXPECT_EQ(cConfigBase::s_pInstance, pCopy);
}

} // namespace
