/*
 * Tests the NAND storage calls against a host directory that stands in for the storage. Each test
 * gets a fresh temporary root, set before NANDInit, and then asks for the home directory. Tests
 * act through the NAND calls with paths from Home() and check the outcome on the host's own files
 * through Host() and HostBytes(), so a mistake shared by reading and writing still shows. Host
 * hooks set budgets, fail a chosen write or cut the power after a number of bytes. Transfers go
 * through one aligned buffer in the fixture.
 */
#include "sdk/nand.h"

#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Owner write must be in here: opening a file for writing without it is refused with
// NAND_RESULT_ACCESS.
constexpr uint8_t kPerm = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE | NAND_PERM_GROUP_READ;

// A fresh storage root with its home directory for each test.
class NANDTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(NANDHostSetRoot(m_root.Path().c_str()));
        ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
        char home[NAND_MAX_PATH];
        ASSERT_EQ(NANDGetHomeDir(home), NAND_RESULT_OK);
        m_home = home;
    }
    // The write failure is set through a free function and not kept in the fixture, so it is reset
    // after each test rather than left for the next one.
    void TearDown() override { NANDHostFailWrite(0, 0); }

    std::string Home(std::string const& rel) const { return m_home + "/" + rel; }
    // Joining a host path with an absolute one would drop the root, so the leading slash of the
    // home path is cut first. With a home of "/h", "a.bin" becomes "h/a.bin" under the root.
    fs::path Host(std::string const& rel) const { return m_root.Path() / (m_home.substr(1) + "/" + rel); }

    // Writes bytes (a multiple of 32) to a new or existing file from its start.
    int32_t Put(std::string const& rel, std::vector<uint8_t> const& bytes)
    {
        // An existing file is fine here and keeps its content, so writing fewer bytes than it
        // holds leaves the old tail.
        int32_t nResult = NANDCreate(Home(rel).c_str(), kPerm, 0);
        if (nResult != NAND_RESULT_OK && nResult != NAND_RESULT_EXISTS)
            return nResult;
        NANDFileInfo info;
        if ((nResult = NANDOpen(Home(rel).c_str(), &info, NAND_ACCESS_WRITE)) != NAND_RESULT_OK)
            return nResult;
        // Writes need a buffer aligned to 32, which a vector does not promise, so the bytes go
        // through m_buffer. They must fit its 64 KiB.
        std::memcpy(m_buffer, bytes.data(), bytes.size());
        nResult = NANDWrite(&info, m_buffer, static_cast<uint32_t>(bytes.size()));
        int32_t const nClosed = NANDClose(&info);
        // A good write returns its byte count, so only a negative result is passed on. Otherwise
        // the result of the close counts, which makes NAND_RESULT_OK the one answer for success.
        return nResult < 0 ? nResult : nClosed;
    }
    std::vector<uint8_t> HostBytes(std::string const& rel) const
    {
        // Reads with the host's own stream, past the NAND calls. A file that cannot be opened
        // gives an empty vector.
        std::ifstream in(Host(rel), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempDir m_root;
    std::string m_home;
    // The alignment is a precondition of the read and write calls; m_buffer + 1 is refused in the
    // misuse test.
    alignas(32) uint8_t m_buffer[0x10000];
};

std::vector<uint8_t> Pattern(size_t n, uint8_t nSeed)
{
    std::vector<uint8_t> v(n);
    // The step of 7 is odd, so the values repeat only after 256 bytes and a shifted or swapped
    // piece of 32 is noticed. Seed 1 gives 1, 8, 15 and so on.
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(nSeed + i * 7);
    return v;
}

TEST_F(NANDTest, WritesAndReadsBackAndOpeningDoesNotTruncate)
{
    std::vector<uint8_t> const first = Pattern(96, 1);
    ASSERT_EQ(Put("a.bin", first), NAND_RESULT_OK);
    EXPECT_EQ(HostBytes("a.bin"), first);

    // Rewritten shorter from the start: the old tail stays.
    std::vector<uint8_t> const second = Pattern(32, 50);
    ASSERT_EQ(Put("a.bin", second), NAND_RESULT_OK);
    std::vector<uint8_t> expected = second;
    // 32 new bytes followed by the 64 old ones that were not overwritten, 96 in all.
    expected.insert(expected.end(), first.begin() + 32, first.end());
    EXPECT_EQ(HostBytes("a.bin"), expected);

    NANDFileInfo info;
    ASSERT_EQ(NANDOpen(Home("a.bin").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_OK);
    // Each read goes on where the last one ended: 64 of the 96 bytes, then the remaining 32, then
    // 0 at the end of the file.
    EXPECT_EQ(NANDRead(&info, m_buffer, 64), 64);
    EXPECT_EQ(NANDRead(&info, m_buffer + 64, 64), 32) << "the read at the end gives what there is";
    EXPECT_EQ(0, std::memcmp(m_buffer, expected.data(), expected.size()));
    EXPECT_EQ(NANDRead(&info, m_buffer, 32), 0);
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_INVALID) << "closed twice";
}

TEST_F(NANDTest, PathsStayInsideTheRoot)
{
    fs::create_directory(m_root.Path() / "outside");
    TempDir elsewhere;
    std::ofstream(elsewhere.Path() / "secret.bin") << "secret";
    // A link inside the home directory that leads out of the root. The cases below expect it to
    // look as if it were not there.
    fs::create_directory_symlink(elsewhere.Path(), Host("out"));
    // Thirteen characters, one more than a name may have; the last check of this test makes a file
    // with twelve.
    std::string const longName = Home("abcdefghijklm");
    std::string const longPath = "/" + std::string(NAND_MAX_PATH - 1, 'a');
    // Two kinds of refusal: a path that breaks the rules (relative, with "..", a name or path too
    // long) is INVALID, while a well-formed path through the link gives NOEXISTS.
    struct Case {
        std::string path;
        int32_t nResult;
    } const cases[] = {
        {"relative/path", NAND_RESULT_INVALID}, {Home("../data/x.bin"), NAND_RESULT_INVALID},
        {"/..", NAND_RESULT_INVALID},           {longName, NAND_RESULT_INVALID},
        {longPath, NAND_RESULT_INVALID},        {Home("out/secret.bin"), NAND_RESULT_NOEXISTS},
        {Home("out"), NAND_RESULT_NOEXISTS},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        NANDStatus status;
        NANDFileInfo info;
        uint8_t nType = 0;
        uint32_t nCount = 0;
        EXPECT_EQ(NANDGetStatus(c.path.c_str(), &status), c.nResult);
        EXPECT_EQ(NANDOpen(c.path.c_str(), &info, NAND_ACCESS_READ), c.nResult);
        EXPECT_EQ(NANDGetType(c.path.c_str(), &nType), c.nResult);
        EXPECT_EQ(NANDReadDir(c.path.c_str(), nullptr, &nCount), c.nResult);
        // The delete comes last and must not follow the link either: secret.bin is looked for
        // after the loop.
        EXPECT_EQ(NANDDelete(c.path.c_str()), c.nResult);
    }
    EXPECT_EQ(NANDCreate(Home("out/new.bin").c_str(), kPerm, 0), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDCreate(Home("abcdefghijklm").c_str(), kPerm, 0), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDRename(Home("nothing").c_str(), Home("x").c_str()), NAND_RESULT_NOEXISTS);
    EXPECT_TRUE(fs::exists(elsewhere.Path() / "secret.bin"));
    EXPECT_FALSE(fs::exists(elsewhere.Path() / "new.bin"));
    EXPECT_EQ(NANDDelete("/"), NAND_RESULT_INVALID) << "the root stays";
    EXPECT_EQ(NANDCreate(Home("abcdefghijkl").c_str(), kPerm, 0), NAND_RESULT_OK) << "twelve characters";
}

TEST_F(NANDTest, ReportsTheResultCodesOfMisuse)
{
    ASSERT_EQ(NANDCreateDir(Home("dir").c_str(), kPerm, 0), NAND_RESULT_OK);
    ASSERT_EQ(NANDCreate(Home("dir/a.bin").c_str(), kPerm, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate(Home("dir/a.bin").c_str(), kPerm, 0), NAND_RESULT_EXISTS);
    EXPECT_EQ(NANDCreateDir(Home("dir").c_str(), kPerm, 0), NAND_RESULT_EXISTS);
    // Missing parent folders are not made on the way.
    EXPECT_EQ(NANDCreate(Home("none/a.bin").c_str(), kPerm, 0), NAND_RESULT_NOEXISTS);

    NANDFileInfo info;
    EXPECT_EQ(NANDOpen(Home("dir/b.bin").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDOpen(Home("dir").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDOpen(Home("dir/a.bin").c_str(), &info, 0), NAND_RESULT_INVALID);
    ASSERT_EQ(NANDOpen(Home("dir/a.bin").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_OK);
    EXPECT_EQ(NANDWrite(&info, m_buffer, 32), NAND_RESULT_INVALID) << "opened for reading";
    EXPECT_EQ(NANDRead(&info, m_buffer + 1, 32), NAND_RESULT_INVALID) << "an unaligned buffer";
    EXPECT_EQ(NANDRead(&info, m_buffer, 31), NAND_RESULT_INVALID) << "not a multiple of 32";
    // An open file pins itself and the folders above it: it can be neither deleted nor renamed
    // until the close below.
    EXPECT_EQ(NANDDelete(Home("dir/a.bin").c_str()), NAND_RESULT_OPENFD);
    EXPECT_EQ(NANDDelete(Home("dir").c_str()), NAND_RESULT_OPENFD) << "the folder holds an open file";
    EXPECT_EQ(NANDRename(Home("dir/a.bin").c_str(), Home("dir/c.bin").c_str()), NAND_RESULT_OPENFD);
    // This handle must go before the limit is tested, or it would take one of the NAND_MAX_OPEN
    // places and the last open in the loop would fail.
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);

    // Owner read only: writing is refused by the storage itself.
    ASSERT_EQ(NANDCreate(Home("ro.bin").c_str(), NAND_PERM_OWNER_READ, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDOpen(Home("ro.bin").c_str(), &info, NAND_ACCESS_WRITE), NAND_RESULT_ACCESS);
    NANDStatus status;
    ASSERT_EQ(NANDGetStatus(Home("dir/a.bin").c_str(), &status), NAND_RESULT_OK);
    EXPECT_EQ(status.permission, kPerm);
    EXPECT_EQ(status.attribute, 0);

    // One record more than may be open at once. All of them open the same file, so the limit
    // counts handles and not files.
    NANDFileInfo files[NAND_MAX_OPEN + 1];
    for (uint32_t i = 0; i < NAND_MAX_OPEN; ++i)
        ASSERT_EQ(NANDOpen(Home("dir/a.bin").c_str(), &files[i], NAND_ACCESS_READ), NAND_RESULT_OK);
    EXPECT_EQ(NANDOpen(Home("dir/a.bin").c_str(), &files[NAND_MAX_OPEN], NAND_ACCESS_READ), NAND_RESULT_MAXFD);
    for (uint32_t i = 0; i < NAND_MAX_OPEN; ++i)
        EXPECT_EQ(NANDClose(&files[i]), NAND_RESULT_OK);
}

TEST_F(NANDTest, DeletingAFolderTakesItsFiles)
{
    ASSERT_EQ(NANDCreateDir(Home("p").c_str(), kPerm, 0), NAND_RESULT_OK);
    ASSERT_EQ(NANDCreateDir(Home("p/q").c_str(), kPerm, 0), NAND_RESULT_OK);
    ASSERT_EQ(Put("p/q/a.bin", Pattern(32, 0)), NAND_RESULT_OK);
    ASSERT_EQ(Put("p/b.bin", Pattern(32, 0)), NAND_RESULT_OK);
    // One call takes the whole tree: p, p/q and the file in each.
    EXPECT_EQ(NANDDelete(Home("p").c_str()), NAND_RESULT_OK);
    EXPECT_FALSE(fs::exists(Host("p")));
    EXPECT_EQ(NANDDelete(Home("p").c_str()), NAND_RESULT_NOEXISTS);
}

TEST_F(NANDTest, ListsNamesInOrderUpToTheCountAsked)
{
    // Created out of order on purpose, so that the listing has to sort them itself.
    for (char const* pName : {"zeta", "Alpha", "beta", "abcdefghijkl"})
        ASSERT_EQ(NANDCreateDir(Home(pName).c_str(), kPerm, 0), NAND_RESULT_OK);
    ASSERT_EQ(NANDCreate(Home("banner.bin").c_str(), kPerm, 0), NAND_RESULT_OK);
    // Host entries the storage could not have made are not part of it.
    std::ofstream(Host("a_name_too_long.bin")) << "x";
    fs::create_symlink(Host("banner.bin"), Host("link"));

    uint32_t nCount = 0;
    // Without a list buffer the call only counts: four folders and banner.bin.
    ASSERT_EQ(NANDReadDir(m_home.c_str(), nullptr, &nCount), NAND_RESULT_OK);
    EXPECT_EQ(nCount, 5u);

    char list[64];
    // The fill shows how far the call writes: the byte after the third name must still be '#'.
    std::memset(list, '#', sizeof list);
    // The count goes in as the most names wanted and comes out as the number listed.
    nCount = 3;
    ASSERT_EQ(NANDReadDir(m_home.c_str(), list, &nCount), NAND_RESULT_OK);
    EXPECT_EQ(nCount, 3u);
    // Capitals come before small letters in byte order, so "Alpha" leads. The names take 6 + 13 +
    // 11 bytes with their terminators, then one '#' follows; the compare leaves out the literal's
    // own terminator.
    char const expected[] = "Alpha\0abcdefghijkl\0banner.bin\0#";
    EXPECT_EQ(0, std::memcmp(list, expected, sizeof expected - 1)) << "byte order, terminated, nothing after";

    // Asking for more than there is lowers the count to the real number. All five names need 40
    // bytes, which fits the list.
    nCount = 100;
    ASSERT_EQ(NANDReadDir(m_home.c_str(), list, &nCount), NAND_RESULT_OK);
    EXPECT_EQ(nCount, 5u);

    uint8_t nType = 0;
    ASSERT_EQ(NANDGetType(Home("beta").c_str(), &nType), NAND_RESULT_OK);
    EXPECT_EQ(nType, NAND_TYPE_DIR);
    ASSERT_EQ(NANDGetType(Home("banner.bin").c_str(), &nType), NAND_RESULT_OK);
    EXPECT_EQ(nType, NAND_TYPE_FILE);
    EXPECT_EQ(NANDReadDir(Home("banner.bin").c_str(), nullptr, &nCount), NAND_RESULT_INVALID);
}

TEST_F(NANDTest, RenameReplacesAFileInOneStep)
{
    ASSERT_EQ(Put("old.bin", Pattern(64, 1)), NAND_RESULT_OK);
    ASSERT_EQ(Put("new.bin", Pattern(32, 9)), NAND_RESULT_OK);
    ASSERT_EQ(NANDRename(Home("new.bin").c_str(), Home("old.bin").c_str()), NAND_RESULT_OK);
    // Exactly the 32 new bytes: unlike a rewrite through Put, nothing of the 64 older ones stays
    // behind.
    EXPECT_EQ(HostBytes("old.bin"), Pattern(32, 9));
    EXPECT_FALSE(fs::exists(Host("new.bin")));

    ASSERT_EQ(NANDCreateDir(Home("dir").c_str(), kPerm, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDRename(Home("old.bin").c_str(), Home("dir").c_str()), NAND_RESULT_EXISTS) << "never a folder";
    EXPECT_EQ(NANDRename(Home("dir").c_str(), Home("dir/in").c_str()), NAND_RESULT_INVALID) << "into itself";
    EXPECT_EQ(NANDRename(Home("old.bin").c_str(), Home("none/x.bin").c_str()), NAND_RESULT_NOEXISTS);
}

TEST_F(NANDTest, BudgetsOfBlocksAndEntries)
{
    NANDHostLimits limits;
    limits.nHomeBlocks = 4;
    limits.nHomeEntries = 3;
    NANDHostSetLimits(limits);

    uint32_t nBytes = 0, nEntries = 0;
    ASSERT_EQ(NANDFreeBlocks(&nBytes, &nEntries), NAND_RESULT_OK);
    // Nothing is stored yet, so both budgets are free in full.
    EXPECT_EQ(nBytes, 4 * NAND_BLOCK_SIZE);
    EXPECT_EQ(nEntries, 3u);

    // Asking for exactly what is free passes, and one more block or entry sets its flag. The flags
    // add up, and the last case is large enough to pass the system's limits as well as the home
    // ones.
    struct Case {
        uint32_t nBlocks, nEntries, nAnswer;
    } const cases[] = {
        {4, 3, 0},
        {5, 3, NAND_CHECK_HOME_NOSPACE},
        {4, 4, NAND_CHECK_HOME_NOFILES},
        {5, 4, NAND_CHECK_HOME_NOSPACE | NAND_CHECK_HOME_NOFILES},
        {40000, 5000,
         NAND_CHECK_HOME_NOSPACE | NAND_CHECK_HOME_NOFILES | NAND_CHECK_SYS_NOSPACE | NAND_CHECK_SYS_NOFILES},
    };
    for (Case const& c : cases) {
        // Starts at a value no case expects, so an answer of 0 proves that the call wrote it.
        uint32_t nAnswer = 99;
        ASSERT_EQ(NANDCheck(c.nBlocks, c.nEntries, &nAnswer), NAND_RESULT_OK);
        EXPECT_EQ(nAnswer, c.nAnswer) << c.nBlocks << " blocks, " << c.nEntries << " entries";
    }

    // One byte of a block takes the whole block: 2 blocks of 16 KiB + 32.
    ASSERT_EQ(Put("a.bin", std::vector<uint8_t>(NAND_BLOCK_SIZE + 32, 1)), NAND_RESULT_OK);
    ASSERT_EQ(NANDFreeBlocks(&nBytes, &nEntries), NAND_RESULT_OK);
    // 16416 bytes round up to 2 blocks, which leaves 4 - 2 blocks and 3 - 1 entries.
    EXPECT_EQ(nBytes, 2 * NAND_BLOCK_SIZE);
    EXPECT_EQ(nEntries, 2u);

    ASSERT_EQ(NANDCreate(Home("b.bin").c_str(), kPerm, 0), NAND_RESULT_OK);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen(Home("b.bin").c_str(), &info, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    // Fills the budget to its last byte, so even the smallest write of 32 bytes after it would
    // need another block.
    EXPECT_EQ(NANDWrite(&info, m_buffer, 2 * NAND_BLOCK_SIZE), static_cast<int32_t>(2 * NAND_BLOCK_SIZE));
    EXPECT_EQ(NANDWrite(&info, m_buffer, 32), NAND_RESULT_MAXBLOCKS);
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
    EXPECT_EQ(HostBytes("b.bin").size(), 2 * NAND_BLOCK_SIZE) << "the refused write wrote nothing";

    // An empty file takes an entry but no block, so it can still be made with all blocks gone. It
    // is the third entry, and after it neither a file nor a folder fits.
    ASSERT_EQ(NANDCreate(Home("c.bin").c_str(), kPerm, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate(Home("d.bin").c_str(), kPerm, 0), NAND_RESULT_MAXFILES);
    EXPECT_EQ(NANDCreateDir(Home("d").c_str(), kPerm, 0), NAND_RESULT_MAXFILES);
}

TEST_F(NANDTest, FailsTheNthWriteOnce)
{
    ASSERT_EQ(NANDCreate(Home("a.bin").c_str(), kPerm, 0), NAND_RESULT_OK);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen(Home("a.bin").c_str(), &info, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    // Counting starts here: the first write passes, the second fails with the given code, and the
    // third passes again because the failure is used up.
    NANDHostFailWrite(2, NAND_RESULT_ECC_CRIT);
    EXPECT_EQ(NANDWrite(&info, m_buffer, 32), 32);
    EXPECT_EQ(NANDWrite(&info, m_buffer, 32), NAND_RESULT_ECC_CRIT);
    EXPECT_EQ(NANDWrite(&info, m_buffer, 32), 32);
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
    // Two good writes of 32 bytes. The failed one left no bytes and no gap, so it did not move the
    // file position.
    EXPECT_EQ(HostBytes("a.bin").size(), 64u);
}

TEST_F(NANDTest, ACutStopsTheWritesThereAndEveryCallUntilTheStorageIsSetUpAgain)
{
    ASSERT_EQ(Put("old.bin", Pattern(64, 1)), NAND_RESULT_OK);
    ASSERT_EQ(NANDCreate(Home("a.bin").c_str(), kPerm, 0), NAND_RESULT_OK);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen(Home("a.bin").c_str(), &info, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    std::vector<uint8_t> const bytes = Pattern(96, 7);
    std::memcpy(m_buffer, bytes.data(), bytes.size());
    // The first write uses 32 of the 40 bytes, so the cut falls inside the second one.
    NANDHostCutAfter(40);
    EXPECT_EQ(NANDWrite(&info, m_buffer, 32), 32);
    // 8 bytes of the next write land, then the power is gone.
    EXPECT_EQ(NANDWrite(&info, m_buffer + 32, 64), NAND_RESULT_FATAL_ERROR);
    // The cut also ends the open handle: calls on it give INVALID, while calls that take a path
    // give FATAL_ERROR.
    EXPECT_EQ(NANDWrite(&info, m_buffer + 32, 32), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDOpen(Home("old.bin").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_FATAL_ERROR);
    EXPECT_EQ(NANDCreate(Home("b.bin").c_str(), kPerm, 0), NAND_RESULT_FATAL_ERROR);
    EXPECT_EQ(NANDRename(Home("a.bin").c_str(), Home("old.bin").c_str()), NAND_RESULT_FATAL_ERROR);
    uint32_t nAnswer = 0;
    EXPECT_EQ(NANDCheck(1, 1, &nAnswer), NAND_RESULT_FATAL_ERROR);
    // The 32 bytes of the first write plus 8 of the second: a torn write keeps its beginning.
    EXPECT_EQ(HostBytes("a.bin"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));

    // Set up again: the files as the cut left them, and writes go on.
    ASSERT_TRUE(NANDHostSetRoot(m_root.Path().c_str()));
    EXPECT_EQ(HostBytes("old.bin"), Pattern(64, 1));
    EXPECT_EQ(Put("a.bin", bytes), NAND_RESULT_OK);
    EXPECT_EQ(HostBytes("a.bin"), bytes);
}

// The banner record's bytes, spelled out.
TEST_F(NANDTest, StoresTheBannerRecord)
{
    static NANDBanner banner;
    // The subtitle is too long on purpose: it is cut to 31 characters and a terminator.
    NANDInitBanner(&banner, 0, u"Title", u"An overlong subtitle of more than 31 characters");
    banner.flag |= NAND_BANNER_FLAG_NOCOPY;
    NANDSetIconSpeed(&banner, 0, NAND_BANNER_SPEED_SLOW);
    // The end mark on icon 1 closes the sequence, so only icon 0 counts.
    NANDSetIconSpeed(&banner, 1, NAND_BANNER_SPEED_END);
    banner.bannerTexture[0] = 0xAB;
    banner.iconTexture[0][NAND_BANNER_ICON_SIZE - 1] = 0xCD;
    ASSERT_EQ(NANDGetIconCount(&banner), 1u);

    static uint8_t record[NANDBannerSize(NAND_BANNER_ICON_MAX)];
    // The length follows the number of icons: with one icon the record stops after it, though the
    // buffer has room for NAND_BANNER_ICON_MAX.
    ASSERT_EQ(NANDStoreBanner(&banner, record), 29344u);
    uint8_t const header[] = {'S', 'V', 'B', 'N', 0, 0, 0, 0x10, 0, 3};
    EXPECT_EQ(0, std::memcmp(record, header, sizeof header));
    for (int i = 10; i < 32; ++i)
        EXPECT_EQ(record[i], 0) << i;
    // Text is stored as 16-bit units with the high byte first, whatever the host's own order, so
    // 'T' becomes 0, 'T'.
    uint8_t const title[] = {0, 'T', 0, 'i', 0, 't', 0, 'l', 0, 'e', 0, 0};
    EXPECT_EQ(0, std::memcmp(record + 32, title, sizeof title));
    EXPECT_EQ(record[96 + 1], 'A');
    // Character 31 has index 30, so its two bytes lie at 96 + 60 and 96 + 61, with the letter in
    // the second.
    EXPECT_EQ(record[96 + 61], 'h') << "the 31st character";
    EXPECT_EQ(record[96 + 63], 0) << "the terminator";
    // The banner picture starts right after the 64 bytes of subtitle, at 96 + 64, and the last
    // byte of the only icon is the last of the record.
    EXPECT_EQ(record[160], 0xAB);
    EXPECT_EQ(record[29343], 0xCD);
}

} // namespace
