/*
 * Tests a particle template's stored form, its Reset and its copying, mostly by comparing text
 * from Describe. SetDistinct gives the parameters in memory and SpellFields gives the same values
 * as bytes, so the two must be changed together. The fixture's SetUp writes one template to a test
 * disc and keeps its bytes in m_pFile; Spelled wraps hand-made fields for a chosen version, and
 * ReadInto loads the result back. The later tests need no file and work on templates directly,
 * except the last, which patches extreme maximums into the bytes and then runs an instance.
 */
#include "effects/eParticleSystemTemplate.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cType.h"
#include "effects/eParticleSystem.h"
#include "math/mOCS.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/NestedTemplateFile.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <memory>
#include <vector>

namespace {

// Every authored parameter as text, so that one comparison shows them all.
std::string Describe(eParticleSystemTemplate const& t)
{
    // The stream keeps its default precision of six significant digits, so values closer together
    // than that look equal. A parameter left out of this text is not compared by any test that
    // relies on Describe.
    std::ostringstream s;
    auto vec = [&](mVec3 const& v) { s << '(' << v.x << ',' << v.y << ',' << v.z << ") "; };
    s << "fade " << t.m_fFadeDistance << " near " << t.m_fNearFadeDistance << " shared " << t.m_bSharedSimulation
      << " local " << t.m_bLocalSpace << " max " << t.m_nMaxParticles << " duration " << int{t.m_emitterDuration}
      << " box ";
    vec(t.m_emissionBox);
    s << "gravity " << t.m_fGravityScale << " wind " << t.m_fWindScale << " material " << t.m_material.m_nHandle
      << " frames " << t.m_bTextureFrames << t.m_bRandomStartFrame << ' ' << t.m_nFrameColumns << ' ' << t.m_nFrameRows
      << ' ' << t.m_nFramesPerSecond << ' ' << t.m_nFirstFrame << ' ' << t.m_nLastFrame << " attractor "
      << t.m_bAttractor << ' ' << t.m_fAttractorStrength << ' ';
    vec(t.m_attractorPos);
    // The colours are printed in hexadecimal, and std::dec must follow them because the base is
    // sticky: without it, later integers such as a fade-in time of 120 would appear as 78.
    s << "facing " << t.m_nFacingMode << ' ' << t.m_bRotateToVelocity << " spare " << t.m_fSpareAngle << " streak "
      << t.m_fStreakScale << ' ' << t.m_fStreakMinLength << ' ' << t.m_fStreakMaxLength << " life "
      << int{t.m_particleLife} << ' ' << t.m_fLifeTolerance << " rate " << t.m_nEmissionRate << ' '
      << t.m_fRateTolerance << " spread " << t.m_fHeadingSpread << ' ' << t.m_fPitchSpread << " speed "
      << t.m_fStartSpeed << ' ' << t.m_fEndSpeed << ' ' << t.m_fSpeedTolerance << ' ' << t.m_fMaxSpeed << " spin "
      << t.m_bRandomStartAngle << ' ' << t.m_fSpinRate << ' ' << t.m_fSpinTolerance << ' ' << t.m_nSpinDirection
      << " blink " << int{t.m_blinkPeriod} << ' ' << int{t.m_blinkRamp} << " colours " << std::hex
      << t.m_startColor.GetValue() << ' ' << t.m_endColor.GetValue() << std::dec << " size " << t.m_fStartSize << ' '
      << t.m_fEndSize << ' ' << t.m_fSizeTolerance << " width " << t.m_fWidthScale << " fades " << int{t.m_fadeInTime}
      << ' ' << int{t.m_fadeOutTime} << " jitter " << t.m_bJitter << ' ';
    vec(t.m_jitterAmount);
    s << int{t.m_jitterPeriod};
    return s.str();
}

// A template whose every parameter differs from its default.
void SetDistinct(eParticleSystemTemplate& t)
{
    // Shared simulation is not set here, because Reset would then force local space and clear the
    // duration of 900. Tests that want it switch it on themselves.
    t.m_bLocalSpace = true;
    t.m_nMaxParticles = 7;
    t.m_emitterDuration = 900;
    t.m_emissionBox = {1.0f, 2.0f, 3.0f};
    t.m_bTextureFrames = true;
    t.m_nFrameColumns = 2;
    t.m_nFrameRows = 3;
    t.m_nFramesPerSecond = 4;
    t.m_nFirstFrame = 5;
    t.m_nLastFrame = 6;
    t.m_nFacingMode = 4;
    t.m_bRotateToVelocity = true;
    t.m_fSpareAngle = 45.0f;
    t.m_fStreakScale = 2.0f;
    t.m_fStreakMinLength = 0.5f;
    t.m_fStreakMaxLength = 8.0f;
    t.m_particleLife = 600;
    t.m_fLifeTolerance = 10.0f;
    t.m_nEmissionRate = 20;
    t.m_fRateTolerance = 5.0f;
    t.m_fHeadingSpread = 30.0f;
    t.m_fPitchSpread = 40.0f;
    t.m_fGravityScale = 1.5f;
    t.m_fWindScale = 2.5f;
    t.m_fStartSpeed = 3.0f;
    t.m_fSpeedTolerance = 15.0f;
    t.m_fEndSpeed = 4.0f;
    t.m_fMaxSpeed = 6.0f;
    t.m_bRandomStartAngle = true;
    t.m_fSpinRate = 90.0f;
    t.m_fSpinTolerance = 25.0f;
    t.m_nSpinDirection = 1;
    t.m_blinkPeriod = 60;
    t.m_blinkRamp = 30;
    t.m_startColor = eColor(0x80FF0000u);
    t.m_endColor = eColor(0x4000FF00u);
    t.m_fStartSize = 2.0f;
    t.m_fSizeTolerance = 20.0f;
    t.m_fEndSize = 0.25f;
    t.m_fWidthScale = 1.75f;
    t.m_fadeInTime = 120;
    t.m_fadeOutTime = 240;
    t.m_bJitter = true;
    t.m_jitterAmount = {0.5f, 0.25f, 0.125f};
    t.m_jitterPeriod = 12;
    t.m_bAttractor = true;
    t.m_fAttractorStrength = 0.75f;
    t.m_attractorPos = {7.0f, 8.0f, 9.0f};
    // Version 7 is the first to store this value, so a test of an older version must put 0.0 back
    // in its expected template.
    t.m_fNearFadeDistance = 11.0f;
}

// The fields of SetDistinct's template after the nested block, as a block of
// nVersion stores them (file order, not declaration order).
void SpellFields(BigEndianBytes& b, unsigned int nVersion)
{
    // Local space is on and shared simulation off, one byte each, then the maximum and the
    // duration. Tests patch these bytes by position: offset 0 is local space, 1 is shared
    // simulation and 2 to 5 are the maximum.
    b.U8(1).U8(0).U32(7).U32(900);
    // F32 hands back the builder it was given, so the innermost call writes first: this stores 1,
    // 2, 3 in that order.
    F32(F32(F32(b, 1.0f), 2.0f), 3.0f);
    b.U32(0xFFFFFFFF); // the material: none
    // The second byte is the random start frame, which SetDistinct leaves alone. The 4 just before
    // the last byte is the facing mode, not another frame setting.
    b.U8(1).U8(0).U32(2).U32(3).U32(4).U32(5).U32(6).U32(4).U8(1);
    F32(F32(F32(F32(b, 45.0f), 2.0f), 0.5f), 8.0f);
    b.U32(600);
    F32(b, 10.0f);
    b.U32(20);
    // In order: rate tolerance, heading and pitch spread, gravity and wind scale, then start
    // speed, speed tolerance, end speed and maximum speed.
    for (float f : {5.0f, 30.0f, 40.0f, 1.5f, 2.5f, 3.0f, 15.0f, 4.0f, 6.0f})
        F32(b, f);
    b.U8(1);
    F32(F32(b, 90.0f), 25.0f);
    b.U32(1).U32(60).U32(30).U32(0x80FF0000).U32(0x4000FF00);
    F32(F32(F32(b, 2.0f), 20.0f), 0.25f);
    // The width scale sits in the middle of the block, so in version 5 everything from the fade-in
    // time onwards lies four bytes earlier than in version 6.
    if (nVersion >= 6)
        F32(b, 1.75f);
    b.U32(120).U32(240).U8(1);
    F32(F32(F32(b, 0.5f), 0.25f), 0.125f);
    b.U32(12).U8(1);
    F32(b, 0.75f);
    F32(F32(F32(b, 7.0f), 8.0f), 9.0f);
    // The near fade distance was added at the end, so versions 6 and 7 agree on the position of
    // every earlier field.
    if (nVersion >= 7)
        F32(b, 11.0f);
}

// Each test gets a new fixture, and with it a new m_pFile made from a freshly written template.
class ParticleTemplateFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The nested parent block as the parent's own writer stores it; the
        // fields of this class are spelled out around it.
        eParticleSystemTemplate source(nullptr);
        SetDistinct(source);
        m_pFile = std::make_unique<NestedTemplateFile>(Written(source));
    }

    // Returns the complete file that Write produces, read back from the disc after the file is
    // closed.
    std::vector<uint8_t> Written(eParticleSystemTemplate const& t)
    {
        cFile file;
        EXPECT_TRUE(file.Create("p.gt"));
        t.Write(file);
        file.Close(false);
        return m_disc.GetFile("p.gt");
    }

    // A whole file holding one template block of nVersion with the
    // distinct fields, and the marker block after it when bMarker.
    std::vector<uint8_t> Spelled(unsigned int nVersion, bool bMarker = false)
    {
        // Only this class's own fields are built here; m_pFile puts the surrounding blocks around
        // them.
        BigEndianBytes fields;
        SpellFields(fields, nVersion);
        return m_pFile->Spelled(nVersion, fields, bMarker);
    }

    // Reads the disc file into t; with bMarker the marker must follow.
    bool ReadInto(eParticleSystemTemplate& t, std::vector<uint8_t> const& bytes, bool bMarker = false)
    {
        m_disc.PutFile("r.gt", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("r.gt"));
        // The result is returned rather than checked, since some tests expect a refusal. The
        // marker is checked either way, because even a refused block must leave the file at the
        // start of the next one.
        bool const bRead = t.Read(file, TestRecordPool());
        if (bMarker)
            ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    TestDisc m_disc;
    std::unique_ptr<NestedTemplateFile> m_pFile;
};

// Version 7, every field in file order with no padding until the end, the
// near fade distance last; what is written reads back the same.
TEST_F(ParticleTemplateFileTest, WritesVersionSevenInFileOrderAndReadsItBack)
{
    // The outer block's version is the big-endian word at byte 16.
    EXPECT_EQ(BigEndianWordAt(m_pFile->Written(), 16), 7u);
    EXPECT_EQ(m_pFile->Written(), Spelled(7));

    eParticleSystemTemplate source(nullptr);
    SetDistinct(source);
    eParticleSystemTemplate read(nullptr);
    // The input is the hand-spelled file, so a mistake made alike in Write and Read cannot cancel
    // itself out here.
    ASSERT_TRUE(ReadInto(read, Spelled(7)));
    EXPECT_EQ(Describe(read), Describe(source));
}

// Version 5 lacks the width scale and the near fade, version 6 the near
// fade: a new template keeps 1.0 and 0.0 for them.
TEST_F(ParticleTemplateFileTest, OlderVersionsKeepWhatTheyLack)
{
    for (unsigned int nVersion : {5u, 6u}) {
        SCOPED_TRACE(nVersion);
        eParticleSystemTemplate expected(nullptr);
        SetDistinct(expected);
        // SetDistinct put 1.75 here, but a version 5 block has no such field, so the reader must
        // leave the constructor's 1.0.
        if (nVersion < 6)
            expected.m_fWidthScale = 1.0f;
        expected.m_fNearFadeDistance = 0.0f;
        eParticleSystemTemplate read(nullptr);
        // The marker after the shorter block shows that Read stopped at its end instead of taking
        // a version 7 block's length.
        ASSERT_TRUE(ReadInto(read, Spelled(nVersion, true), true));
        EXPECT_EQ(Describe(read), Describe(expected));
    }
}

// Versions 4 and 8, and a nested block of another version, are skipped
// whole: the template is as it was and the next block reads.
TEST_F(ParticleTemplateFileTest, OtherVersionsAreSkippedWhole)
{
    // These are the neighbours of the accepted range 5 to 7. SpellFields gives 4 the fields of
    // version 5, and 8 those of version 7, so the version number alone causes the refusal.
    for (unsigned int nVersion : {4u, 8u}) {
        SCOPED_TRACE(nVersion);
        eParticleSystemTemplate read(nullptr);
        std::string const before = Describe(read);
        EXPECT_FALSE(ReadInto(read, Spelled(nVersion, true), true));
        EXPECT_EQ(Describe(read), before);
    }
    // The nested version is the big-endian word at bytes 28 to 31, so byte 31 is its lowest. The
    // outer version stays a valid 7, which leaves the nested one as the only reason to fail.
    std::vector<uint8_t> bytes = Spelled(7, true);
    bytes[31] = 3; // the nested block's version 2 becomes 3
    eParticleSystemTemplate read(nullptr);
    std::string const before = Describe(read);
    EXPECT_FALSE(ReadInto(read, bytes, true));
    EXPECT_EQ(Describe(read), before);
    EXPECT_EQ(read.m_sharedParticles.GetSize(), 0);
}

// Read ends with Reset: shared simulation forces local space and no
// duration, and sizes the shared array to the maximum.
TEST_F(ParticleTemplateFileTest, ASharedTemplateReadsAsLocalWithoutDuration)
{
    std::vector<uint8_t> bytes = Spelled(7);
    size_t const nFields = m_pFile->FieldsOffset();
    bytes[nFields] = 0;     // local space clear
    bytes[nFields + 1] = 1; // shared simulation set
    eParticleSystemTemplate read(nullptr);
    ASSERT_TRUE(ReadInto(read, bytes));
    EXPECT_TRUE(read.m_bSharedSimulation);
    EXPECT_TRUE(read.m_bLocalSpace);
    // The file says 900; Reset has cleared it.
    EXPECT_EQ(int{read.m_emitterDuration}, 0);
    EXPECT_EQ(read.m_sharedParticles.GetSize(), 7);
    // Reset also copies the attractor's position, (7, 8, 9) in the file, into the shared update
    // state.
    EXPECT_FLOAT_EQ(read.m_sharedUpdateInfo.attractorPos.y, 8.0f);
}

TEST(ParticleTemplate, ConstructsWithTheDefaults)
{
    eParticleSystemTemplate t(nullptr);
    EXPECT_EQ(t.m_fFadeDistance, 300.0f);
    EXPECT_EQ(t.m_nMaxParticles, 10);
    EXPECT_EQ(int{t.m_particleLife}, 1200);
    EXPECT_EQ(t.m_nEmissionRate, 30);
    EXPECT_EQ(t.m_nSpinDirection, 2);
    EXPECT_EQ(t.m_fSpareAngle, 90.0f);
    EXPECT_EQ(t.m_fStreakMinLength, 0.1f);
    EXPECT_EQ(t.m_fStreakMaxLength, 10.0f);
    EXPECT_EQ(t.m_startColor.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(t.m_fSharedBound, -1.0f);
    // The maximum is already 10, but construction allocates no records; that waits for a Reset
    // with shared simulation on.
    EXPECT_EQ(t.m_sharedParticles.GetSize(), 0);
}

// Shrinking the shared array keeps the first records; the counters clear.
TEST(ParticleTemplate, ResetKeepsTheFirstRecordsAndClearsTheCounters)
{
    eParticleSystemTemplate t(nullptr);
    t.m_bSharedSimulation = true;
    t.Reset(nullptr, false);
    ASSERT_EQ(t.m_sharedParticles.GetSize(), 10);
    // Sizes 1 to 10 label the records, so the check after shrinking can tell kept records from new
    // ones.
    for (int i = 0; i < 10; ++i)
        t.m_sharedParticles[i].size = static_cast<float>(i + 1);
    // Everything is made non-zero first, so that the zeros found later must come from Reset.
    t.m_sharedUpdateInfo.nLiveCount = 10;
    t.m_sharedUpdateInfo.systemTime = 50;
    t.m_sharedUpdateInfo.nFlags = 1;
    t.m_fSharedBound = 4.0f;
    t.m_nMaxParticles = 4;
    t.Reset(nullptr, false);
    ASSERT_EQ(t.m_sharedParticles.GetSize(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t.m_sharedParticles[i].size, static_cast<float>(i + 1));
    EXPECT_EQ(t.m_sharedUpdateInfo.nLiveCount, 0);
    EXPECT_EQ(int{t.m_sharedUpdateInfo.systemTime}, 0);
    EXPECT_EQ(t.m_sharedUpdateInfo.nFlags, 0u);
    EXPECT_EQ(t.m_fSharedBound, 4.0f) << "the bound is not Reset's";

    // With sharing off the template needs no records, and Reset empties the array although the
    // maximum is still 4.
    t.m_bSharedSimulation = false;
    t.Reset(nullptr, false);
    EXPECT_EQ(t.m_sharedParticles.GetSize(), 0);
}

TEST(ParticleTemplate, GetInstanceTypeRegistersTheParticleSystem)
{
    eParticleSystemTemplate t(nullptr);
    cType const* pType = t.GetInstanceType();
    ASSERT_NE(pType, nullptr);
    EXPECT_EQ(pType->GetTypeId(), 48u);
    EXPECT_EQ(pType->GetNewFunc(), &eParticleSystem::New);
    std::vector<uint32_t> chain;
    // The walk ends at the root type, whose parent is null, so the expected list runs from the
    // nearest parent to the root.
    for (cType const* p = pType->GetParentType(); p; p = p->GetParentType())
        chain.push_back(p->GetTypeId());
    EXPECT_EQ(chain, (std::vector<uint32_t>{23, 22, 1}));

    cType const* pOwn = t.GetType();
    EXPECT_EQ(pOwn->GetTypeId(), 49u);
    EXPECT_EQ(pOwn->GetNewFunc(), &eParticleSystemTemplate::New);
    EXPECT_EQ(pOwn->GetParentType()->GetTypeId(), 34u);
}

TEST(ParticleTemplate, AssignCopyTakesEveryParameterAndTheSharedSimulation)
{
    // The pool is declared before both templates and is therefore destroyed after them, while
    // their storage is still needed.
    cDynamicMemPool pool("ParticleCopy", 64 * 1024, 0);
    Owned<eParticleSystemTemplate> pSource(
        static_cast<eParticleSystemTemplate*>(eParticleSystemTemplate::New(&pool, nullptr)));
    SetDistinct(*pSource);
    pSource->m_bSharedSimulation = true;
    // Reset comes before the values below are set, because it sizes the array to 7 records and
    // would clear the live count again.
    pSource->Reset(&pool, false);
    pSource->m_sharedParticles[2].size = 5.0f;
    pSource->m_sharedUpdateInfo.nLiveCount = 3;
    pSource->m_fSharedBound = 2.0f;
    pSource->m_nSharedUpdateFrame = 9;
    Owned<eParticleSystemTemplate> pCopy(
        static_cast<eParticleSystemTemplate*>(eParticleSystemTemplate::New(&pool, nullptr)));
    pCopy->AssignCopy(pSource.get());
    EXPECT_EQ(Describe(*pCopy), Describe(*pSource));
    ASSERT_EQ(pCopy->m_sharedParticles.GetSize(), 7);
    // The copy must have storage of its own; a shared pointer would let one template change or
    // release the other's records.
    EXPECT_NE(pCopy->m_sharedParticles.GetData(), pSource->m_sharedParticles.GetData());
    EXPECT_EQ(pCopy->m_sharedParticles[2].size, 5.0f);
    EXPECT_EQ(pCopy->m_sharedUpdateInfo.nLiveCount, 3);
    EXPECT_EQ(pCopy->m_fSharedBound, 2.0f);
    EXPECT_EQ(pCopy->m_nSharedUpdateFrame, 9);
}

// The maximum is kept as read; an array the pool cannot give stays as it
// was, and the simulation keeps to the records it has.
TEST_F(ParticleTemplateFileTest, ExtremeMaximumsReadResetAndUpdateWithoutHarm)
{
    // Neither a negative size nor 1 << 30 records can be met by the 256 KB pool below. Both are
    // tried with a private and with a shared simulation, since each sizes a different array.
    for (int32_t nMax : {-1, 1 << 30}) {
        SCOPED_TRACE(nMax);
        for (bool bShared : {false, true}) {
            std::vector<uint8_t> bytes = Spelled(7);
            size_t const nFields = m_pFile->FieldsOffset();
            bytes[nFields + 1] = bShared ? 1 : 0;
            // Writes the maximum big-endian, highest byte first: 1 << 30 becomes 40 00 00 00 and
            // -1 becomes four FF bytes. The cast to unsigned keeps the shift well defined for -1.
            for (int i = 0; i < 4; ++i)
                bytes[nFields + 2 + i] = static_cast<uint8_t>(static_cast<uint32_t>(nMax) >> (24 - 8 * i));
            cDynamicMemPool pool("ParticleExtreme", 256 * 1024, 0);
            Owned<eParticleSystemTemplate> pTemplate(
                static_cast<eParticleSystemTemplate*>(eParticleSystemTemplate::New(&pool, nullptr)));
            ASSERT_TRUE(ReadInto(*pTemplate, bytes));
            EXPECT_EQ(pTemplate->m_nMaxParticles, nMax);
            EXPECT_EQ(pTemplate->m_sharedParticles.GetSize(), 0);
            pTemplate->m_nEmissionRate = 0; // top up: as many as the array takes
            eGeom* pGeom = nullptr;
            eGeomTemplate::CreateAndResetInstance(&pool, nullptr, pTemplate.get(), &pGeom);
            ASSERT_NE(pGeom, nullptr);
            auto* pSystem = static_cast<eParticleSystem*>(pGeom);
            // A shared instance has no records of its own by design; a private one has none
            // because the maximum could not be met.
            EXPECT_EQ(pSystem->m_particles.GetSize(), 0);
            pSystem->Update(10);
            EXPECT_EQ(pSystem->m_updateInfo.nLiveCount, 0);
            // The instance must go before the end of this pass, which destroys its template and
            // then the pool that holds it.
            delete pGeom;
        }
    }
}

} // namespace
