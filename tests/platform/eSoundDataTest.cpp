/*
 * Writes small sound files onto a temporary test disc, reads them back through eSoundDataMap and
 * checks the fields, the platform record and the pool memory that result. Most tests follow one
 * path: Samples builds a platform description, Put writes it with a filled sound and a sentinel
 * block, and Read loads the file and reports whether the sentinel still followed. Two pools are
 * shared by the fixture: the loading pool is passed to the reader, and the audio pool is found
 * through a value set on it, so that value must be in place before a read that should give a
 * record. The last test needs no disc and checks the source file names a sound reports.
 */
#include "platform/eSoundData.h"

#include "core/cFile.h"
#include "core/cFilename.h"
#include "core/cLanguage.h"
#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "platform/eSoundDataGroup.h"
#include "sdk/os.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestSoundFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kSentinelVersion = 9;

// Sound files written the way the asset tools write them, each followed by a
// sentinel block that shows where the reader left the file.
class SoundDataFileTest : public ::testing::Test {
protected:
    // The reader is handed m_loading alone, so the audio pool has to be attached to it under this
    // key. Without it a sound still reads but gets no platform record, as
    // PlatformBlocksThatGiveNoRecord shows.
    void SetUp() override { ASSERT_TRUE(m_loading.SetValue(cMemPool::s_audioPoolKey, &m_audio)); }

    // The distances are chosen so that a derived minimum can't pass for a stored one: a quarter of
    // 40 is 10, while the stored minimum is 3. m_bStreamed is left alone; the streamed test sets
    // it itself.
    static void Fill(eSoundDataMap& sound)
    {
        sound.m_length = 1234;
        sound.m_nFirstInt = -7;
        sound.m_nSecondInt = 99;
        sound.m_fVolume = 0.75f;
        sound.m_bLooping = true;
        sound.m_bSpareFlag = true;
        sound.m_fMaxDistance = 40.0f;
        sound.m_fMinDistance = 3.0f;
        sound.m_nInstanceLimit = 2;
    }
    // A sound with every setting away from its default.
    struct Settings : eSoundDataMap {
        Settings() : eSoundDataMap(nullptr) { Fill(*this); }
    };

    // The ASSERT here returns from Put alone, not from the calling test, so a failed Create shows
    // up again as a failed Open in Read.
    void Put(eSoundDataMap const& sound, unsigned int nVersion, TestSoundPlatform const* pPlatform,
             unsigned int nPlatformVersion = 1)
    {
        cFile file;
        ASSERT_TRUE(file.Create("s.snd"));
        WriteTestSoundData(file, sound, nVersion, pPlatform, nPlatformVersion);
        cWriteBlock sentinel(file, kSentinelVersion);
        sentinel.End();
        file.Close(true);
    }

    // Whether the object read; whether the sentinel followed and the file
    // stayed undamaged.
    bool Read(eSoundDataMap& sound, bool* pbSentinel)
    {
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        cFile file;
        EXPECT_TRUE(file.Open("s.snd"));
        bool const bRead = sound.Read(file, &m_loading);
        {
            // The sentinel is read whether or not the sound was accepted, so a refused block must
            // also leave the file at the start of the next one. The inner scope destroys the block
            // reader before the file is closed.
            cReadBlock sentinel(file, kSentinelVersion, true);
            *pbSentinel = sentinel.GetVersion() == kSentinelVersion && !file.HasFailed();
        }
        file.Close(false);
        return bRead;
    }

    // nSize and nEndOffset are what the file claims, nStored is how many sample bytes it really
    // holds. They are separate so that tests can make them disagree. The end offset counts
    // nibbles, two to a byte.
    static TestSoundPlatform Samples(uint32_t nSize, uint32_t nEndOffset, uint32_t nStored)
    {
        TestSoundPlatform platform;
        // Each coefficient differs and has its top bit set, so a swapped order or byte order
        // shows: entry 0 is 0x8001 and entry 19 is 0x1300 + 0x8001 = 0x9301.
        for (int i = 0; i < 20; ++i)
            platform.adpcm[i] = static_cast<uint16_t>(0x0100 * i + 0x8001);
        platform.nSize = nSize;
        platform.nEndOffset = nEndOffset;
        platform.samples = TestPattern(nStored, 3);
        return platform;
    }

    TestDisc m_disc;
    // Both pools are fixture members, so they outlive the sounds declared in a test body, whose
    // records lie in the audio pool.
    cDynamicMemPool m_loading{"SoundLoad", 64 * 1024, 0};
    cDynamicMemPool m_audio{"SoundAudio", 64 * 1024, 0};
};

TEST_F(SoundDataFileTest, EachVersionReadsItsFieldsAndTheMaximumDistanceBecomes200)
{
    struct Case {
        unsigned int nVersion;
        bool bSpare;
        float fMinDistance;
        uint8_t nLimit;
    } const cases[] = {
        // Before version 4 the minimum distance is a quarter of the stored
        // maximum; before version 3 the limit stays 0; the spare flag from 5.
        {2, false, 10.0f, 0},
        {3, false, 10.0f, 2},
        {4, false, 3.0f, 2},
        {5, true, 3.0f, 2},
    };
    // Every case writes the same settings, so differences in the result come from the version
    // alone. With version 2 or 3 the minimum is 40 / 4 = 10, taken from the stored maximum and not
    // from the 200 that replaces it.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nVersion);
        Put(Settings(), c.nVersion, nullptr);
        eSoundDataMap sound(nullptr);
        bool bSentinel;
        ASSERT_TRUE(Read(sound, &bSentinel));
        EXPECT_TRUE(bSentinel);
        EXPECT_EQ(sound.m_length, 1234);
        EXPECT_EQ(sound.m_nFirstInt, -7);
        EXPECT_EQ(sound.m_nSecondInt, 99);
        EXPECT_EQ(sound.m_fVolume, 0.75f);
        EXPECT_TRUE(sound.m_bLooping);
        EXPECT_EQ(sound.m_bSpareFlag, c.bSpare);
        EXPECT_FALSE(sound.m_bStreamed);
        EXPECT_EQ(sound.m_fMaxDistance, 200.0f);
        EXPECT_EQ(sound.m_fMinDistance, c.fMinDistance);
        EXPECT_EQ(sound.m_nInstanceLimit, c.nLimit);
        // No platform block: no record, and the file still reads on.
        EXPECT_EQ(sound.m_pPlatformData, nullptr);
    }
}

TEST_F(SoundDataFileTest, UnknownVersionsAreSkippedWhole)
{
    // 1 and 6 lie just outside the accepted versions 2 to 5. The platform data is valid, so the
    // missing record is due to the version.
    for (unsigned int nVersion : {1u, 6u}) {
        SCOPED_TRACE(nVersion);
        TestSoundPlatform const platform = Samples(16, 32, 16);
        Put(Settings(), nVersion, &platform);
        eSoundDataMap sound(nullptr);
        bool bSentinel;
        EXPECT_FALSE(Read(sound, &bSentinel));
        EXPECT_TRUE(bSentinel);
        EXPECT_EQ(sound.m_pPlatformData, nullptr);
    }
}

TEST_F(SoundDataFileTest, TheSamplesLandInTheAudioPoolAtNibbleAddresses)
{
    TestSoundPlatform const platform = Samples(24, 40, 24);
    Put(Settings(), 5, &platform);
    eSoundDataMap sound(nullptr);
    // Taken before the read, so the later comparison shows that reading leaves nothing allocated
    // in the loading pool.
    unsigned int const nLoadingUsed = m_loading.GetAllocator()->GetUsedSize();
    bool bSentinel;
    ASSERT_TRUE(Read(sound, &bSentinel));
    EXPECT_TRUE(bSentinel);
    eSoundDataPlatform const* pData = sound.m_pPlatformData;
    ASSERT_NE(pData, nullptr);
    ASSERT_NE(pData->m_pSamples, nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pData), &m_audio);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pData->m_pSamples), &m_audio);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pData->m_pSamples) % 32, 0u);
    EXPECT_EQ(m_loading.GetAllocator()->GetUsedSize(), nLoadingUsed);
    EXPECT_EQ(pData->m_nSize, 24u);
    // Addresses count nibbles, hence the physical byte address times two. The end is the start
    // plus the stored offset: 40 nibbles, within the 48 that 24 bytes hold.
    EXPECT_EQ(pData->m_nStartAddr, OSCachedToPhysical(pData->m_pSamples) * 2);
    EXPECT_NE(pData->m_nStartAddr, 0u);
    EXPECT_EQ(pData->m_nEndAddr, pData->m_nStartAddr + 40);
    EXPECT_EQ(std::memcmp(pData->m_pSamples, platform.samples.data(), 24), 0);
    EXPECT_EQ(pData->m_adpcm[0], 0x8001);
    EXPECT_EQ(pData->m_adpcm[19], 0x9301);

    // Destroying the object returns both blocks.
    unsigned int const nAudioUsed = m_audio.GetAllocator()->GetUsedSize();
    sound.PlatformFree();
    EXPECT_LT(m_audio.GetAllocator()->GetUsedSize(), nAudioUsed);
    EXPECT_EQ(sound.m_pPlatformData, nullptr);
}

TEST_F(SoundDataFileTest, AStreamedSoundHasARecordWithoutSamples)
{
    Settings settings;
    settings.m_bStreamed = true;
    TestSoundPlatform const platform = Samples(0, 0, 0);
    Put(settings, 5, &platform);
    eSoundDataMap sound(nullptr);
    bool bSentinel;
    ASSERT_TRUE(Read(sound, &bSentinel));
    EXPECT_TRUE(bSentinel);
    ASSERT_NE(sound.m_pPlatformData, nullptr);
    EXPECT_EQ(sound.m_pPlatformData->m_pSamples, nullptr);
}

TEST_F(SoundDataFileTest, PlatformBlocksThatGiveNoRecord)
{
    TestSoundPlatform absent = Samples(16, 32, 16);
    absent.nPresent = 0;
    TestSoundPlatform const platform = Samples(16, 32, 16);
    struct Case {
        char const* pName;
        TestSoundPlatform const* pPlatform;
        unsigned int nPlatformVersion;
        bool bAudioPool;
    } const cases[] = {
        {"present byte 0", &absent, 1, true},
        {"version 0", &platform, 0, true},
        {"no audio pool", &platform, 1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // Set anew for each case, since the last one takes the audio pool away. A missing record
        // is not a failed read: Read still returns true.
        ASSERT_TRUE(m_loading.SetValue(cMemPool::s_audioPoolKey, c.bAudioPool ? &m_audio : nullptr));
        Put(Settings(), 5, c.pPlatform, c.nPlatformVersion);
        eSoundDataMap sound(nullptr);
        bool bSentinel;
        EXPECT_TRUE(Read(sound, &bSentinel));
        EXPECT_TRUE(bSentinel);
        EXPECT_EQ(sound.m_pPlatformData, nullptr);
    }
}

// The size and end offset come from the file: a block whose samples it does
// not hold, or whose end lies past the stored nibbles, keeps no samples and
// leaves the rest of the file readable.
TEST_F(SoundDataFileTest, DamagedSampleCountsKeepNoSamples)
{
    struct Case {
        char const* pName;
        uint32_t nSize, nEndOffset, nStored;
    } const cases[] = {
        {"size past the block", 64, 32, 16},
        {"huge size", 0xFFFFFFF0u, 32, 16},
        {"end past the samples", 16, 33, 16},
        {"end offset 0", 16, 0, 16},
        {"size 0", 0, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        TestSoundPlatform const platform = Samples(c.nSize, c.nEndOffset, c.nStored);
        Put(Settings(), 5, &platform);
        unsigned int const nAudioUsed = m_audio.GetAllocator()->GetUsedSize();
        eSoundDataMap sound(nullptr);
        bool bSentinel;
        EXPECT_TRUE(Read(sound, &bSentinel));
        EXPECT_TRUE(bSentinel);
        ASSERT_NE(sound.m_pPlatformData, nullptr);
        EXPECT_EQ(sound.m_pPlatformData->m_pSamples, nullptr);
        sound.PlatformFree();
        // The record alone is kept, and freeing it brings the pool back to its earlier level, so
        // no sample block was left behind by the refused read.
        EXPECT_EQ(m_audio.GetAllocator()->GetUsedSize(), nAudioUsed);
    }
    // The largest end offset the samples hold is accepted.
    TestSoundPlatform const platform = Samples(16, 32, 16);
    Put(Settings(), 5, &platform);
    eSoundDataMap sound(nullptr);
    bool bSentinel;
    EXPECT_TRUE(Read(sound, &bSentinel));
    ASSERT_NE(sound.m_pPlatformData, nullptr);
    EXPECT_NE(sound.m_pPlatformData->m_pSamples, nullptr);
}

TEST_F(SoundDataFileTest, TheWriterStoresTheFieldsTheReaderTakes)
{
    Settings written;
    {
        cFile file;
        ASSERT_TRUE(file.Create("w.snd"));
        written.Write(file);
        file.Close(true);
    }
    cFile file;
    ASSERT_TRUE(file.Open("w.snd"));
    eSoundDataMap sound(nullptr);
    ASSERT_TRUE(sound.Read(file, &m_loading));
    EXPECT_FALSE(file.HasFailed());
    EXPECT_EQ(sound.m_nInstanceLimit, 2);
    EXPECT_EQ(sound.m_fMinDistance, 3.0f);
    // In the version table above, the spare flag survives in version 5 but not in 2 to 4, so this
    // also shows that Write uses the newest layout.
    EXPECT_TRUE(sound.m_bSpareFlag);
    file.Close(false);
}

TEST_F(SoundDataFileTest, ACopyHasSamplesOfItsOwn)
{
    TestSoundPlatform const platform = Samples(24, 40, 24);
    Put(Settings(), 5, &platform);
    // Created in the loading pool and deleted by hand, so that the source can go while the copy is
    // still in use.
    auto* pSource = new (&m_loading) eSoundDataMap(nullptr);
    bool bSentinel;
    ASSERT_TRUE(Read(*pSource, &bSentinel));
    eSoundDataMap copy(nullptr);
    copy.AssignCopy(pSource);
    EXPECT_EQ(copy.m_fMaxDistance, 200.0f);
    EXPECT_EQ(copy.m_nInstanceLimit, 2);
    ASSERT_NE(copy.m_pPlatformData, nullptr);
    ASSERT_NE(copy.m_pPlatformData->m_pSamples, nullptr);
    // Different addresses rule out a shared block; comparing the bytes after the source is deleted
    // shows that the copy doesn't depend on it.
    EXPECT_NE(copy.m_pPlatformData->m_pSamples, pSource->m_pPlatformData->m_pSamples);
    EXPECT_EQ(copy.m_pPlatformData->m_nEndAddr - copy.m_pPlatformData->m_nStartAddr, 40u);
    // The source frees its record once; the copy's stays whole.
    delete pSource;
    EXPECT_EQ(std::memcmp(copy.m_pPlatformData->m_pSamples, platform.samples.data(), 24), 0);
}

TEST(SoundData, SourceFileNames)
{
    eSoundDataMap sound(nullptr);
    cFilename path;
    sound.GetExternalDependency(0, &path);
    EXPECT_STREQ(path.Get(), "");
    EXPECT_EQ(sound.GetNumExternalDependencies(), 0);

    cName name;
    name.Set("door");
    sound.SetName(name);
    EXPECT_EQ(sound.GetNumExternalDependencies(), 1);
    sound.GetExternalDependency(0, &path);
    EXPECT_STREQ(path.Get(), "WAVs/door.wav");
    sound.SetFlags(cObject::FLAG_LANGUAGE_DATA | cObject::FLAG_PLATFORM);
    // The language table is global, so the entry is put back before the checks that follow.
    cLanguage::cLanguages const saved = cLanguage::s_languages[1];
    cLanguage::s_languages[1] = static_cast<cLanguage::cLanguages>(0);
    sound.GetExternalDependency(0, &path);
    cLanguage::s_languages[1] = saved;
    EXPECT_STREQ(path.Get(), "WAVs/eng/gc/door.wav");
    // The language flag is still set, yet language 12 adds no folder; only the platform's folder
    // appears.
    EXPECT_STREQ(sound.GetRelativeFilename(8, static_cast<cLanguage::cLanguages>(12)).Get(), "WAVs/wii/door.wav");
}

} // namespace
