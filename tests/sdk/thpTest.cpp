/*
 * Checks the THP movie container functions and the player on top of them, using byte strings and
 * small movies built in memory. The container tests spell out headers, table entries and records
 * by hand, so that each refusal comes from a chosen field. The player tests share a fixture that
 * replaces the clock with s_now, stores a movie on a test disc and takes it through open, memory
 * size, buffer and preload before the first decode. A second fixture adds the AX mixer for sound.
 * Clock, pacing and drive status outlive a test, so TearDown puts them back.
 */
#include "sdk/thp.h"

#include "core/cHandle.h"
#include "core/cPlatformMalloc.h"
#include "sdk/ax.h"
#include "sdk/dvd.h"
#include "sdk/mix.h"
#include "sdk/os.h"

#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestMovie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns frames and seconds into s_now ticks, both in DecodeAt and in the fade test: half a second
// is 30,375,000.
constexpr OSTime kTicksPerSecond = 60750000;

// The container's header as the rules spell it, field by field.
std::vector<uint8_t> HeaderBytes(uint16_t nWidth, uint16_t nHeight, uint32_t nFrames, uint32_t nRate,
                                 uint32_t nSampleRate, uint16_t nChannels, uint32_t nLargest, uint32_t nTable)
{
    // The named fields take 36 bytes and the seven zero words 28 more. That makes the 64-byte
    // header after which the tests place the frame table.
    BigEndianBytes b;
    b.Bytes({'T', 'H', 'P', 'm'}).U32(1).U16(nWidth).U16(nHeight).U32(nFrames).U32(nRate).U32(nSampleRate);
    b.U16(nChannels).U16(0).U32(nLargest).U32(nTable);
    for (int i = 0; i < 7; ++i)
        b.U32(0);
    return b.Get();
}

THPHostHeader ReadHeader(std::vector<uint8_t> const& bytes, bool* pOk)
{
    // The vector's size is passed both as the bytes at hand and as the file's length, so this
    // helper suits only a whole movie in memory. Tests that need the two to differ call the reader
    // directly.
    THPHostHeader h{};
    *pOk = THPHostReadHeader(bytes.data(), bytes.size(), bytes.size(), &h);
    return h;
}

TEST(THPContainerTest, WriterLaysOutTheHeaderTableAndRecordsAsDocumented)
{
    THPHostMovie movie = MakeTestMovie(32, 16, 2, 32000, 2);
    std::vector<uint8_t> const bytes = THPHostWriteMovie(movie);
    uint32_t const nPerChannel = TestSamplesPerFrame(32000, 29970); // 1,067
    // A record is an 8-byte head, the picture and the sound. Two channels of two bytes make 4
    // bytes a sample, so 1,067 samples take 4,268. These sizes stay unrounded in the table and in
    // the largest-record field; the padding to 32 shows only in the offsets.
    uint32_t const nRecord0 = 8 + uint32_t(movie.frames[0].picture.size()) + nPerChannel * 4;
    uint32_t const nRecord1 = 8 + uint32_t(movie.frames[1].picture.size()) + nPerChannel * 4;
    std::vector<uint8_t> const expected = HeaderBytes(32, 16, 2, 29970, 32000, 2, std::max(nRecord0, nRecord1), 64);
    // Ends the test before ranges are cut from a vector that is too short. The header's 64 bytes
    // and two entries of 8 end at 80, which rounds up to 96, the start of record 0.
    ASSERT_GE(bytes.size(), 96u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64), expected);
    // Table: the first record right after the table, rounded to 32.
    std::vector<uint8_t> const table =
        BigEndianBytes().U32(96).U32(nRecord0).U32(96 + (nRecord0 + 31) / 32 * 32).U32(nRecord1).Get();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 64, bytes.begin() + 80), table);
    // Record 0: picture bytes, samples per channel, the picture, then the
    // samples big-endian, interleaved (frame 0, sample 1: 1 and -1).
    std::vector<uint8_t> const head =
        BigEndianBytes().U32(uint32_t(movie.frames[0].picture.size())).U32(nPerChannel).Get();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 96, bytes.begin() + 104), head);
    size_t const nSamples = 104 + movie.frames[0].picture.size();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + nSamples + 4, bytes.begin() + nSamples + 8),
              (std::vector<uint8_t>{0x00, 0x01, 0xFF, 0xFF}));

    bool bOk = false;
    THPHostHeader const h = ReadHeader(bytes, &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(h.nWidth, 32u);
    EXPECT_EQ(h.nHeight, 16u);
    EXPECT_EQ(h.nFrames, 2u);
    EXPECT_EQ(h.nFrameRate, 29970u);
    EXPECT_EQ(h.nSampleRate, 32000u);
    EXPECT_EQ(h.nChannels, 2u);
    EXPECT_EQ(h.nTableOffset, 64u);
}

// Every case must fail for its own reason, so its other fields stay acceptable. 1,040 is 65 x 16
// and breaks only the height limit. A table for 1,000,001 frames needs 8,000,008 bytes, so that
// case claims a file of 2^30 bytes; at 4,096 the missing room alone would refuse it.
TEST(THPContainerTest, DamagedHeadersAreRefused)
{
    struct Case {
        char const* pWhat;
        std::vector<uint8_t> bytes;
        uint64_t nFileBytes;
    };
    auto const good = [](auto... changes) { return HeaderBytes(changes...); };
    std::vector<uint8_t> badMagic = good(32, 16, 1, 29970, 0, 0, 64, 64);
    badMagic[3] = 'M';
    std::vector<uint8_t> badVersion = good(32, 16, 1, 29970, 0, 0, 64, 64);
    // The version is a big-endian word in bytes 4 to 7, so changing its last byte turns 1 into 2.
    badVersion[7] = 2;
    Case const cases[] = {
        {"magic", badMagic, 4096},
        {"version", badVersion, 4096},
        {"width 0", good(0, 16, 1, 29970, 0, 0, 64, 64), 4096},
        {"width not a multiple of 16", good(40, 16, 1, 29970, 0, 0, 64, 64), 4096},
        {"height above 1,024", good(32, 1040, 1, 29970, 0, 0, 64, 64), 4096},
        {"no frames", good(32, 16, 0, 29970, 0, 0, 64, 64), 4096},
        {"frame count above the limit", good(32, 16, 1000001, 29970, 0, 0, 64, 64), 1u << 30},
        {"frame rate 0", good(32, 16, 1, 0, 0, 0, 64, 64), 4096},
        {"three channels", good(32, 16, 1, 29970, 32000, 3, 64, 64), 4096},
        {"a rate without channels", good(32, 16, 1, 29970, 32000, 0, 64, 64), 4096},
        {"channels without a rate", good(32, 16, 1, 29970, 0, 2, 64, 64), 4096},
        {"largest record above the limit", good(32, 16, 1, 29970, 0, 0, THP_MAX_FRAME_BYTES + 1, 64), 4096},
        {"largest record below its head", good(32, 16, 1, 29970, 0, 0, 7, 64), 4096},
        {"table inside the header", good(32, 16, 1, 29970, 0, 0, 64, 32), 4096},
        {"table misaligned", good(32, 16, 1, 29970, 0, 0, 64, 66), 4096},
        // 0xFFFFFFFC + 2 x 8 wraps in 32 bits.
        {"table past the file's end", good(32, 16, 2, 29970, 0, 0, 64, 0xFFFFFFFC), 4096},
        {"file shorter than a header", good(32, 16, 1, 29970, 0, 0, 64, 64), 40},
    };
    for (Case const& c : cases) {
        THPHostHeader h{};
        // The file's length is separate from the buffer's. The last case hands over all 64 header
        // bytes but claims a file of 40.
        EXPECT_FALSE(THPHostReadHeader(c.bytes.data(), c.bytes.size(), c.nFileBytes, &h)) << c.pWhat;
    }
    THPHostHeader h{};
    // The unchanged header has to pass, or the refusals above would prove nothing. Its temporary
    // vector lives until the call has returned.
    EXPECT_TRUE(THPHostReadHeader(good(32, 16, 1, 29970, 0, 0, 64, 64).data(), 64, 4096, &h));
}

TEST(THPContainerTest, FrameEntriesAndRecordsMustFitIn64Bits)
{
    THPHostHeader h{};
    h.nFrames = 1;
    h.nChannels = 2;
    h.nSampleRate = 32000;
    h.nLargestFrame = 4096;
    struct EntryCase {
        char const* pWhat;
        uint32_t nOffset, nSize;
        bool bOk;
    };
    // The file length passed below is 4,160. A record of 4,000 at 96 ends at 4,096 and fits; one
    // of 4,096 has a permitted size but ends at 4,192. 0xFFFFFFE0 + 64 is 32 once cut to 32 bits
    // and would seem to fit. 100 is a multiple of 4, yet not of 32.
    EntryCase const entries[] = {
        {"inside", 96, 4000, true},
        {"past the end", 96, 4096, false},
        {"wraps in 32 bits", 0xFFFFFFE0, 64, false},
        {"misaligned", 100, 64, false},
        {"above the largest", 0, 4097, false},
        {"shorter than its head", 96, 7, false},
    };
    for (EntryCase const& c : entries) {
        std::vector<uint8_t> const table = BigEndianBytes().U32(c.nOffset).U32(c.nSize).Get();
        THPHostFrameEntry e{};
        EXPECT_EQ(THPHostReadFrameEntry(h, table.data(), 0, 4160, &e), c.bOk) << c.pWhat;
    }
    std::vector<uint8_t> const table = BigEndianBytes().U32(96).U32(64).Get();
    THPHostFrameEntry e{};
    // The table holds a single 8-byte entry, so the index must be checked against nFrames before
    // anything is read at byte 8.
    EXPECT_FALSE(THPHostReadFrameEntry(h, table.data(), 1, 4160, &e)) << "entry past the count";

    struct PartsCase {
        char const* pWhat;
        uint32_t nPicture, nSamples, nRecord;
        bool bOk;
    };
    // With two channels a sample takes 4 bytes, so the first case fills its 148 bytes to the last
    // one. In the final case 0xFFFFFFFC + 8 is 4 in 32 bits, which would pass as a short picture.
    PartsCase const parts[] = {
        {"fits exactly", 100, 10, 8 + 100 + 40, true},
        {"picture too long", 200, 0, 100, false},
        {"samples too many", 10, 100, 100, false},
        // 0x40000000 samples x 2 channels x 2 bytes is 2^32: 0 in 32 bits.
        {"sample bytes wrap in 32 bits", 10, 0x40000000, 100, false},
        {"picture size wraps", 0xFFFFFFFC, 0, 100, false},
    };
    for (PartsCase const& c : parts) {
        std::vector<uint8_t> record = BigEndianBytes().U32(c.nPicture).U32(c.nSamples).Get();
        // Grows the vector to the length the reader is told, so every byte a case claims really
        // exists. The 8 keeps the head whole should a case claim less.
        record.resize(std::max<size_t>(c.nRecord, 8));
        THPHostFrameParts p{};
        EXPECT_EQ(THPHostReadFrameParts(h, record.data(), c.nRecord, &p), c.bOk) << c.pWhat;
    }
    THPHostHeader silent = h;
    silent.nChannels = 0;
    // Without channels a sample takes 0 bytes, so a check on size alone would accept this record.
    // The sample count itself has to be 0.
    std::vector<uint8_t> record = BigEndianBytes().U32(4).U32(1).Get();
    record.resize(64);
    THPHostFrameParts p{};
    EXPECT_FALSE(THPHostReadFrameParts(silent, record.data(), 64, &p)) << "samples in a movie without sound";
}

TEST(THPContainerTest, PicturesDecodeIntoTiledPlanesWithChromaAtHalfSize)
{
    // One byte per texel: 307,200 for luma and 76,800 for each chroma plane at half width and
    // height. Together that is the 460,800 a 640x480 picture needs in the memory test below.
    EXPECT_EQ(THPHostPlaneBytes(640, 480), 307200u);
    EXPECT_EQ(THPHostPlaneBytes(320, 240), 76800u);

    constexpr uint32_t w = 64, h = 32;
    std::vector<uint8_t> const rgb = BandedPicture(w, h, 3);
    std::vector<uint8_t> const jpeg = THPHostEncodePicture(rgb.data(), w, h, 95);
    ASSERT_FALSE(jpeg.empty());
    // 0xEE is 238, far from the neutral 128, so a chroma byte the decoder failed to write is
    // caught below.
    std::vector<uint8_t> y(w * h, 0xEE), u(w * h / 4, 0xEE), v(w * h / 4, 0xEE);
    ASSERT_TRUE(THPHostDecodePicture(jpeg.data(), uint32_t(jpeg.size()), w, h, y.data(), u.data(), v.data()));
    // Texel (31, 0) ends the left half and lies in tile 3; (32, 0) starts the
    // right half in tile 4: byte 128. Row 1 of a tile is 8 bytes on.
    EXPECT_NEAR(y[3 * 32 + 7], BandLevel(3), 3);
    // A tile is 8 texels wide and 4 high, 32 bytes in all, and tiles follow each other from left
    // to right. The tolerance of 3 allows for the loss of JPEG coding.
    EXPECT_NEAR(y[4 * 32], 255 - BandLevel(3), 3);
    EXPECT_NEAR(y[4 * 32 + 8], 255 - BandLevel(3), 3);
    // Steps of 5 and 3 share no factor with the tile's 4 rows and 8 columns, so the samples reach
    // every row and column position within a tile.
    for (uint32_t ty = 0; ty < h; ty += 5)
        for (uint32_t tx = 0; tx < w; tx += 3)
            EXPECT_NEAR(TiledTexel(y.data(), w, tx, ty), tx < w / 2 ? BandLevel(3) : 255 - BandLevel(3), 3)
                << tx << "," << ty;
    // Grey has no colour: both chroma planes at 128 everywhere.
    for (size_t i = 0; i < u.size(); ++i) {
        ASSERT_NEAR(u[i], 128, 2) << i;
        ASSERT_NEAR(v[i], 128, 2) << i;
    }

    // Another size, another subsampling, or no JPEG at all: refused.
    EXPECT_FALSE(THPHostDecodePicture(jpeg.data(), uint32_t(jpeg.size()), 32, 32, y.data(), u.data(), v.data()));
    EXPECT_FALSE(THPHostDecodePicture(rgb.data(), 500, w, h, y.data(), u.data(), v.data()));
    EXPECT_FALSE(THPHostDecodePicture(jpeg.data(), 0, w, h, y.data(), u.data(), v.data()));
    // These 20 bytes begin like a real JPEG and then stop, so the decoder has to notice that the
    // data runs out.
    EXPECT_FALSE(THPHostDecodePicture(jpeg.data(), 20, w, h, y.data(), u.data(), v.data()));
}

// ---------------------------------------------------------------------------
// The player

OSTime s_now = 0;
// Installed as the time source in SetUp. Time stands still unless a test changes s_now, which
// makes paced decodes and fades repeatable.
OSTime Now() { return s_now; }

// Kept outside the fixture because the callback receives only the error number and has no way to
// reach a test object. SetUp empties it for each test.
std::vector<int32_t> s_readErrors;
void RecordReadError(int32_t nError)
{
    s_readErrors.push_back(nError);
    // The player waits while the drive has a problem: clear it as the
    // game's disc-error display does once the disc is back.
    DVDHostSetDriveStatus(DVD_STATE_END);
}

class THPPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OSInit();
        cHandleMemInit();
        DVDInit();
        // DecodeAt counts its frames from this same 1000, so the two values must change together.
        s_now = 1000;
        s_readErrors.clear();
        OSHostSetTimeSource(Now);
        THPHostSetPacing(true);
        ASSERT_TRUE(THPSimpleInit(THP_AUDIO_SYSTEM_AX, RecordReadError));
    }
    void TearDown() override
    {
        // The player quits before its memory is freed, since THPSimpleSetBuffer gave it a pointer
        // into that block. Tests that only open a movie leave the block null.
        THPSimpleQuit();
        THPHostSetPacing(true);
        OSHostSetTimeSource(nullptr);
        DVDHostSetDriveStatus(DVD_STATE_END);
        if (m_pBlock)
            cPlatformFree(m_pBlock, false);
    }

    // Opens a movie stored on the test disc and prepares it in arena memory.
    void Prepare(std::vector<uint8_t> const& bytes, bool bLoop = false)
    {
        // The steps depend on each other: the size is known once a movie is open, and preloading
        // needs the buffer. A failed ASSERT leaves only this helper, not the test. A second call
        // overwrites m_pBlock, so the caller must free the earlier block first.
        m_disc.PutFile("Movies/test.thp", bytes);
        ASSERT_TRUE(THPSimpleOpen("Movies/test.thp"));
        uint32_t const nNeed = THPSimpleCalcNeedMemory();
        m_pBlock = cPlatformMalloc(nNeed + 32, false);
        ASSERT_NE(m_pBlock, nullptr);
        // Rounds up to 32 bytes. An address ending in 0x08 moves on 24 bytes to 0x20; the shift is
        // at most 31, which the 32 extra bytes cover. m_pBlock keeps the unrounded address, the
        // one to free.
        void* pWork = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(m_pBlock) + 31) & ~uintptr_t(31));
        ASSERT_TRUE(THPSimpleSetBuffer(pWork));
        ASSERT_TRUE(THPSimplePreLoad(bLoop));
    }

    // The frame shown after a decode at a time (in frames of 29.97 Hz).
    int32_t DecodeAt(double fFrames)
    {
        // One frame is about 2,027,027 ticks. The time is set from the start, not added to the
        // last one, so a test may name frames in whatever order it likes.
        s_now = 1000 + OSTime(fFrames * kTicksPerSecond * 1000 / 29970);
        int32_t const nResult = THPSimpleDecode(0);
        // Failures map below -100, result 1 to -101 and 3 to -103, so they cannot be confused with
        // a frame number or with the -1 that stands before the first decode.
        return nResult == 0 ? THPSimpleGetTextureSet()->frameNumber : -100 - nResult;
    }

    // Byte 0 is texel (0, 0), in the left half of the banded picture, so its level tells which
    // frame was really decoded, independently of frameNumber.
    uint8_t ShownLevel() const { return THPSimpleGetTextureSet()->ytexture[0]; }

    TestDisc m_disc;
    void* m_pBlock = nullptr;
};

TEST_F(THPPlayerTest, A640x480MovieWithTheLargestFramesFitsTheAuxiliaryBuffer)
{
    // Header and one table entry spelled out: stereo, the largest records.
    std::vector<uint8_t> bytes = HeaderBytes(640, 480, 1, 29970, 48000, 2, THP_MAX_FRAME_BYTES, 64);
    std::vector<uint8_t> const table = BigEndianBytes().U32(96).U32(THP_MAX_FRAME_BYTES).Get();
    bytes.insert(bytes.end(), table.begin(), table.end());
    // Everything after the table entry is zero. No frame is decoded here; only sizes and header
    // values are asked for.
    bytes.resize(96 + THP_MAX_FRAME_BYTES);
    m_disc.PutFile("Movies/big.thp", bytes);
    ASSERT_TRUE(THPSimpleOpen("Movies/big.thp"));
    THPVideoInfo video{};
    THPAudioInfo audio{};
    ASSERT_TRUE(THPSimpleGetVideoInfo(&video));
    ASSERT_TRUE(THPSimpleGetAudioInfo(&audio));
    EXPECT_EQ(video.xSize, 640u);
    EXPECT_EQ(video.ySize, 480u);
    EXPECT_EQ(audio.sndChannels, 2u);
    EXPECT_EQ(audio.sndFrequency, 48000u);
    // The player's texture set and plain planes, the read buffer, two rings.
    EXPECT_EQ(THPSimpleCalcNeedMemory(), 460800u + 460800u + THP_MAX_FRAME_BYTES + 2 * THP_AUDIO_RING_SAMPLES * 2);
    EXPECT_LE(460800u + THPSimpleCalcNeedMemory(), 2215936u);
    EXPECT_EQ(THPSimpleGetTotalFrame(), 1);
}

TEST_F(THPPlayerTest, OpenRefusesMissingAndDamagedMoviesAndLeavesNothingOpen)
{
    EXPECT_FALSE(THPSimpleOpen("Movies/missing.thp"));
    std::vector<uint8_t> bytes = THPHostWriteMovie(MakeTestMovie(32, 16, 2));
    bytes[0] = 'X';
    m_disc.PutFile("Movies/bad.thp", bytes);
    EXPECT_FALSE(THPSimpleOpen("Movies/bad.thp"));
    m_disc.PutFile("Movies/short.thp", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 70));
    EXPECT_FALSE(THPSimpleOpen("Movies/short.thp"));
    // After a failed open the player answers as if idle: no memory needed, no texture set, and
    // result 1 from a decode, the same result as after the last frame.
    EXPECT_EQ(THPSimpleCalcNeedMemory(), 0u);
    EXPECT_EQ(THPSimpleGetTextureSet(), nullptr);
    EXPECT_EQ(THPSimpleDecode(0), 1);
    // Still free for a good one.
    m_disc.PutFile("Movies/good.thp", THPHostWriteMovie(MakeTestMovie(32, 16, 2)));
    EXPECT_TRUE(THPSimpleOpen("Movies/good.thp"));
    EXPECT_FALSE(THPSimpleOpen("Movies/good.thp")) << "one movie at a time";
}

TEST_F(THPPlayerTest, DecodeFollowsTheTimeBaseSkippingLateFramesAndRepeatingEarlyOnes)
{
    Prepare(THPHostWriteMovie(MakeTestMovie(32, 16, 8)));
    EXPECT_EQ(THPSimpleGetTextureSet()->frameNumber, -1);
    EXPECT_EQ(DecodeAt(0), 0);
    EXPECT_NEAR(ShownLevel(), BandLevel(0), 3);
    // Half a frame on: frame 0 again, into whatever buffers the caller put
    // in the set.
    alignas(32) static uint8_t planes[768];
    // The player writes through whatever pointers the set holds at each decode. A 32x16 picture
    // needs 512 bytes of luma and 128 for each chroma plane, hence the offsets 512 and 640 in 768
    // bytes.
    THPTextureSet* pSet = THPSimpleGetTextureSet();
    uint8_t* const pOwn[3] = {pSet->ytexture, pSet->utexture, pSet->vtexture};
    pSet->ytexture = planes;
    pSet->utexture = planes + 512;
    pSet->vtexture = planes + 640;
    EXPECT_EQ(DecodeAt(0.5), 0);
    EXPECT_NEAR(planes[0], BandLevel(0), 3);
    pSet->ytexture = pOwn[0];
    pSet->utexture = pOwn[1];
    pSet->vtexture = pOwn[2];
    // Times lie a little past the frame boundary, because OSTime drops the fraction: exactly 1.0
    // becomes 2,027,027 ticks instead of 2,027,027.03 and could still count as frame 0.
    EXPECT_EQ(DecodeAt(1.01), 1);
    EXPECT_EQ(DecodeAt(4.2), 4) << "frames 2 and 3 are late and skipped";
    EXPECT_NEAR(ShownLevel(), BandLevel(4), 3);
    EXPECT_EQ(DecodeAt(100), 7) << "the last frame is shown, never skipped";
    EXPECT_EQ(DecodeAt(101), -101) << "every frame shown";
}

TEST_F(THPPlayerTest, UnpacedDecodesTakeEveryFrameAndLoopWhenAsked)
{
    THPHostSetPacing(false);
    Prepare(THPHostWriteMovie(MakeTestMovie(32, 16, 3)), true);
    std::vector<int32_t> shown;
    // The clock never moves here, so with pacing off each call must advance by itself. Seven
    // decodes of three frames pass the end twice.
    for (int i = 0; i < 7; ++i)
        shown.push_back(DecodeAt(0));
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
}

TEST_F(THPPlayerTest, DamagedFramesEndPlaybackCleanly)
{
    THPHostMovie movie = MakeTestMovie(32, 16, 3);
    movie.frames[1].picture.assign(200, 0x5A);
    std::vector<uint8_t> bytes = THPHostWriteMovie(movie);
    // Frame 2's entry points past the file's end.
    std::vector<uint8_t> const entry = BigEndianBytes().U32(uint32_t(bytes.size())).U32(64).Get();
    // The table starts at 64 and entries take 8 bytes, so frame 2's is at 64 + 16. The overwrite
    // keeps the file's length, and with it the point where the entry now begins.
    std::copy(entry.begin(), entry.end(), bytes.begin() + 64 + 16);
    THPHostSetPacing(false);
    Prepare(bytes);
    EXPECT_EQ(DecodeAt(0), 0);
    EXPECT_EQ(DecodeAt(0), -103) << "a picture that is no JPEG";
    EXPECT_EQ(DecodeAt(0), -103) << "a record outside the file";
}

TEST_F(THPPlayerTest, ADriveProblemReachesTheReadErrorCallbackAndTheReadGoesOn)
{
    THPHostSetPacing(false);
    Prepare(THPHostWriteMovie(MakeTestMovie(32, 16, 2)));
    EXPECT_EQ(DecodeAt(0), 0);
    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    // The 1 is the frame number, so the decode succeeded. It can return because RecordReadError
    // sets the drive status back during the call.
    EXPECT_EQ(DecodeAt(0), 1);
    ASSERT_FALSE(s_readErrors.empty());
    EXPECT_EQ(s_readErrors.front(), DVD_STATE_COVER_OPEN);
    EXPECT_NEAR(ShownLevel(), BandLevel(1), 3);
}

class THPSoundTest : public THPPlayerTest {
protected:
    void SetUp() override
    {
        THPPlayerTest::SetUp();
        AXHostSetMixerThread(false);
        AXHostReset();
        AXInit();
    }
    void TearDown() override
    {
        // The player lets go of its voices before the mixer is reset. The base TearDown then calls
        // THPSimpleQuit again, so quitting twice has to stay harmless.
        THPSimpleQuit();
        AXHostReset();
        THPPlayerTest::TearDown();
    }
};

TEST_F(THPSoundTest, SoundPlaysFromARingThatEachDecodeFeeds)
{
    THPHostSetPacing(false);
    Prepare(THPHostWriteMovie(MakeTestMovie(32, 16, 2, 16000, 2)));
    ASSERT_TRUE(THPSimpleAudioStart());
    AXVPB* pLeft = THPHostGetVoice(0);
    AXVPB* pRight = THPHostGetVoice(1);
    ASSERT_NE(pLeft, nullptr);
    ASSERT_NE(pRight, nullptr);
    EXPECT_EQ(AXGetVoiceState(pLeft), AX_PB_STATE_RUN);
    EXPECT_EQ(pLeft->pb.addr.format, AX_PB_FORMAT_PCM16);
    EXPECT_EQ(pLeft->pb.addr.loopFlag, AXPBADDR_LOOP_ON);
    EXPECT_EQ(pLeft->pb.addr.endAddress - pLeft->pb.addr.loopAddress, THP_AUDIO_RING_SAMPLES);
    // 16 kHz played at the mixer's 32 kHz: ratio 0.5.
    EXPECT_EQ(pLeft->pb.src.ratioHi, 0);
    EXPECT_EQ(pLeft->pb.src.ratioLo, 0x8000);
    // Stereo: a side for each voice.
    EXPECT_EQ(pLeft->pb.mix.vL, AX_GAIN_UNITY);
    EXPECT_EQ(pLeft->pb.mix.vR, 0);
    EXPECT_EQ(pRight->pb.mix.vR, AX_GAIN_UNITY);

    EXPECT_EQ(DecodeAt(0), 0);
    EXPECT_EQ(DecodeAt(0), 1);
    // Frame 1's sample 2 lies a tenth of a second (1,600 samples) plus frame
    // 0's 533 samples plus 2 into each ring, big-endian.
    auto const sampleAt = [](AXVPB const* pVoice, uint32_t nIndex) {
        // Voice addresses count 16-bit samples, so the index is added first and the sum doubled to
        // get a byte address. The high byte comes first: 1002 is stored as 03 EA.
        auto const* p = static_cast<uint8_t const*>(OSPhysicalToCached((pVoice->pb.addr.loopAddress + nIndex) * 2));
        return int16_t(uint16_t(p[0] << 8 | p[1]));
    };
    uint32_t const nPerFrame = TestSamplesPerFrame(16000, 29970);
    // The index is 1,600 + 533 + 2 = 2,135. Test samples are 1,000 x frame + sample, negated on
    // the right, so 1002 identifies frame 1, sample 2.
    EXPECT_EQ(sampleAt(pLeft, 1600 + nPerFrame + 2), 1002);
    EXPECT_EQ(sampleAt(pRight, 1600 + nPerFrame + 2), -1002);
    EXPECT_EQ(sampleAt(pLeft, 1599), 0) << "silence ahead of the first frame";

    THPSimpleAudioStop();
    EXPECT_EQ(THPHostGetVoice(0), nullptr);
}

TEST_F(THPSoundTest, VolumeIsClampedTo0To127AndFades)
{
    Prepare(THPHostWriteMovie(MakeTestMovie(32, 16, 2, 32000, 1)));
    ASSERT_TRUE(THPSimpleAudioStart());
    struct Case {
        int32_t nAsked, nSet;
    };
    // 64 gives 64 x 32,768 / 127 = 16,513 after truncation, and 127 gives exactly 0x8000. The case
    // with 0 has to stay last, since the fade below starts from the volume it leaves.
    for (Case c : {Case{200, 127}, Case{-5, 0}, Case{64, 64}, Case{127, 127}, Case{0, 0}}) {
        ASSERT_TRUE(THPSimpleSetVolume(c.nAsked, 0));
        EXPECT_EQ(THPSimpleGetVolume(), c.nSet) << c.nAsked;
        // Mono plays on both sides at the volume's share of unity.
        EXPECT_EQ(THPHostGetVoice(0)->pb.mix.vL, uint16_t(c.nSet * 0x8000 / 127));
        EXPECT_EQ(THPHostGetVoice(0)->pb.mix.vR, uint16_t(c.nSet * 0x8000 / 127));
    }
    // The fade runs from 0 to 100 over 1,000 ms, so half a second in it stands at 50. The next
    // step goes to 1.5 seconds, past the end, where the volume must hold at 100.
    ASSERT_TRUE(THPSimpleSetVolume(100, 1000));
    s_now += kTicksPerSecond / 2;
    EXPECT_EQ(THPSimpleGetVolume(), 50);
    s_now += kTicksPerSecond;
    EXPECT_EQ(THPSimpleGetVolume(), 100);
}

TEST_F(THPSoundTest, AMovieWithoutSoundOrWithoutFreeVoicesPlaysSilent)
{
    Prepare(THPHostWriteMovie(MakeTestMovie(32, 16, 2)));
    EXPECT_FALSE(THPSimpleAudioStart());
    // Quit comes before the free because the player still uses the block. Clearing the pointer
    // keeps TearDown from freeing it again if the next Prepare fails early.
    THPSimpleQuit();
    ASSERT_TRUE(THPSimpleInit(THP_AUDIO_SYSTEM_AX, nullptr));
    cPlatformFree(m_pBlock, false);
    m_pBlock = nullptr;
    std::vector<AXVPB*> taken;
    // Every voice busy at the highest priority: none can be taken.
    while (AXVPB* p = AXAcquireVoice(AX_PRIORITY_HIGHEST, nullptr, 0))
        taken.push_back(p);
    Prepare(THPHostWriteMovie(MakeTestMovie(32, 16, 2, 32000, 1)));
    EXPECT_FALSE(THPSimpleAudioStart());
    // Failing to get a voice must not stop the picture: frame 0 still decodes.
    EXPECT_EQ(DecodeAt(0), 0);
    for (AXVPB* p : taken)
        AXFreeVoice(p);
}

} // namespace
