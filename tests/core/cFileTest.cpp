/*
 * Runs cFile against files held by a disc fixture, checking the header, the trailer, the failure
 * flag and the list of written objects, plus the start-up call of cFileSystem. Tests put exact
 * bytes on the disc and open them, or create a file and compare what it leaves behind. The
 * settings that Create obeys are static, so a test sets them before the call. The teardown puts
 * the pack settings back and fails a test that leaves a file slot open, so what a test opens it
 * also has to close.
 */
#include "core/cFile.h"

#include "core/cCommandLine.h"
#include "core/cFileSystem.h"
#include "core/cReadBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

namespace {

class FileTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Static settings would carry over into the next test:
        // CreateWritesHeaderAndCloseTheTrailer ends with both of them true.
        cFile::s_bWritePack = false;
        cFile::s_bWritePackLocalized = false;
        for (int i = 0; i < cFileSystemPlatform::s_nNumOpenFiles; ++i)
            EXPECT_FALSE(cFileSystemPlatform::GetOpenFiles()[i].IsOpen()) << "slot " << i << " left open";
    }

    TestDisc m_disc;
};

TEST_F(FileTest, OpenChecksSignatureAndPlatform)
{
    struct Case {
        char const* pWhat;
        std::vector<uint8_t> bytes;
        // bPack is compared only in the cases that open.
        bool bOpens, bPack;
    } const cases[] = {
        {"ordinary file", BigEndianBytes().FileHeader(0xFBBFFBBF, 8).U32(0), true, false},
        {"pack", BigEndianBytes().FileHeader(0xFAAFFAAF, 8), true, true},
        {"other platform", BigEndianBytes().FileHeader(0xFBBFFBBF, 1), false, false},
        {"other signature", BigEndianBytes().FileHeader(0xFBBFFBBE, 8), false, false},
        {"trailer as signature", BigEndianBytes().FileHeader(kFileTrailer, 8), false, false},
        {"shorter than the header", BigEndianBytes().U32(0xFBBFFBBF).U16(0), false, false},
        {"empty", {}, false, false},
    };
    // The "shorter" case holds 4 + 2 = 6 bytes, two less than the position reached after a good
    // open.
    for (Case const& c : cases) {
        m_disc.PutFile("Data/f.bin", c.bytes);
        cFile file;
        EXPECT_EQ(file.Open("Data/f.bin"), c.bOpens) << c.pWhat;
        // The name is kept even when the open is refused.
        EXPECT_STREQ(file.GetName(), "Data/f.bin");
        EXPECT_EQ(file.GetHandle() != nullptr, c.bOpens) << c.pWhat;
        if (c.bOpens) {
            EXPECT_TRUE(file.IsOpenForRead());
            EXPECT_EQ(file.IsPack(), c.bPack) << c.pWhat;
            EXPECT_EQ(file.GetCurrentPos(), 8u);
            file.Close(false);
        }
        // On a refused open nobody calls Close, so Open itself has to give the slot back.
        EXPECT_FALSE(cFileSystemPlatform::GetOpenFiles()[0].IsOpen()) << c.pWhat << ": the slot is free again";
    }
    cFile missing;
    EXPECT_FALSE(missing.Open("Data/missing.bin"));
    EXPECT_FALSE(missing.Open("../Data/f.bin"));
}

TEST_F(FileTest, CreateWritesHeaderAndCloseTheTrailer)
{
    struct Case {
        bool bPack, bLocalized;
        // Both pack cases expect identical bytes: the localized setting shows in the cFile that
        // writes and leaves no mark in the file.
        uint32_t nSignature;
    } const cases[] = {{false, false, 0xFBBFFBBF}, {true, false, 0xFAAFFAAF}, {true, true, 0xFAAFFAAF}};
    for (Case const& c : cases) {
        cFile::s_bWritePack = c.bPack;
        cFile::s_bWritePackLocalized = c.bLocalized;
        cFile file;
        ASSERT_TRUE(file.Create("Out/Sub/f.bin")) << "the folders are built";
        EXPECT_FALSE(file.IsOpenForRead());
        EXPECT_EQ(file.IsPack(), c.bPack);
        EXPECT_EQ(file.IsPackLocalized(), c.bLocalized);
        EXPECT_EQ(file.GetCurrentPos(), 8u);
        file.Close(false);
        EXPECT_EQ(m_disc.GetFile("Out/Sub/f.bin"), BigEndianBytes().FileHeader(c.nSignature, 8).FileTrailer().Get());

        cFile reread;
        ASSERT_TRUE(reread.Open("Out/Sub/f.bin"));
        EXPECT_EQ(reread.IsPack(), c.bPack);
        // Nothing lies between header and trailer, so the reader already stands at the trailer
        // that Close(true) consumes.
        reread.Close(true);
        EXPECT_FALSE(reread.HasFailed());
    }
}

TEST_F(FileTest, CreateFailsOnTheDisc)
{
    // Without a writable root Create has nowhere to put the file. The calls after it run on a
    // cFile that never opened: position and size read 0, and seeking or closing must be tolerated.
    DVDHostSetWritableRoot(nullptr);
    cFile file;
    EXPECT_FALSE(file.Create("f.bin"));
    EXPECT_EQ(file.GetHandle(), nullptr);
    EXPECT_EQ(file.GetCurrentPos(), 0u);
    EXPECT_EQ(file.GetSize(), 0u);
    file.SetCurrentPos(100);
    file.Close(true);
    EXPECT_FALSE(std::filesystem::exists(m_disc.Path() / "f.bin"));
}

TEST_F(FileTest, FailureOutlivesCloseUntilTheNextOpen)
{
    // A header and nothing else: a block cannot be read.
    m_disc.PutFile("f.bin", BigEndianBytes().FileHeader());
    cFile file;
    ASSERT_TRUE(file.Open("f.bin"));
    EXPECT_FALSE(file.HasFailed());
    {
        // The braces end the block before the file it was built on is closed.
        cReadBlock block(file, 1, true);
    }
    EXPECT_TRUE(file.HasFailed());
    file.Close(true);
    // The flag survives so that a caller can read, close and ask once at the end.
    EXPECT_TRUE(file.HasFailed());
    ASSERT_TRUE(file.Open("f.bin"));
    EXPECT_FALSE(file.HasFailed());
    // Consuming a trailer that is not there is no failure of the file.
    file.Close(true);
    EXPECT_FALSE(file.HasFailed());
}

TEST_F(FileTest, InitializeTakesTheCommandLineAndEmptiesTheDataFolder)
{
    // Static storage, since Initialize keeps this pointer and not a copy of the text.
    static char const kCommandLine[] = "/map test";
    // Set to something first, so that the empty text found afterwards comes from Initialize.
    cFile::s_dataDir.Set("Data");
    char const* pPrevious = s_sCommandLine;
    EXPECT_TRUE(cFileSystem::Initialize(kCommandLine));
    EXPECT_EQ(s_sCommandLine, kCommandLine) << "kept, not copied";
    EXPECT_STREQ(cFile::s_dataDir.Get(), "");
    EXPECT_FALSE(DVDHostGetAutoFatalMessaging());
    s_sCommandLine = pPrevious;
}

TEST_F(FileTest, WrittenObjectListEntersEachObjectOnce)
{
    TestRecord objects[40];
    cFile file;
    ASSERT_TRUE(file.Create("plain.bin"));
    EXPECT_FALSE(file.EnterWrittenObject(&objects[0])); // no list without the setting
    EXPECT_EQ(file.GetWrittenObjects(), nullptr);
    file.Close(false);

    cFile::s_bWriteObjectList = true;
    ASSERT_TRUE(file.Create("listed.bin"));
    // Create has already taken the setting, so it can be cleared at once; this file goes on
    // accepting objects.
    cFile::s_bWriteObjectList = false;
    EXPECT_EQ(file.GetNumWrittenObjects(), 0);
    // More objects than the list first holds: it grows and keeps the order.
    for (TestRecord& object : objects)
        EXPECT_TRUE(file.EnterWrittenObject(&object));
    // A repeat is refused and not counted: 40 objects and one repeat leave 40 entries.
    EXPECT_FALSE(file.EnterWrittenObject(&objects[7]));
    ASSERT_EQ(file.GetNumWrittenObjects(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(file.GetWrittenObjects()[i], &objects[i]);
    file.Close(false);
    // The list lasts until the file is opened or created again.
    EXPECT_EQ(file.GetNumWrittenObjects(), 40);
    ASSERT_TRUE(file.Open("listed.bin"));
    EXPECT_EQ(file.GetNumWrittenObjects(), 0);
    EXPECT_EQ(file.GetWrittenObjects(), nullptr);
    file.Close(false);
}

} // namespace
