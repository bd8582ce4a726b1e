/*
 * Runs the memory card service against a temporary host folder that plays the console's storage,
 * so a test can act through eMemCard and then read or alter the same files directly. The fixture
 * puts the banner's pictures on a test disc, points the storage at the folder and only then
 * initialises the service. Save and Load return the static eMemCard::s_status, which a later
 * service call replaces, so it has to be read straight after the call it belongs to. Storage
 * limits and failing writes are set through the NANDHost functions to reach the error paths, and
 * the tests check both the status and the files left behind.
 */
#include "platform/eMemCard.h"

#include "core/cStr.h"
#include "core/cUpdateOS.h"
#include "platform/eMemCardPlatform.h"
#include "sdk/nand.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestTPL.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The four bytes all differ, so the header test would notice a wrong byte order.
constexpr uint32_t kId = 0x12345679;

// Byte i is seed + 13 * i + i / 256, cut to 8 bits. With seed 3 the data starts 3, 16, 29, and
// byte 256 is 4, not 3 again: the last term shifts each 256-byte stretch by one, so a stretch
// stored at the wrong place shows up in a comparison.
std::vector<uint8_t> Pattern(size_t n, uint8_t nSeed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(nSeed + i * 13 + (i >> 8));
    return v;
}

// Continues a running CRC: pass 0 to start, or an earlier result to go on with more bytes.
uint32_t Crc(uint32_t nCrc, uint8_t const* p, size_t n) { return uint32_t(crc32(nCrc, p, uInt(n))); }

// A fresh storage and a disc with the banner's pictures; the service brought
// up over them as at start-up.
class MemCardTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The pictures have to be on the disc before Initialize, which loads them into the static
        // banner and icon buffers.
        m_disc.PutFile("icon.tpl", MakeTestTPL(48, 48, 0x8001));
        m_disc.PutFile("banner.tpl", MakeTestTPL(192, 64, 0x9001));
        ASSERT_TRUE(NANDHostSetRoot(m_storage.Path().c_str()));
        // A listing keeps its place in static state between calls, so one left half-way must not
        // carry over into this test.
        eMemCardPlatform::s_bFindingFiles = false;
        ASSERT_TRUE(eMemCard::Initialize());
        m_home = eMemCardPlatform::s_sHomeDir;
    }
    void TearDown() override
    {
        // The armed write failure and the reset flag are static too, and would otherwise reach the
        // next test.
        NANDHostFailWrite(0, 0);
        eMemCardPlatform::s_bFindingFiles = false;
        s_bResetDisabled = false;
    }

    // The home path's leading slash is dropped because fs::path's / operator throws away the left
    // side when the right side is absolute, which would lead out of the temporary folder. Works
    // only after SetUp has filled m_home: substr(1) throws on an empty string.
    fs::path Host(std::string const& rel) const { return m_storage.Path() / (m_home.substr(1) + "/" + rel); }
    // A file that is missing gives an empty vector, not an error, so check the size before
    // comparing bytes.
    std::vector<uint8_t> HostBytes(std::string const& rel) const
    {
        std::ifstream in(Host(rel), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Replaces the whole file. The folder must exist already, since a stream does not create one.
    void PutHost(std::string const& rel, std::vector<uint8_t> const& bytes) const
    {
        std::ofstream out(Host(rel), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    }

    int32_t Save(char const* pDir, char const* pFile, std::vector<uint8_t> const& data, bool bOverwrite = true,
                 uint32_t nId = kId)
    {
        eMemCard::eSaveParams params{};
        params.m_pDirectory = pDir;
        params.m_pFile = pFile;
        params.m_nId = nId;
        params.m_pData = data.data();
        params.m_nSize = int32_t(data.size());
        params.m_bOverwrite = bOverwrite;
        eMemCard::Save(params);
        return eMemCard::s_status;
    }
    // The size of the caller's vector is the size Load expects to find, so the vector must be
    // sized before the call; a different size in the file counts as damage.
    int32_t Load(char const* pDir, char const* pFile, std::vector<uint8_t>& data, uint32_t nId = kId)
    {
        eMemCard::eLoadParams params{pDir, pFile, nId, data.data(), int32_t(data.size())};
        eMemCard::Load(params);
        return eMemCard::s_status;
    }

    TestDisc m_disc;
    TempDir m_storage;
    std::string m_home;
};

// The header's bytes and its CRC, computed with zlib: C1 over the header
// with a zero CRC field, then the data from C1 itself.
TEST_F(MemCardTest, WritesTheHeaderAndTheCRCThatZlibComputes)
{
    // 1,000 is deliberately no multiple of 32: the data is padded by 24 bytes to 1,024, while the
    // header still records 1,000.
    std::vector<uint8_t> const data = Pattern(1000, 3);
    ASSERT_EQ(Save("Profile1", "Save1.sav", data), eMemCard::eStatus_OK);
    std::vector<uint8_t> const file = HostBytes("Profile1/Save1.sav");
    ASSERT_EQ(file.size(), 32u + 1024u) << "the data padded to a multiple of 32";

    // The expected header with its CRC field zero: the id in bytes 4 to 7, the unpadded size 0x3E8
    // in bytes 8 to 11, both with the high byte first, and zeros up to byte 31. The comparison
    // skips the first four bytes, where the file holds the real CRC.
    uint8_t header[32] = {0, 0, 0, 0, 0x12, 0x34, 0x56, 0x79, 0, 0, 0x03, 0xE8};
    EXPECT_EQ(0, std::memcmp(file.data() + 4, header + 4, 28));
    uint32_t const nC1 = Crc(0, header, 32);
    // zlib inverts the value it is given before using it, so passing ~nC1 makes the run over the
    // data start from nC1 itself. Passing nC1, the usual way to chain, would give another result.
    // Only the 1,000 real bytes count, not the padding.
    uint32_t const nExpected = Crc(~nC1, data.data(), data.size());
    uint8_t const crc[4] = {uint8_t(nExpected >> 24), uint8_t(nExpected >> 16), uint8_t(nExpected >> 8),
                            uint8_t(nExpected)};
    EXPECT_EQ(0, std::memcmp(file.data(), crc, 4));
    EXPECT_EQ(0, std::memcmp(file.data() + 32, data.data(), data.size()));

    std::vector<uint8_t> loaded(1000);
    EXPECT_EQ(Load("Profile1", "Save1.sav", loaded), eMemCard::eStatus_OK);
    EXPECT_EQ(loaded, data);
}

TEST_F(MemCardTest, SavesAndLoadsDataOfManyPieces)
{
    // No data at all, less than one 32-byte unit, exactly 0x8000 bytes, and 65,569 bytes, which
    // end one byte past a multiple of 32. The same file is replaced each time, and the 0xEE fill
    // exposes bytes that Load left unwritten.
    for (size_t nSize : {size_t{0}, size_t{31}, size_t{0x8000}, size_t{0x8000 * 2 + 33}}) {
        SCOPED_TRACE(nSize);
        std::vector<uint8_t> const data = Pattern(nSize, uint8_t(nSize));
        ASSERT_EQ(Save("P", "Save1.sav", data), eMemCard::eStatus_OK);
        std::vector<uint8_t> loaded(nSize, 0xEE);
        EXPECT_EQ(Load("P", "Save1.sav", loaded), eMemCard::eStatus_OK);
        EXPECT_EQ(loaded, data);
    }
}

TEST_F(MemCardTest, TheFirstSaveCreatesTheFolderAndWritesTheBannerOnce)
{
    EXPECT_FALSE(eMemCardPlatform::s_bBannerExists);
    ASSERT_EQ(Save("Profile1", "Save1.sav", Pattern(64, 1)), eMemCard::eStatus_OK);
    EXPECT_TRUE(fs::is_directory(Host("Profile1")));
    EXPECT_TRUE(eMemCardPlatform::s_bBannerExists);

    std::vector<uint8_t> const banner = HostBytes("banner.bin");
    // 160 bytes of header and titles, 24,576 for the banner (192 x 64 at two bytes a pixel) and
    // 4,608 for the icon (48 x 48 at two bytes).
    ASSERT_EQ(banner.size(), 29344u);
    uint8_t const head[] = {'S', 'V', 'B', 'N', 0, 0, 0, 0x10, 0, 3};
    EXPECT_EQ(0, std::memcmp(banner.data(), head, sizeof head));
    std::u16string title, subtitle;
    // Each title field holds 32 UTF-16 units, high byte first: bytes 32 to 95, then 96 to 159,
    // right up to the pictures. Reading stops at the first zero unit, or after 32 when the field
    // is full.
    for (int i = 0; i < 32 && (banner[32 + 2 * i] | banner[33 + 2 * i]); ++i)
        title += char16_t(banner[32 + 2 * i] << 8 | banner[33 + 2 * i]);
    for (int i = 0; i < 32 && (banner[96 + 2 * i] | banner[97 + 2 * i]); ++i)
        subtitle += char16_t(banner[96 + 2 * i] << 8 | banner[97 + 2 * i]);
    EXPECT_EQ(title, u"Quasar Quarry Roundabout Cup");
    EXPECT_EQ(subtitle, u"Cobalt Lantern Studio");
    std::vector<uint8_t> const bannerTpl = MakeTestTPL(192, 64, 0x9001);
    std::vector<uint8_t> const iconTpl = MakeTestTPL(48, 48, 0x8001);
    // The banner holds only the pixel data, so the comparison skips what precedes it in the TPL
    // files.
    EXPECT_EQ(0, std::memcmp(banner.data() + 160, bannerTpl.data() + kTestTPLDataOffset, 24576));
    EXPECT_EQ(0, std::memcmp(banner.data() + 160 + 24576, iconTpl.data() + kTestTPLDataOffset, 4608));

    // Written once: a later save leaves it alone.
    PutHost("banner.bin", {1, 2, 3});
    ASSERT_EQ(Save("Profile2", "Save1.sav", Pattern(64, 2)), eMemCard::eStatus_OK);
    EXPECT_EQ(HostBytes("banner.bin"), (std::vector<uint8_t>{1, 2, 3}));
    // And a banner found at start-up is not written either.
    ASSERT_TRUE(eMemCard::Initialize());
    // The file still holds just the three bytes put there above: its presence is what sets the
    // flag, not its content.
    EXPECT_TRUE(eMemCardPlatform::s_bBannerExists);
}

TEST_F(MemCardTest, SaveSizesInBlocks)
{
    // The arguments are the size of one file, then the number and size of further files. Each file
    // is padded to 32 bytes, given a 32-byte header and rounded up to 16,384-byte blocks on its
    // own: 40,000 + 32 bytes take 3 blocks, so three of them and a small file take 10. An empty
    // file still takes a block for its header.
    struct Case {
        int a, b, c, nWithBanner;
    } const cases[] = {
        {1000, 1, 1000, 2},         {16352, 0, 0, 1}, // 16,352 + 32 fill one block exactly
        {16353, 0, 0, 2},                             // rounded up to 16,384, plus the header
        {100, 3, 40000, 1 + 3 * 3}, {0, 0, 0, 1},
    };
    for (Case const& c : cases) {
        eMemCardPlatform::s_bBannerExists = true;
        EXPECT_EQ(eMemCard::GetSaveSize(c.a, c.b, c.c), c.nWithBanner) << c.a << " " << c.b << " " << c.c;
        eMemCardPlatform::s_bBannerExists = false;
        // The banner still to be written adds its 29,344 bytes, which is 2 blocks.
        EXPECT_EQ(eMemCard::GetSaveSize(c.a, c.b, c.c), c.nWithBanner + 2);
    }
}

TEST_F(MemCardTest, AnExistingFileIsReplacedOnlyWhenAllowed)
{
    std::vector<uint8_t> const first = Pattern(100, 1);
    ASSERT_EQ(Save("P", "Save1.sav", first), eMemCard::eStatus_OK);
    std::vector<uint8_t> const before = HostBytes("P/Save1.sav");
    EXPECT_EQ(Save("P", "Save1.sav", Pattern(100, 2), false), eMemCard::eStatus_Exists);
    EXPECT_EQ(HostBytes("P/Save1.sav"), before);
    // FileExists sets the status as well, so the refusal from the save before it is replaced by
    // OK.
    EXPECT_TRUE(eMemCard::FileExists("P", "Save1.sav", nullptr));
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);

    // Replaced by a shorter save: nothing of the old one is left.
    std::vector<uint8_t> const shorter = Pattern(10, 7);
    ASSERT_EQ(Save("P", "Save1.sav", shorter, true), eMemCard::eStatus_OK);
    // 10 bytes padded to 32, plus the header.
    EXPECT_EQ(HostBytes("P/Save1.sav").size(), 64u);
    std::vector<uint8_t> loaded(10);
    EXPECT_EQ(Load("P", "Save1.sav", loaded), eMemCard::eStatus_OK);
    EXPECT_EQ(loaded, shorter);

    EXPECT_FALSE(eMemCard::FileExists("P", "Save2.sav", nullptr));
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_NoFile);
}

TEST_F(MemCardTest, RefusesSavesOfAnotherBuildSizeOrContent)
{
    std::vector<uint8_t> const data = Pattern(300, 5);
    ASSERT_EQ(Save("P", "Save1.sav", data), eMemCard::eStatus_OK);
    std::vector<uint8_t> const good = HostBytes("P/Save1.sav");
    // The id and the size are compared before any data is read, so a mismatch leaves the caller's
    // buffer alone. The CRC can be judged only after the data has been read, so there the buffer
    // is already overwritten when the load reports damage: its content counts only when the status
    // is OK.
    struct Case {
        char const* pName;
        size_t nAt; // the byte changed, or SIZE_MAX for none
        uint32_t nId;
        size_t nExpectedSize;
        int32_t nStatus;
        bool bDataRead;
    } const cases[] = {
        {"good", SIZE_MAX, kId, 300, eMemCard::eStatus_OK, true},
        {"another build", SIZE_MAX, kId + 2, 300, eMemCard::eStatus_Damaged, false},
        {"another size", SIZE_MAX, kId, 299, eMemCard::eStatus_Damaged, false},
        {"a changed data byte", 32 + 150, kId, 300, eMemCard::eStatus_Damaged, true},
        {"a changed zero byte of the header", 20, kId, 300, eMemCard::eStatus_Damaged, true},
        {"a changed CRC", 0, kId, 300, eMemCard::eStatus_Damaged, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        std::vector<uint8_t> file = good;
        if (c.nAt != SIZE_MAX)
            file[c.nAt] ^= 0x40;
        PutHost("P/Save1.sav", file);
        std::vector<uint8_t> loaded(c.nExpectedSize, 0xEE);
        EXPECT_EQ(Load("P", "Save1.sav", loaded, c.nId), c.nStatus);
        // The saved data starts with 5 and none of the cases changes that byte, so anything but
        // 0xEE at the front means that data was read.
        EXPECT_EQ(loaded[0] != 0xEE, c.bDataRead);
    }

    // A file shorter than its header says: a short read.
    std::vector<uint8_t> cut = good;
    // The 300 bytes were stored as 320 after the header. Cutting to 256 leaves the header intact
    // but too little data, which gives Failed and not Damaged.
    cut.resize(32 + 256);
    PutHost("P/Save1.sav", cut);
    std::vector<uint8_t> loaded(300);
    EXPECT_EQ(Load("P", "Save1.sav", loaded), eMemCard::eStatus_Failed);
    EXPECT_EQ(Load("P", "Save9.sav", loaded), eMemCard::eStatus_NoFile);
}

// A save that fails part-way (the header, a piece of data, the close)
// leaves the previous save as it was.
TEST_F(MemCardTest, AFailedSaveLeavesThePreviousOneLoadable)
{
    std::vector<uint8_t> const first = Pattern(0x8000 * 2 + 100, 1);
    ASSERT_EQ(Save("P", "Save1.sav", first), eMemCard::eStatus_OK);
    // Picks which write of the save fails, armed anew for each round. The new data has another
    // seed than the old, so even a partly replaced file would fail the comparison.
    for (uint32_t nth : {1u, 2u, 4u}) {
        SCOPED_TRACE(nth);
        NANDHostFailWrite(nth, NAND_RESULT_ECC_CRIT);
        EXPECT_EQ(Save("P", "Save1.sav", Pattern(first.size(), 9)), eMemCard::eStatus_Damaged);
        std::vector<uint8_t> loaded(first.size());
        EXPECT_EQ(Load("P", "Save1.sav", loaded), eMemCard::eStatus_OK);
        EXPECT_EQ(loaded, first);
        EXPECT_FALSE(fs::exists(Host("P/~save.tmp"))) << "the copy beside is removed";
    }

    // The storage fills up during the write.
    NANDHostLimits limits;
    // The stored save alone takes 5 blocks: 65,636 bytes padded to 65,664, plus 32, is just over 4
    // blocks. The old save is kept until the new copy is complete, so the copy finds no room.
    limits.nHomeBlocks = 5;
    NANDHostSetLimits(limits);
    EXPECT_EQ(Save("P", "Save1.sav", Pattern(first.size(), 9)), eMemCard::eStatus_NoBlocks);
    std::vector<uint8_t> loaded(first.size());
    EXPECT_EQ(Load("P", "Save1.sav", loaded), eMemCard::eStatus_OK);
    EXPECT_EQ(loaded, first);

    // A copy left by an interrupted save does not get in the way.
    NANDHostSetLimits(NANDHostLimits());
    // The leftover is longer than the new save, so writing over it without cutting it would leave
    // old bytes at the end.
    PutHost("P/~save.tmp", Pattern(5000, 3));
    std::vector<uint8_t> const second = Pattern(40, 2);
    ASSERT_EQ(Save("P", "Save1.sav", second), eMemCard::eStatus_OK);
    loaded.assign(40, 0);
    EXPECT_EQ(Load("P", "Save1.sav", loaded), eMemCard::eStatus_OK);
    EXPECT_EQ(loaded, second);
}

TEST_F(MemCardTest, TheSpaceCheckGivesTheShortfall)
{
    // Set without writing a banner, which keeps its 2 blocks and its entry out of the sums below.
    eMemCardPlatform::s_bBannerExists = true;
    NANDHostLimits limits;
    limits.nHomeBlocks = 3;
    limits.nHomeEntries = 5;
    NANDHostSetLimits(limits);
    // A new profile of a 1,000-byte file and two 1,000-byte saves: 3 blocks,
    // 4 entries (3 files and the folder).
    EXPECT_EQ(eMemCard::GetRequiredFreeSpace("P", "Profile.dat", 1000, 2, 1000), 0);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    // 10 blocks (a 40,000-byte save takes 3): short by ceiling(10 / 8) units
    // of 128 KiB.
    EXPECT_EQ(eMemCard::GetRequiredFreeSpace("P", "Profile.dat", 1000, 3, 40000), 2);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_NoSpace);
    limits.nHomeEntries = 3;
    NANDHostSetLimits(limits);
    // The 3 blocks would fit, but 4 entries are needed and 3 allowed. The result is again the need
    // in 128 KiB units, 3 / 8 rounded up, and the status tells which limit was hit.
    EXPECT_EQ(eMemCard::GetRequiredFreeSpace("P", "Profile.dat", 1000, 2, 1000), 1);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_NoEntries);

    // The profile's folder exists (1 block and 2 entries taken): room also
    // for the copy written beside the file it replaces, one entry and the
    // larger file's blocks more.
    limits.nHomeBlocks = 4;
    limits.nHomeEntries = 5;
    NANDHostSetLimits(limits);
    ASSERT_EQ(Save("P", "Profile.dat", Pattern(1000, 1)), eMemCard::eStatus_OK);
    EXPECT_EQ(eMemCard::GetRequiredFreeSpace("P", "Profile.dat", 1000, 1, 1000), 0) << "3 blocks, 3 entries";
    // Three files and the copy need 4 blocks where 3 are left. They also need 4 entries where 3
    // are left; the status names the blocks.
    EXPECT_EQ(eMemCard::GetRequiredFreeSpace("P", "Profile.dat", 1000, 2, 1000), 1) << "4 blocks";
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_NoSpace);

    // The free space: none while no entry is free.
    limits.nHomeEntries = 2;
    // The folder and its file use up both entries, so the 3 free blocks cannot be used.
    NANDHostSetLimits(limits);
    EXPECT_EQ(eMemCard::GetCardFreeSpace(), 0);
    limits.nHomeEntries = 10;
    NANDHostSetLimits(limits);
    EXPECT_EQ(eMemCard::GetCardFreeSpace(), 3) << "4 blocks, the profile file takes 1";
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
}

TEST_F(MemCardTest, FindsEachProfileFolderOnceAndSkipsFiles)
{
    // Saved out of order, since the listing is expected sorted by name. The first save also puts
    // banner.bin beside the folders, as the file to be skipped.
    for (char const* pDir : {"Charlie", "Alpha", "Bravo"})
        ASSERT_EQ(Save(pDir, pDir, Pattern(10, 1)), eMemCard::eStatus_OK);
    ASSERT_TRUE(fs::exists(Host("banner.bin")));
    // The call that returns false ends the listing, and the next call has to start again from the
    // first name.
    for (int nRound = 0; nRound < 2; ++nRound) {
        std::vector<std::string> found;
        cStr name;
        while (eMemCard::FindNextSave(nullptr, &name, nullptr))
            found.push_back(name.Get());
        EXPECT_EQ(found, (std::vector<std::string>{"Alpha", "Bravo", "Charlie"})) << "round " << nRound;
    }
}

// More entries than the list holds: the first 236 names are listed, where
// 256 names of 12 characters would overrun it.
TEST_F(MemCardTest, ListsAsManyProfilesAsTheListHolds)
{
    NANDHostLimits limits;
    limits.nHomeEntries = 400;
    NANDHostSetLimits(limits);
    // Made directly on the host, as only the folders matter to the listing. Each name has 12
    // characters, 13 bytes with its terminator, so 236 names take 3,068 bytes.
    for (int i = 0; i < 300; ++i)
        fs::create_directory(Host(cStr("Profile%05d", i).Get()));
    std::set<std::string> found;
    cStr name;
    while (eMemCard::FindNextSave(nullptr, &name, nullptr))
        EXPECT_TRUE(found.insert(name.Get()).second) << name.Get();
    EXPECT_EQ(found.size(), eMemCardPlatform::s_nMaxFindNames);
    // The list is cut at its end, so the first name is still there.
    EXPECT_EQ(*found.begin(), "Profile00000");
}

TEST_F(MemCardTest, DeleteKeepsItsOwnStatusAndTheBanner)
{
    ASSERT_EQ(Save("P", "Save1.sav", Pattern(10, 1)), eMemCard::eStatus_OK);
    ASSERT_EQ(Save("P", "Save2.sav", Pattern(10, 1)), eMemCard::eStatus_OK);
    eMemCard::Delete("P", "Save9.sav", false);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_NoFile) << "a failed delete does not read as success";
    eMemCard::Delete("P", "Save1.sav", false);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_FALSE(fs::exists(Host("P/Save1.sav")));
    EXPECT_TRUE(fs::exists(Host("P/Save2.sav")));
    // The file name equal to the folder's: the whole profile.
    eMemCard::Delete("P", "P", false);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_FALSE(fs::exists(Host("P")));
    EXPECT_TRUE(fs::exists(Host("banner.bin")));
    EXPECT_TRUE(eMemCardPlatform::s_bBannerExists);
}

TEST_F(MemCardTest, StatusesFromStorageResults)
{
    // Several results share one status, and a result without a status of its own gives 14,
    // positive values included. -4 and -8 both give 4, but only -4 also sets the reset flag.
    struct Case {
        long nResult;
        int nStatus;
    } const cases[] = {
        {0, 0},    {-1, 1},   {-4, 4},   {-8, 4},    {-2, 5},   {-3, 5},   {-10, 8},
        {-14, 8},  {-12, 10}, {-5, 11},  {-15, 11},  {-6, 15},  {-13, 15}, {-9, 20},
        {-11, 21}, {-7, 14},  {-64, 14}, {-128, 14}, {-99, 14}, {1, 14},   {32, 14},
    };
    for (Case const& c : cases) {
        // Cleared for each case, or the flag set by -4 would still be seen in the cases after it.
        s_bResetDisabled = false;
        EXPECT_EQ(eMemCardPlatform::UpdateStatus(c.nResult), c.nStatus) << c.nResult;
        EXPECT_EQ(eMemCard::s_status, c.nStatus);
        EXPECT_EQ(s_bResetDisabled.load(), c.nResult == -4) << c.nResult;
    }
}

// Empty because only its address is compared.
void NoteReset(int) {}

TEST_F(MemCardTest, HoldsTheResetNotificationOffAndRestoresIt)
{
    cResetNotify const previous = cSetResetNotify(NoteReset);
    ASSERT_EQ(Save("P", "Save1.sav", Pattern(10, 1)), eMemCard::eStatus_OK);
    std::vector<uint8_t> loaded(10);
    EXPECT_EQ(Load("P", "Save1.sav", loaded), eMemCard::eStatus_OK);
    eMemCard::Delete("P", "Save1.sav", false);
    // Setting a notification returns the one in place, so this call both checks that NoteReset is
    // back after the three operations and puts the original one back.
    EXPECT_EQ(cSetResetNotify(previous), &NoteReset);
}

TEST_F(MemCardTest, PicturesThatCannotBeReadStayZeros)
{
    // One picture has the wrong height, the other file lacks its last byte. SetUp has already
    // loaded good pictures, so zeros below show that the buffers were cleared and not just left
    // alone.
    m_disc.PutFile("icon.tpl", MakeTestTPL(48, 47));
    std::vector<uint8_t> damaged = MakeTestTPL(192, 64);
    damaged.resize(damaged.size() - 1);
    m_disc.PutFile("banner.tpl", damaged);
    ASSERT_TRUE(eMemCard::Initialize());
    EXPECT_EQ(std::vector<uint8_t>(std::begin(eMemCardPlatform::s_iconData), std::end(eMemCardPlatform::s_iconData)),
              std::vector<uint8_t>(4608, 0));
    EXPECT_EQ(
        std::vector<uint8_t>(std::begin(eMemCardPlatform::s_bannerData), std::end(eMemCardPlatform::s_bannerData)),
        std::vector<uint8_t>(24576, 0));
}

} // namespace
