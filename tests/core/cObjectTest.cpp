/*
 * Checks the life of an object from its record and object file to its flags, file names, reference
 * marks, copies and group membership. Builders at the top lay out expected files byte by byte; the
 * tests compare them with what Save writes, or change single bytes and feed them to Load.
 * Language, data directory and write settings are process-wide, so a fixture saves or resets them
 * around each of its tests. A second fixture adds a factory in its own pool for the tests that
 * need groups.
 */
#include "core/cObject.h"

#include "core/cFile.h"
#include "core/cFilename.h"
#include "core/cHandle.h"
#include "core/cLanguage.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cRand.h"
#include "core/cStr.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestObjects.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The two words become the file name, each as eight hex digits: 0x1A and 0x2B give
// 0000001A0000002B.
constexpr cGUID kGuid{0x1A, 0x2B};
constexpr char const* kFilePath = "TestFiles/0000001A0000002B.tfo";

// The 28-byte block form of the name "Crate", whose hash is
// 67x7 + 114x3 + 97x7 + 116x3 + 101x7 = 2,545.
BigEndianBytes& CrateName(BigEndianBytes& b)
{
    // 4 bytes of length, 20 of characters, then 2 of text length and 2 of hash make the 28.
    b.U32(20).Bytes({'C', 'r', 'a', 't', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    return b.U16(5).U16(0x09F1);
}

// An object record named "Crate" appended at the (aligned) end of b: a
// block of nVersion holding the named record and, from version 2 on, the
// stored flags word.
BigEndianBytes& ObjectRecord(BigEndianBytes& b, uint32_t nVersion, uint16_t nStored)
{
    // End offsets are absolute, so b must already hold everything that precedes the record. Right
    // after the 8-byte file header the named block ends at 8 + 12 + 12 + 28 = 60 and a version 2
    // record at 60 + 4 + 4 = 68; version 1 has no flags word and ends at 64.
    uint32_t const nStart = static_cast<uint32_t>(b.Size());
    uint32_t const nNamedEnd = nStart + 12 + 12 + 28;
    uint32_t const nEnd = nNamedEnd + 4 + (nVersion >= 2 ? 4 : 0);
    b.BlockBegin(nEnd, nVersion);
    b.BlockBegin(nNamedEnd, 1);
    CrateName(b).BlockEnd();
    if (nVersion >= 2)
        b.U16(nStored).U16(0);
    return b.BlockEnd();
}

cName MakeName(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

// Restores the settings of the file layer and the text language that the
// tests change.
class ObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_language = cLanguage::s_languages[0];
        m_dataDir = cFile::s_dataDir;
    }
    // Runs after a failed test too, so a changed setting can't leak into the next one. The write
    // settings go back to fixed values, not to saved ones.
    void TearDown() override
    {
        cLanguage::s_languages[0] = m_language;
        cFile::s_dataDir = m_dataDir;
        cFile::s_bWritePack = false;
        cFile::s_bWriteObjectList = false;
        cFile::s_nTargetPlatformId = 8;
    }

    // A file object named "Crate" with kGuid, not registered.
    static void Prepare(TestFileObject& object)
    {
        object.SetGUID(kGuid);
        object.SetName(MakeName("Crate"));
    }

    cLanguage::cLanguages m_language;
    cStr m_dataDir;
};

TEST_F(ObjectTest, RecordStoresOnlyTheEditableAndMapFlags)
{
    TestDisc disc;
    TestObject object;
    object.SetName(MakeName("Crate"));
    // Of 0x00F3 only the bits of 0x0060 reach the file.
    object.SetFlags(0x00F3);
    cFile file;
    ASSERT_TRUE(file.Create("record.bin"));
    // The qualified call writes the cObject part alone, without the block and value that a
    // TestObject adds around it.
    object.cObject::Write(file);
    file.Close(false);

    BigEndianBytes expected;
    expected.FileHeader();
    ObjectRecord(expected, 2, 0x0060).FileTrailer();
    EXPECT_EQ(disc.GetFile("record.bin"), expected.Get());
}

TEST_F(ObjectTest, ReadMasksTheStoredFlagsOverTheOthers)
{
    struct Case {
        uint32_t nVersion;
        uint16_t nStored;
        uint16_t nBefore;
        bool bPack;
        uint16_t nAfter;
    };
    // The result is the old flags without 0x0060, ORed with the stored word, plus 0x0001 when the
    // file is a pack. For the third case, 0x0030 without 0x0060 is 0x0010, and ORing 0x0040 gives
    // 0x0050. Version 1 skips the masking, so 0x0060 survives.
    Case const cases[] = {
        {2, 0x0060, 0x0010, false, 0x0070}, {2, 0x0060, 0x0010, true, 0x0071},
        {2, 0x0040, 0x0030, false, 0x0050}, // a stored word without 0x0020 clears it
        {2, 0x0100, 0x0010, false, 0x0110}, // the stored word is ORed in whole
        {1, 0, 0x0060, false, 0x0060},      // version 1 stores no flags
        {1, 0, 0x0060, true, 0x0061},
    };
    TestDisc disc;
    for (Case const& c : cases) {
        BigEndianBytes bytes;
        // The first word of the file header is what tells a pack from a single file.
        bytes.FileHeader(c.bPack ? 0xFAAFFAAF : 0xFBBFFBBF);
        ObjectRecord(bytes, c.nVersion, c.nStored);
        disc.PutFile("record.bin", bytes);

        TestObject object;
        object.SetFlags(c.nBefore);
        cFile file;
        ASSERT_TRUE(file.Open("record.bin"));
        EXPECT_TRUE(object.cObject::Read(file, nullptr));
        // No trailer was added to these bytes, so the end of the record is also the end of the
        // file.
        EXPECT_EQ(file.GetCurrentPos(), bytes.Size());
        EXPECT_FALSE(file.HasFailed());
        file.Close(false);
        EXPECT_EQ(object.GetFlags(), c.nAfter) << "version " << c.nVersion << " stored " << c.nStored;
        EXPECT_STREQ(object.GetName(), "Crate");
    }
}

TEST_F(ObjectTest, ReadRefusesOtherVersionsAtEitherLevel)
{
    TestDisc disc;
    // The record is refused, the file left after it, the object untouched.
    auto expectRefused = [&disc](BigEndianBytes const& bytes) {
        disc.PutFile("record.bin", bytes);
        TestObject object;
        cFile file;
        ASSERT_TRUE(file.Open("record.bin"));
        EXPECT_FALSE(object.cObject::Read(file, nullptr));
        EXPECT_EQ(file.GetCurrentPos(), bytes.Size());
        file.Close(false);
        EXPECT_EQ(object.GetFlags(), 0);
        EXPECT_STREQ(object.GetName(), "");
    };
    // The versions just outside the readable range of 1 to 2.
    for (uint32_t nVersion : {0u, 3u}) {
        BigEndianBytes bytes;
        bytes.FileHeader();
        ObjectRecord(bytes, nVersion, 0x0060);
        expectRefused(bytes);
    }
    // A named record of version 2 inside the object record.
    BigEndianBytes bytes;
    // Same offsets as ObjectRecord gives for version 2, built by hand because that helper fixes
    // the inner version at 1. The outer version is valid, so the refusal has to travel up from the
    // named record, and the outer block must still be passed to its end at 72.
    bytes.FileHeader().BlockBegin(68, 2).BlockBegin(60, 2);
    CrateName(bytes).BlockEnd().U16(0x0060).U16(0).BlockEnd();
    expectRefused(bytes);
}

// The object file of a TestFileObject named "Crate" with kGuid, stored
// flags, value, user data and block size, as Save writes it for this
// console.
BigEndianBytes ObjectFile(uint16_t nStamp, uint16_t nStored, uint32_t nValue, uint32_t nUserData, uint32_t nBlockSize)
{
    BigEndianBytes b;
    b.FileHeader();
    // The outer block spans 8 to 180 and holds two blocks: the header from 20 to 92 and the
    // object's record from 92 to 176. The offsets are fixed because each field has a fixed size;
    // adding one means moving every later offset, including those that other tests patch.
    b.BlockBegin(176, 1);
    b.BlockBegin(88, 2);
    // The first field stands at offset 32 and holds 32, its own position, when no dependency block
    // follows. The 16-bit stamp takes a full word, at 36 to 39.
    b.U32(32).U32(nStamp).U32(0x1A).U32(0x2B);
    CrateName(b).U32(801).U32(nUserData).U32(nBlockSize);
    b.BlockEnd();
    b.BlockBegin(172, 1);
    // The object's record starts at 104 and ends at 168, where the value follows as the last field
    // of its block.
    ObjectRecord(b, 2, nStored);
    b.U32(nValue).BlockEnd();
    b.BlockEnd();
    return b.FileTrailer();
}

TEST_F(ObjectTest, SaveWritesTheObjectFileAndLoadReadsIt)
{
    TestDisc disc;
    TestFileObject saved;
    Prepare(saved);
    saved.m_nValue = 0xCAFE;
    saved.m_nUserData = 0x55AA;
    saved.SetBlockSize(0x1234);
    saved.SetFlags(cObject::FLAG_FROM_PACK | cObject::FLAG_NOT_EDITABLE | cObject::FLAG_MAP_RECORD);
    ASSERT_TRUE(saved.Save());
    // Save drops the pack flag, since the object now has a file of its own, and leaves the other
    // two alone.
    EXPECT_EQ(saved.GetFlags(), cObject::FLAG_NOT_EDITABLE | cObject::FLAG_MAP_RECORD);
    // Save draws a new stamp, so it can only be read afterwards to build the expected file.
    uint16_t const nStamp = saved.GetSaveStamp();
    EXPECT_EQ(disc.GetFile(kFilePath), ObjectFile(nStamp, 0x0060, 0xCAFE, 0x55AA, 0x1234).Get());

    TestFileObject loaded;
    loaded.SetGUID(kGuid);
    loaded.SetFlags(cObject::FLAG_FROM_PACK);
    EXPECT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.m_nValue, 0xCAFEu);
    EXPECT_STREQ(loaded.GetName(), "Crate");
    EXPECT_EQ(loaded.GetSaveStamp(), nStamp);
    // The stored flags come in, the pack flag goes and the loaded flag is added.
    EXPECT_EQ(loaded.GetFlags(), 0x0060 | cObject::FLAG_LOADED);
    EXPECT_EQ(loaded.m_nNameChanges, 1);

    cObject::cFileInfo info;
    ASSERT_TRUE(cObject::GetFileInfo(kFilePath, &info));
    EXPECT_EQ(info.m_guid, kGuid);
    EXPECT_STREQ(info.m_name.Get(), "Crate");
    EXPECT_EQ(info.m_nTypeId, 801u);
    EXPECT_EQ(info.m_nSaveStamp, nStamp);
    EXPECT_EQ(info.m_nUserData, 0x55AAu);
    EXPECT_EQ(info.m_nBlockSize, 0x1234u);
}

TEST_F(ObjectTest, SaveStampIsTheLowHalfOfAFreshGUIDsSecondWord)
{
    TestDisc disc;
    TestFileObject object;
    Prepare(object);
    for (int i = 0; i < 3; ++i) {
        // The next GUID the random source gives, without taking it.
        uint32_t const nCounter = nIRandCounter.load();
        cGUID const next = cGUID::Generate();
        // Putting the counter back makes Save generate the very GUID just seen. Save then moves
        // the counter on, so each round checks a different stamp.
        nIRandCounter.store(nCounter);
        ASSERT_TRUE(object.Save());
        EXPECT_EQ(object.GetSaveStamp(), static_cast<uint16_t>(next.m_nSecond));
        std::vector<uint8_t> const bytes = disc.GetFile(kFilePath);
        ASSERT_GE(bytes.size(), 40u);
        // The stamp is a big-endian word whose upper half is zero: a second word of 0x12345678
        // would leave 00 00 56 78 here.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 36, bytes.begin() + 40),
                  (std::vector<uint8_t>{0, 0, static_cast<uint8_t>(next.m_nSecond >> 8),
                                        static_cast<uint8_t>(next.m_nSecond)}));
    }
}

TEST_F(ObjectTest, SaveWritesNothingForANotLoadedObjectOrAReadOnlyDisc)
{
    TestFileObject object;
    Prepare(object);
    // No writable root: the console's disc.
    EXPECT_FALSE(object.Save());

    TestDisc disc;
    object.SetFlags(cObject::FLAG_NOT_LOADED);
    // True with no file written: for an object that isn't loaded, skipping the save counts as
    // success, whereas the read-only disc above gives false.
    EXPECT_TRUE(object.Save());
    EXPECT_FALSE(std::filesystem::exists(disc.Path() / kFilePath));
}

TEST_F(ObjectTest, PlatformFolderIsGcWhileTheFileSaysEight)
{
    TestDisc disc;
    TestFileObject object;
    Prepare(object);
    object.SetFlags(cObject::FLAG_PLATFORM);
    ASSERT_TRUE(object.Save());
    std::vector<uint8_t> const bytes = disc.GetFile("TestFiles/gc/0000001A0000002B.tfo");
    ASSERT_GE(bytes.size(), 8u);
    // The first word marks a single file and the second is the platform id, which doesn't depend
    // on the folder.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0xFB, 0xBF, 0xFB, 0xBF, 0, 0, 0, 8}));
    TestFileObject loaded;
    loaded.SetGUID(kGuid);
    // The flag has to be set before Load, because the path is built from it.
    loaded.SetFlags(cObject::FLAG_PLATFORM);
    EXPECT_TRUE(loaded.Load());
}

TEST_F(ObjectTest, FileNamesWithPlatformAndLanguageFolders)
{
    struct Case {
        char const* pDataDir;
        bool bPlatform;
        bool bLanguage;
        int nLanguage;
        char const* pName;
    };
    Case const cases[] = {
        {"", false, false, 0, "/TestFiles/0000001A0000002B.tfo"},
        {"", true, false, 2, "/TestFiles/gc/0000001A0000002B.tfo"},
        {"", false, true, 2, "/TestFiles/fre/0000001A0000002B.tfo"},
        {"", true, true, 2, "/TestFiles/gc/fre/0000001A0000002B.tfo"},
        {"", false, true, 11, "/TestFiles/rus/0000001A0000002B.tfo"},
        {"", false, true, 12, "/TestFiles/\?\?\?/0000001A0000002B.tfo"},
        {"data", true, true, 0, "data/TestFiles/gc/eng/0000001A0000002B.tfo"},
    };
    for (Case const& c : cases) {
        cFile::s_dataDir.Set("%s", c.pDataDir);
        cLanguage::s_languages[0] = static_cast<cLanguage::cLanguages>(c.nLanguage);
        cStr name;
        // The static builder and the object's own GetFilename must agree, so each case runs
        // through both: once with plain arguments, once with the flags 0x0002 and 0x0080.
        cObject::BuildFilename(TestFileObject::Type(), kGuid, c.bPlatform, c.bLanguage, &name);
        EXPECT_STREQ(name.Get(), c.pName);

        TestFileObject object;
        object.SetGUID(kGuid);
        object.SetFlags(static_cast<uint16_t>((c.bPlatform ? 0x0002 : 0) | (c.bLanguage ? 0x0080 : 0)));
        object.GetFilename(&name);
        EXPECT_STREQ(name.Get(), c.pName);
        // The relative name leaves the data directory out and the shared one
        // as it was.
        object.GetRelativeFilename(&name);
        EXPECT_EQ(std::string(c.pDataDir) + name.Get(), c.pName);
        // Guards against the relative name being made by changing the shared data directory and
        // not putting it back.
        EXPECT_STREQ(cFile::s_dataDir.Get(), c.pDataDir);
    }
}

TEST_F(ObjectTest, LocalizedFileNamesAndNamesFromGUIDs)
{
    cStr name;
    cLanguage::s_languages[0] = cLanguage::cLanguages_French;
    cObject::GetLocalizedFilename(TestObjectFactory::Type(), kGuid, &name);
    // A localized name has the language folder and the extension "loc" but no platform folder.
    EXPECT_STREQ(name.Get(), "/TestFactories/fre/0000001A0000002B.loc");
    cLanguage::s_languages[0] = static_cast<cLanguage::cLanguages>(12);
    cObject::GetLocalizedFilename(TestObjectFactory::Type(), kGuid, &name);
    EXPECT_STREQ(name.Get(), "/TestFactories/\?\?\?/0000001A0000002B.loc");

    cName guidName;
    EXPECT_TRUE(cObject::GetNameFromGUID(kGuid, nullptr, true, true, &guidName));
    // The sixteen hex digits fit a name, which holds at most 19 characters.
    EXPECT_STREQ(guidName.Get(), "0000001A0000002B");
}

TEST_F(ObjectTest, LoadOfAMissingOrForeignFileChangesNothing)
{
    TestDisc disc;
    TestFileObject object;
    Prepare(object);
    // The pack flag serves as a witness: a load that gets as far as the object's record clears it,
    // even when it fails.
    object.SetFlags(cObject::FLAG_FROM_PACK);
    EXPECT_FALSE(object.Load());

    // A sound object file whose header carries platform id 0.
    std::vector<uint8_t> bytes = ObjectFile(7, 0x0060, 1, 0, 0).Get();
    // Lowest byte of the big-endian platform id at offsets 4 to 7. Load accepts 8 and turns down 0
    // before it touches the object.
    bytes[7] = 0;
    disc.PutFile(kFilePath, bytes);
    EXPECT_FALSE(object.Load());

    EXPECT_EQ(object.GetFlags(), cObject::FLAG_FROM_PACK);
    EXPECT_EQ(object.GetSaveStamp(), 0);
    EXPECT_EQ(object.m_nValue, 0u);
    EXPECT_STREQ(object.GetName(), "Crate");
}

TEST_F(ObjectTest, LoadOfARecordOfAnotherVersionStillMarksTheAttempt)
{
    TestDisc disc;
    std::vector<uint8_t> bytes = ObjectFile(0x4321, 0x0060, 1, 0, 0).Get();
    // The block begins at 92 and its version is the third word, at 100 to 103, so this is the low
    // byte.
    bytes[92 + 11] = 2; // the TestObject block's version
    disc.PutFile(kFilePath, bytes);
    TestFileObject object;
    Prepare(object);
    object.SetFlags(cObject::FLAG_FROM_PACK);
    EXPECT_FALSE(object.Load());
    // By the time the record is refused, the header has been read and its stamp taken over. The
    // stored flags 0x0060 lie inside the refused block and never arrive.
    EXPECT_EQ(object.GetSaveStamp(), 0x4321);
    EXPECT_EQ(object.GetFlags(), cObject::FLAG_LOADED);
}

TEST_F(ObjectTest, DamagedObjectFilesFailCleanly)
{
    std::vector<uint8_t> const good = ObjectFile(0x4321, 0x0060, 0xCAFE, 0, 0).Get();
    struct Damage {
        char const* pWhat;
        size_t nOffset; // byte to change, or the length to cut to
        int nValue;     // the new byte; -1 cuts the file at nOffset
    };
    // The offsets follow the layout of ObjectFile. Byte 13 turns the outer end 176 into
    // 0x00FF00B0, far beyond the 184 bytes of the file. Byte 27 moves the header's end from 88 to
    // 24, inside its own block header. Byte 97 raises the record's end from 172 to 0x000100AC,
    // past the outer block. Byte 123 changes 156 to 157, which is no multiple of four.
    Damage const damages[] = {
        {"cut inside the file header", 6, -1},
        {"cut inside the outer header", 14, -1},
        {"cut inside the header block", 60, -1},
        {"cut inside the name of the record", 140, -1},
        {"cut before the outer end marker", 176, -1},
        {"outer begin marker", 8, 0x00},
        {"outer end offset past the file", 13, 0xFF},
        {"header end offset before its header", 27, 0x18},
        {"record end offset past the outer block", 97, 0x01},
        {"record end marker", 172, 0x00},
        {"named end offset misaligned", 123, 0x9D},
    };
    TestDisc disc;
    for (Damage const& d : damages) {
        // A fresh copy each time, so every case carries exactly one kind of damage.
        std::vector<uint8_t> bytes = good;
        if (d.nValue < 0)
            bytes.resize(d.nOffset);
        else
            bytes[d.nOffset] = static_cast<uint8_t>(d.nValue);
        disc.PutFile(kFilePath, bytes);
        TestFileObject object;
        Prepare(object);
        EXPECT_FALSE(object.Load()) << d.pWhat;
    }
    // Only the trailer missing: readers never look at it.
    disc.PutFile(kFilePath, std::vector<uint8_t>(good.begin(), good.end() - 4));
    TestFileObject object;
    Prepare(object);
    EXPECT_TRUE(object.Load());
    EXPECT_EQ(object.m_nValue, 0xCAFEu);
}

TEST_F(ObjectTest, FileInfoOfMissingDamagedAndOldHeaders)
{
    TestDisc disc;
    cObject::cFileInfo info;
    EXPECT_FALSE(cObject::GetFileInfo(kFilePath, &info));

    std::vector<uint8_t> const good = ObjectFile(0x4321, 0x0060, 0xCAFE, 9, 0x1234).Get();
    // Byte 70 lies within the characters of the name, so the header block is incomplete.
    disc.PutFile(kFilePath, std::vector<uint8_t>(good.begin(), good.begin() + 70));
    EXPECT_FALSE(cObject::GetFileInfo(kFilePath, &info));

    // A header of version 1 has no block size: the caller's value stays.
    BigEndianBytes old;
    old.FileHeader().BlockBegin(88, 1);
    // Without the block size the header ends at 84 and the outer block at 88. No object record
    // follows, which shows that the file information comes from the header alone.
    old.BlockBegin(84, 1).U32(32).U32(0x00015678).U32(0x1A).U32(0x2B);
    CrateName(old).U32(801).U32(9).BlockEnd().BlockEnd();
    disc.PutFile(kFilePath, old);
    cObject::cFileInfo oldInfo;
    // A recognisable value that must survive, since version 1 has nothing to replace it with.
    oldInfo.m_nBlockSize = 0xDEAD;
    ASSERT_TRUE(cObject::GetFileInfo(kFilePath, &oldInfo));
    EXPECT_EQ(oldInfo.m_nBlockSize, 0xDEADu);
    // The stamp word 0x00015678 keeps only its low 16 bits.
    EXPECT_EQ(oldInfo.m_nSaveStamp, 0x5678);
    EXPECT_EQ(oldInfo.m_guid, kGuid);
    EXPECT_EQ(oldInfo.m_nTypeId, 801u);
    EXPECT_EQ(oldInfo.m_nUserData, 9u);
}

// The dependency block that a file written for target platform 0 ends with:
// the written-object list's objects and their raw companion files.
TEST_F(ObjectTest, FilesForPlatformZeroEndWithTheDependencyBlock)
{
    TestDisc disc;
    cFile::s_nTargetPlatformId = 0;
    cFile::s_bWriteObjectList = true;
    TestFileObject object;
    Prepare(object);
    object.m_nValue = 0xCAFE;
    // Makes the object name two raw companion files, which appear below as the entries after the
    // object itself.
    object.m_nDependencies = 2;
    cFile::s_dataDir.Set("data");
    ASSERT_TRUE(object.Save());
    // The listed paths start with "." in place of the data directory, yet the setting must read
    // "data" again once Save returns.
    EXPECT_STREQ(cFile::s_dataDir.Get(), "data");
    cFile::s_dataDir.Set("%s", "");
    std::vector<uint8_t> bytes = disc.GetFile("data/TestFiles/0000001A0000002B.tfo");
    // The dependency block takes 12 + 4 + 3 x (12 + 256) + 4 = 824 bytes from offset 176 to 1000;
    // the outer end marker and the trailer add 8.
    ASSERT_EQ(bytes.size(), 1008u);

    auto path = [](BigEndianBytes& b, char const* pText) -> BigEndianBytes& {
        std::string const text(pText);
        // Every path fills 256 bytes, padded with zeros, so all entries have the same size.
        for (size_t i = 0; i < 256; ++i)
            b.U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        return b;
    };
    BigEndianBytes block;
    block.BlockBegin(996, 1).U32(3);
    path(block.U32(801).U32(0x1A).U32(0x2B), "./TestFiles/0000001A0000002B.tfo");
    // A raw file is no object: its type is all ones and its GUID null. Its name is built from the
    // first word of the object's GUID and a running index.
    path(block.U32(0xFFFFFFFF).U32(0).U32(0), "./Raw/0000001A_0.raw");
    path(block.U32(0xFFFFFFFF).U32(0).U32(0), "./Raw/0000001A_1.raw");
    block.BlockEnd();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 176, bytes.begin() + 1000), block.Get());
    // The header's first field holds where the dependency block's writer
    // began; the outer block closes after the dependency block.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 32, bytes.begin() + 36), (std::vector<uint8_t>{0, 0, 0, 176}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16), (std::vector<uint8_t>{0, 0, 0x03, 0xE8}));

    // Load passes over the dependency block (the platform id made readable).
    bytes[7] = 8;
    disc.PutFile("data/TestFiles/0000001A0000002B.tfo", bytes);
    cFile::s_dataDir.Set("data");
    TestFileObject loaded;
    loaded.SetGUID(kGuid);
    EXPECT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.m_nValue, 0xCAFEu);
}

TEST_F(ObjectTest, DependencyBlockWithoutAWrittenObjectListIsEmpty)
{
    TestDisc disc;
    cFile::s_nTargetPlatformId = 0;
    TestFileObject object;
    Prepare(object);
    // The companions are not listed either: without the written-object list the count is 0, though
    // the block itself is still written.
    object.m_nDependencies = 2;
    ASSERT_TRUE(object.Save());
    std::vector<uint8_t> const bytes = disc.GetFile(kFilePath);
    BigEndianBytes block;
    block.BlockBegin(192, 1).U32(0).BlockEnd();
    // The empty block is 12 + 4 + 4 = 20 bytes; the outer end marker and the trailer follow.
    ASSERT_EQ(bytes.size(), 176u + 20u + 4u + 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 176, bytes.begin() + 196), block.Get());
}

TEST_F(ObjectTest, IsEditableOnlyForWritableFilesOfExternalClasses)
{
    TestObject internal;
    TestFileObject external;
    Prepare(external);
    // Must run before the test disc exists, as the disc is what makes files writable.
    EXPECT_FALSE(external.IsEditable()); // the console's disc is read only
    TestDisc disc;
    EXPECT_TRUE(external.IsEditable());
    EXPECT_FALSE(internal.IsEditable());
    for (uint16_t nFlag : {cObject::FLAG_NOT_EDITABLE, cObject::FLAG_NOT_LOADED}) {
        // SetFlags replaces the whole word, so each flag is tried alone.
        external.SetFlags(nFlag);
        EXPECT_FALSE(external.IsEditable()) << nFlag;
    }
}

TEST_F(ObjectTest, WillBeDeletedByPoolOrByMarks)
{
    struct Case {
        uint16_t nMarks;
        unsigned int nMask;
        bool bDeleted;
    };
    // With mask 0x0800 an object marked 0x1800 survives, because the mark 0x1000 lies outside the
    // mask. It goes only if it has at least one mark and the mask covers all of them; no marks at
    // all means it stays.
    Case const cases[] = {
        {0x0800, 0x0800, true}, {0x0800 | 0x1000, 0x0800, false}, {0x0800 | 0x1000, 0x1800, true}, {0, 0x0800, false},
        {0x0800, 0, false},     {0x0800 | 0x0010, 0x0800, true}, // bits outside the marks do not count
    };
    for (Case const& c : cases) {
        TestObject object;
        object.SetFlags(c.nMarks);
        EXPECT_EQ(cObject::WillBeDeleted(&object, nullptr, c.nMask), c.bDeleted) << c.nMarks << " " << c.nMask;
        // A plain object answers for the first object among its owners.
        TestRecord part(&object);
        EXPECT_EQ(cObject::WillBeDeleted(&part, nullptr, c.nMask), c.bDeleted) << c.nMarks << " " << c.nMask;
    }
    EXPECT_FALSE(cObject::WillBeDeleted(nullptr, TestObjectPool(), 0xFE00));
    TestRecord loose;
    // A record with no object among its owners has no marks to answer with.
    EXPECT_FALSE(cObject::WillBeDeleted(&loose, nullptr, 0xFE00));

    // Inside the arena of the pool being reset, unless the pool is retired.
    cDynamicMemPool pool("Reset pool", 64 * 1024, 0);
    // Declared after the pool and so destroyed before it, while the memory is still there.
    auto pObject = Own(TestObject::New(&pool, nullptr));
    ASSERT_NE(pObject, nullptr);
    // A mask of 0 can't match any mark, so a true answer here comes from the pool alone.
    EXPECT_TRUE(cObject::WillBeDeleted(pObject.get(), &pool, 0));
    EXPECT_FALSE(cObject::WillBeDeleted(pObject.get(), TestObjectPool(), 0));
    cMemAllocator* pAllocator = pool.GetAllocator();
    pAllocator->SetFlags(pAllocator->GetFlags() | cMemAllocator::FLAG_RETIRED);
    EXPECT_FALSE(cObject::WillBeDeleted(pObject.get(), &pool, 0));
    // Clearing the flag first leaves the thread-safe setting as the only difference, and that must
    // not change the answer.
    pAllocator->SetFlags(pAllocator->GetFlags() & ~cMemAllocator::FLAG_RETIRED);
    pAllocator->SetThreadSafe(true);
    EXPECT_TRUE(cObject::WillBeDeleted(pObject.get(), &pool, 0));
}

void RecordVisit(cBase* pFrom, cBase* pTo, void* pData)
{
    // The cast has to name exactly the type whose address the caller hands to VisitReferences as
    // data.
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->push_back({pFrom, pTo});
}

TEST_F(ObjectTest, VisitMarksRegisteredObjectsInsideTheMarkBitsOnly)
{
    TestObject owner;
    std::vector<std::pair<cBase*, cBase*>> visits;
    TestObject unregistered;
    unregistered.SetFlags(0x0011);
    unregistered.VisitReferences(0xFFFF, &owner, RecordVisit, &visits, 1);
    // An object the manager doesn't know gets no marks, though the callback is still told of the
    // visit.
    EXPECT_EQ(unregistered.GetFlags(), 0x0011);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0], (std::pair<cBase*, cBase*>{&owner, &unregistered}));

    auto pRegistered = Own(TestObject::New(TestObjectPool(), nullptr));
    TestObject& registered = *static_cast<TestObject*>(pRegistered.get());
    // The GUID is set before Add because the manager finds objects by it.
    registered.SetGUID(cGUID(0x51, 0x52));
    registered.SetFlags(0x0011);
    ASSERT_TRUE(cManager::Add(&registered));
    registered.VisitReferences(0xFFFF, nullptr, nullptr, nullptr, 0);
    // Only the bits of 0xFE00 are marks: 0x0011 plus 0xFFFF cut to 0xFE00 gives 0xFE11. The
    // callback may be null.
    EXPECT_EQ(registered.GetFlags(), 0xFE11);
    EXPECT_TRUE(registered.WasReferenceVisited(0x0800));
    EXPECT_FALSE(registered.WasReferenceVisited(0x0001)); // never a mark
    registered.SetFlags(0x0411);
    EXPECT_FALSE(registered.WasReferenceVisited(0x0800));
    // One shared bit is enough: the mark 0x0400 meets 0x0C00 but not 0x0800.
    EXPECT_TRUE(registered.WasReferenceVisited(0x0C00));
}

TEST_F(ObjectTest, AssignmentCopiesTheNameAndTheMapFlagOnly)
{
    TestObject source;
    source.SetName(MakeName("Source"));
    source.SetGUID(cGUID(1, 2));
    source.SetFlags(0xFFFF);
    TestObject target;
    target.SetGUID(cGUID(3, 4));
    target.SetFlags(0x0001);
    target = source;
    EXPECT_STREQ(target.GetName(), "Source");
    // The target keeps its own 0x0001 and gains 0x0040 from the source; none of the other source
    // bits cross over.
    EXPECT_EQ(target.GetFlags(), 0x0041);
    EXPECT_EQ(target.GetGUID(), cGUID(3, 4));
}

TEST_F(ObjectTest, SetLoadResultKeepsTheLoadedFlagBesideTheFailure)
{
    struct Case {
        uint16_t nBefore;
        bool bLoaded;
        uint16_t nAfter;
    };
    // Both outcomes set 0x0010. Success also clears 0x0008 and failure sets it, so a later success
    // wipes out an earlier failure. Other bits such as 0x0804's 0x0800 and 0x0004 stay.
    Case const cases[] = {
        {0x0000, true, 0x0010},
        {0x0008, true, 0x0010},
        {0x0000, false, 0x0018},
        {0x0804, false, 0x081C},
    };
    for (Case const& c : cases) {
        TestObject object;
        object.SetFlags(c.nBefore);
        object.SetLoadResult(c.bLoaded);
        EXPECT_EQ(object.GetFlags(), c.nAfter) << c.nBefore << " " << c.bLoaded;
    }
}

// Gives each test a fresh factory in a pool of its own, with helpers to add members to a group and
// to list them.
class ObjectInFactoryTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_pFactory = TestObjectFactory::Create(&m_pool);
        ASSERT_NE(m_pFactory, nullptr);
    }
    void TearDown() override
    {
        // The factory lives in m_pool, which as a member outlasts TearDown, so it must be deleted
        // here and not left to the fixture's destruction.
        delete m_pFactory;
        ObjectTest::TearDown();
    }

    // A member of the group, created in the factory's pool.
    TestObject* Add(cGroup* pGroup, cGUID const& guid, bool bPlatform = false, bool bKeep = false)
    {
        // The group's managed type supplies the creator, so the file group gets a TestFileObject
        // and not a plain TestObject.
        cNewFunc pNew = pGroup->GetManagedType()->GetNewFunc();
        TestObject* pObject = static_cast<TestObject*>(pNew(&m_pool, pGroup));
        EXPECT_TRUE(pGroup->AddObject(pObject, guid, bPlatform, bKeep));
        return pObject;
    }

    // Lists the members from the head once round the ring, and checks at each step that the next
    // one points back. An empty group gives an empty list; the size limit ends the walk if the
    // links never return to the head.
    static std::vector<cObject*> Ring(cGroup const* pGroup)
    {
        std::vector<cObject*> members;
        if (cObject* pHead = pGroup->GetMembers()) {
            cObject* p = pHead;
            do {
                members.push_back(p);
                EXPECT_EQ(p->GetGroupLinks().m_pNext->GetGroupLinks().m_pPrev, p);
                p = p->GetGroupLinks().m_pNext;
            } while (p != pHead && members.size() <= 16);
        }
        return members;
    }

    cDynamicMemPool m_pool{"Object factory", 256 * 1024, 0};
    TestObjectFactory* m_pFactory = nullptr;
};

TEST_F(ObjectInFactoryTest, CopyIsMadeByThePoolsFactoryUnderANewGUID)
{
    TestObject* pSource = Add(m_pFactory->FileGroup(), cGUID(0x61, 0x62), true);
    pSource->SetName(MakeName("Original"));
    pSource->m_nValue = 77;
    TestObject unrelated;
    cBase* pCopy = pSource->Copy(&m_pool, &unrelated);
    ASSERT_NE(pCopy, nullptr);
    TestObject* pObject = static_cast<TestObject*>(pCopy);
    EXPECT_TRUE(pObject->IsExactlyA(TestFileObject::Type()));
    // The owner passed to Copy is not used: the copy joins the group of its source, behind it in
    // the ring.
    EXPECT_EQ(pObject->GetOwner(), m_pFactory->FileGroup());
    EXPECT_EQ(Ring(m_pFactory->FileGroup()), (std::vector<cObject*>{pSource, pObject}));
    EXPECT_FALSE(pObject->GetGUID().IsNull());
    EXPECT_NE(pObject->GetGUID(), pSource->GetGUID());
    // A handle other than 0 shows that the copy has been registered as well.
    EXPECT_NE(pObject->GetHandle(), 0u);
    EXPECT_STREQ(pObject->GetName(), "Original");
    EXPECT_EQ(pObject->m_nValue, 77u);
    // Platform comes from the source; an external group adds no keep flag.
    EXPECT_EQ(pObject->GetFlags(), cObject::FLAG_PLATFORM);

    EXPECT_EQ(pSource->Copy(TestObjectPool(), nullptr), nullptr); // a pool without a factory
    EXPECT_EQ(pSource->Copy(nullptr, nullptr), nullptr);
}

TEST_F(ObjectInFactoryTest, DestructionLeavesTheGroupRingAndTheManager)
{
    cGroup* pGroup = m_pFactory->ObjectGroup();
    auto pA = Own(Add(pGroup, cGUID(0x71, 1)));
    auto pB = Own(Add(pGroup, cGUID(0x72, 1)));
    auto pC = Own(Add(pGroup, cGUID(0x73, 1)));
    EXPECT_EQ(Ring(pGroup), (std::vector<cObject*>{pA.get(), pB.get(), pC.get()}));
    // An internal group keeps every member.
    EXPECT_EQ(pA->GetFlags(), cObject::FLAG_KEEP);
    // Taken while the object lives; it must turn null by itself once the object is destroyed.
    cHandle const handleA(pA.get());

    // Removes the head, so the group has to move its head on to the next member. The later steps
    // remove the tail and then the last member, which leaves a null head.
    pA.reset();
    EXPECT_EQ(Ring(pGroup), (std::vector<cObject*>{pB.get(), pC.get()}));
    EXPECT_EQ(handleA.Get(), nullptr);
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x71, 1))), nullptr);
    pC.reset();
    EXPECT_EQ(Ring(pGroup), (std::vector<cObject*>{pB.get()}));
    pB.reset();
    EXPECT_EQ(pGroup->GetMembers(), nullptr);

    // The group's destruction deletes the members it still has.
    Add(pGroup, cGUID(0x74, 1));
    Add(pGroup, cGUID(0x75, 1));
    // The counter is static and runs on across tests, so only the difference counts. These two
    // members have no owning pointer here, because the group deletes them.
    int const nDestroyed = TestObject::s_nDestroyed;
    pGroup->RemoveAll();
    EXPECT_EQ(TestObject::s_nDestroyed, nDestroyed + 2);
    EXPECT_EQ(pGroup->GetMembers(), nullptr);
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x74, 1))), nullptr);
}

TEST(cObjectTypeTest, RegistersAsTypeThreeUnderNamed)
{
    cType const* pType = cObject::Type();
    EXPECT_EQ(pType, &cType::s_types[3]);
    EXPECT_EQ(pType->GetParentType(), cNamed::Type());
    // There is no creator for the bare class, unlike cNamed, so it can't be made through its type.
    EXPECT_EQ(pType->GetNewFunc(), nullptr);
    EXPECT_EQ(pType->GetFlags(), 0u);
}

} // namespace
