// Sound and rumble configurations: defaults, their blocks spelled out,
// versions, names and copies.
#include "entity/gcEntitySoundConfig.h"

#include "core/cEndian.h"
#include "entity/gcEntity.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"
#include "tests/fixtures/game/SpelledFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

// Sets the fields of sound and rumble configurations directly, writes them out, and checks the
// bytes against a block spelled out by hand or against values loaded at fixed offsets. Bytes are
// then read into a fresh object, so what it holds must come from the file. For a refusal, only the
// version word in a copy of good bytes changes, which leaves the version as the one possible
// cause.
class EntitySoundConfigTest : public EntityRecordTest {};

// Where the version of the first block of a file lies.
constexpr size_t kVersionAt = 16;

} // namespace

TEST_F(EntitySoundConfigTest, RumbleBlockHoldsItsFiveFieldsAndNotTheListener)
{
    Owned<gcEntityRumbleConfig> pRumble = Make<gcEntityRumbleConfig>();
    EXPECT_EQ(pRumble->m_nRumbleStart, 0);
    EXPECT_EQ(pRumble->m_nEndTime, 0);
    EXPECT_EQ(pRumble->m_fRadius, 10.0f);
    EXPECT_EQ(pRumble->m_fRumbleStrength, 1.0f);
    EXPECT_EQ(pRumble->m_fShakeStrength, 0.0f);
    pRumble->m_nRumbleStart = 300;
    pRumble->m_nEndTime = 600;
    pRumble->m_fShakeStrength = 0.5f;

    SpelledFile s;
    s.Block(1, [](SpelledFile& r) {
        // The order is start, end, radius, rumble strength, shake strength, in 32 bits apiece.
        // Floats go in as bit patterns, so the comparison is exact.
        r.U32(300).U32(600).U32(std::bit_cast<uint32_t>(10.0f)).U32(std::bit_cast<uint32_t>(1.0f));
        r.U32(std::bit_cast<uint32_t>(0.5f));
    });
    s.Block(9, [](SpelledFile&) {});
    FileBytes const expected = s.Done();
    // Whole files are compared, so a listener written after the fifth field would make the bytes
    // differ.
    EXPECT_EQ(Write(*pRumble), expected);

    Owned<gcEntityRumbleConfig> pBack = Make<gcEntityRumbleConfig>();
    ASSERT_TRUE(Read(expected, *pBack));
    EXPECT_EQ(pBack->m_nRumbleStart, 300);
    EXPECT_EQ(pBack->m_nEndTime, 600);
    EXPECT_EQ(pBack->m_fRadius, 10.0f);
    EXPECT_EQ(pBack->m_fShakeStrength, 0.5f);
    EXPECT_EQ(pBack->m_listener.Get(), nullptr);

    FileBytes other = expected;
    cStoreBigEndian(other.data() + kVersionAt, uint32_t{2});
    Owned<gcEntityRumbleConfig> pRefused = Make<gcEntityRumbleConfig>();
    EXPECT_FALSE(Read(other, *pRefused));
    // The refused file holds 600 here; the 0 shows that the version is checked before the end time
    // is stored.
    EXPECT_EQ(pRefused->m_nEndTime, 0);
}

TEST_F(EntitySoundConfigTest, SoundBlockRoundTripsAndOnlyVersionTwoIsRead)
{
    Owned<gcEntitySoundConfig> pSound = Make<gcEntitySoundConfig>();
    EXPECT_EQ(pSound->m_nSoundFlags, gcEntitySoundConfig::SOUND_REPLICATED);
    EXPECT_EQ(pSound->m_nStartTime, 0);
    pSound->m_node.Set("Mouth");
    pSound->m_nStartTime = -5;

    // No sound: the empty record, the name, the time, the flags.
    FileBytes const bytes = Write(*pSound);
    // An assertion, because the offsets below hold only for the layout of version 2.
    ASSERT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + kVersionAt), 2u);
    // The version word fills bytes 16 to 19, so the sound's record starts at 20 and takes 8 bytes,
    // up to the name at 28.
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + 20), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(bytes.data() + 28)), "Mouth");
    // The name has a fixed width: 52 - 28 = 24 bytes, whatever the length of its text.
    EXPECT_EQ(cLoadBigEndian<int32_t>(bytes.data() + 52), -5);
    EXPECT_EQ(cLoadBigEndian<uint16_t>(bytes.data() + 56), 1u);

    eSoundData* pData = Sound(1, "Bang");
    pSound->m_soundData = cHandleT<eSoundData>(pData);
    // The default flag is cleared so that 0 after reading can't be a fresh object's default.
    pSound->m_nSoundFlags = 0;
    Owned<gcEntitySoundConfig> pBack = Make<gcEntitySoundConfig>();
    ASSERT_TRUE(RoundTrip(*pSound, *pBack));
    EXPECT_EQ(pBack->m_soundData.Get(), pData);
    EXPECT_STREQ(pBack->m_node.Get(), "Mouth");
    EXPECT_EQ(pBack->m_nStartTime, -5);
    EXPECT_EQ(pBack->m_nSoundFlags, 0);

    // The versions on either side of 2 are tried.
    for (uint32_t nVersion : {1u, 3u}) {
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + kVersionAt, nVersion);
        Owned<gcEntitySoundConfig> pRefused = Make<gcEntitySoundConfig>();
        EXPECT_FALSE(Read(other, *pRefused)) << nVersion;
        EXPECT_TRUE(pRefused->m_node.IsEmpty()) << nVersion;
    }
}

TEST_F(EntitySoundConfigTest, NamesItselfAfterItsSoundData)
{
    eSoundData* pNamed = Sound(1, "Bang");
    eSoundData* pUnnamed = Sound(2, nullptr);
    cHandleT<eSoundData> stale(pNamed);
    // One flipped bit is enough for the handle to stop matching its object.
    stale.m_nHandle ^= 0x10000u;
    cHandleT<eSoundData> otherClass;
    // Writing the raw value gets past the typed constructor, so a live handle names an object of
    // another class.
    otherClass.m_nHandle = Indexed(3, 1)->GetHandle();
    struct Case {
        cHandleT<eSoundData> handle;
        char const* pName;
    } const cases[] = {
        {cHandleT<eSoundData>(), "<none>"},
        {stale, "[???]"},
        {otherClass, "[???]"},
        {cHandleT<eSoundData>(pUnnamed), "( Unnamed )"},
        {cHandleT<eSoundData>(pNamed), "Bang"},
    };
    Owned<gcEntitySoundConfig> pSound = Make<gcEntitySoundConfig>();
    for (Case const& c : cases) {
        pSound->m_soundData = c.handle;
        // The buffer starts empty for each case, so a name left by the previous one can't pass.
        char name[64] = "";
        pSound->GetName(name);
        EXPECT_STREQ(name, c.pName);
    }
}

TEST_F(EntitySoundConfigTest, CopiesTakeEveryFieldOfTheirOwnClassOnly)
{
    Owned<gcEntitySoundConfig> pSound = Make<gcEntitySoundConfig>();
    pSound->m_soundData = cHandleT<eSoundData>(Sound(1, "Bang"));
    pSound->m_node.Set("Mouth");
    pSound->m_nStartTime = 7;
    // Like the fields above, this differs from its default, so a copy that missed it would write
    // other bytes.
    pSound->m_nSoundFlags = 0;
    Owned<cBase> pCopy(pSound->Copy(&m_pool, nullptr));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(Write(*pCopy), Write(*pSound));

    Owned<gcEntityRumbleConfig> pRumble = Make<gcEntityRumbleConfig>();
    pRumble->m_fRadius = 2.0f;
    pRumble->AssignCopy(pSound.get());
    // A source of another class is ignored: the radius keeps the 2 set above and doesn't return to
    // its default of 10.
    EXPECT_EQ(pRumble->m_fRadius, 2.0f);
    Owned<cBase> pRumbleCopy(pRumble->Copy(&m_pool, nullptr));
    EXPECT_EQ(Write(*pRumbleCopy), Write(*pRumble));
}
