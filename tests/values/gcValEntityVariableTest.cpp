// The entity variables, constants, timers and sound slots: their stored
// forms through the family checks (the sound value's three versions); the
// local-control gate on every Set; slots past arrays the data made shorter
// than the enumeration; the counters' truncation to ticks; the sound
// slot's volume, frequency offset and pitch with their ramp flags.
#include "values/gcValEntityVariable.h"

#include "entity/controllers/gcSimpleController.h"
#include "platform/eSound.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/values/EntityValues.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Helper = gcDesiredEntityHelper;

} // namespace

TEST_F(ValueFamilyTest, EntityVariables)
{
    CheckFamily({
        {"gcValEntityVariable", "<Initiator>.Variable[<none>]",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValEntityVariable&>(base);
             v.m_entity.m_entity.m_nPrimary = Helper::EntityIterator;
             OffsetEntry(v.m_variable, test, 1.0f);
         },
         "<Iterator>.Variable[??? + 1.000]", 1},
        {"gcValEntityConstant", "<Initiator>.Constant[<none>]",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValEntityConstant&>(base);
             v.m_entity.m_entity.m_nPrimary = Helper::EntityIterator;
             OffsetEntry(v.m_constant, test, 1.0f);
         },
         "<Iterator>.Constant[??? + 1.000]", 1},
        {"gcValEntityTemplateVariable", "<none>.TemplateVariable[<none>]",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValEntityTemplateVariable&>(base);
             v.m_template.m_nPrimary = gcDesiredObjectHelper::PrimaryIterator;
             OffsetEntry(v.m_variable, test, 1.0f);
         },
         "???.TemplateVariable[??? + 1.000]", 1},
        {"gcValEntityTimeSince", "<Initiator>.TimeSince[<none>]",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValEntityTimeSince&>(base);
             v.m_entity.m_entity.m_nPrimary = Helper::EntityIterator;
             OffsetEntry(v.m_timer, test, 1.0f);
         },
         "<Iterator>.TimeSince[??? + 1.000]", 1},
        {"gcValEntitySoundFrequency", "<Initiator>.SoundPitchOffset[0]",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<gcValEntitySoundFrequency&>(base);
             v.m_entity.m_entity.m_nPrimary = Helper::EntityIterator;
             v.m_slot.Set(test.Literal(3.0f, v));
             // The three flags are set opposite to their defaults (volume off, pitch and smoothing
             // on). The volume flag decides the printed name, turning SoundPitchOffset into
             // SoundVolumeOffset.
             v.m_bVolume = true;
             v.m_bPitch = false;
             v.m_bSmooth = false;
         },
         "<Iterator>.SoundVolumeOffset[3.000]", 1},
    });
}

// Older sound values lack the later flags: a version-1 value reads as the
// smoothed pitch mode, a version-2 one keeps its volume flag.
TEST_F(ValueFamilyTest, OlderSoundValuesReadAsTheSmoothedPitchMode)
{
    gcValueClass const* const pEntry = FindValueClass("gcValEntitySoundFrequency");
    ASSERT_NE(pEntry, nullptr);
    Owned<gcValEntitySoundFrequency> const pStored(
        static_cast<gcValEntitySoundFrequency*>(gcValEntitySoundFrequency::New(&m_pool, nullptr)));
    // The stored flags are the reverse of a new value's, so after a read each flag shows whether
    // it came from the bytes or kept its default.
    pStored->m_bVolume = true;
    pStored->m_bPitch = false;
    pStored->m_bSmooth = false;
    for (unsigned int nVersion : {1u, 2u}) {
        SCOPED_TRACE(nVersion);
        Owned<gcValEntitySoundFrequency> const pRead(
            static_cast<gcValEntitySoundFrequency*>(gcValEntitySoundFrequency::New(&m_pool, nullptr)));
        pRead->m_bVolume = false;
        ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pStored, nVersion), *pRead));
        // Version 1 carries no volume flag, so the false set before the read stays; version 2
        // brings the stored true. Pitch and smoothing were stored as false, yet read as true in
        // both versions because neither carries them.
        EXPECT_EQ(pRead->m_bVolume, nVersion == 2);
        EXPECT_TRUE(pRead->m_bPitch);
        EXPECT_TRUE(pRead->m_bSmooth);
    }
}

// The stored form of a default sound value, spelled out: the settable
// base blocks, the entity reference (its own layout, taken from the file
// up to the end its header gives), the unset slot, the three flag bytes.
TEST_F(ValueFamilyTest, ADefaultSoundValueAgainstItsBytes)
{
    Owned<gcValEntitySoundFrequency> const pValue(
        static_cast<gcValEntitySoundFrequency*>(gcValEntitySoundFrequency::New(&m_pool, nullptr)));
    std::vector<uint8_t> const bytes = Written(*pValue);
    // Offset of the entity reference: an 8-byte file header, four block headers of 12 bytes and
    // three end marks of 4 make 8 + 48 + 12 = 68. The size check further down confirms it.
    size_t const nReference = 68;
    // Makes sure the reference's whole 12-byte header is present before its end and version words
    // are read from it.
    ASSERT_GT(bytes.size(), nReference + 12);
    uint32_t const nReferenceEnd = BigEndianWordAt(bytes, nReference + 4);
    // A block's stored end is the offset of its 4-byte end mark, so the slot begins 4 bytes after
    // the reference's end.
    uint32_t const nSlot = nReferenceEnd + 4;
    // The terms are the slot's block header (12), its single word (4), its end mark (4) and the
    // three flag bytes padded to 4.
    uint32_t const nOuterEnd = nSlot + 12 + 4 + 4 + 4;
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(nOuterEnd, 3);
    // The ends nest inward: the innermost block is empty and ends at 56, right after its header,
    // and the end marks of the two around it follow at 60 and 64.
    expected.BlockBegin(64, 1).BlockBegin(60, 1).BlockBegin(56, 1).BlockEnd().BlockEnd().BlockEnd();
    ASSERT_EQ(expected.Size(), nReference);
    std::vector<uint8_t> spelled = expected.Get();
    EXPECT_EQ(BigEndianWordAt(bytes, nReference + 8), 3u) << "the entity reference's version";
    // These bytes are copied from the file itself, so within the reference this test checks only
    // the version.
    spelled.insert(spelled.end(), bytes.begin() + nReference, bytes.begin() + nSlot);
    BigEndianBytes rest;
    // The unset slot; volume off, pitch and smoothing on.
    rest.BlockBegin(nSlot + 16, 1).U32(0xFFFFFFFFu).BlockEnd().Bytes({0, 1, 1}).Pad4().BlockEnd();
    spelled.insert(spelled.end(), rest.Get().begin(), rest.Get().end());
    // Only the leading part is compared, since the file may go on after the outer block. This
    // check keeps the iterator below within the bytes.
    ASSERT_GE(bytes.size(), spelled.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(spelled.size())), spelled);
}

namespace {

// One entity on a template with a variable set, a constant set and one timer enumeration. Each
// kind has its own enumeration, so a key of one kind can be tried on another and must find
// nothing.
class EntityVariableTest : public EntityValueTest {
protected:
    void SetUp() override
    {
        EntityValueTest::SetUp();
        m_pTemplate = Template(1);
        Controller<gcSimpleControllerTemplate>(*m_pTemplate);
        // Entry 2, "Luck", is a valid name without a value behind it, which gives the tests a key
        // that passes the enumeration but not the array.
        m_pVars = Named(1, {"Health", "Armour", "Luck"});
        m_pTimers = Named(2, {"Hit", "Seen"});
        m_pOther = Named(3, {"Speed"});
        // The variable set holds two values for three entries: the file
        // made it shorter.
        AddSet(m_pTemplate->m_variableSets, *m_pTemplate, *m_pVars, {10.0f, 20.0f});
        AddSet(m_pTemplate->m_constantSets, *m_pTemplate, *m_pOther, {7.5f});
        m_pTemplate->m_timeSinceEnumerations.SetSize(1, cHandleT<gcEnumeration>(m_pTimers));
        // Made after the sets are on the template, because the tests expect the entity's own
        // arrays to match their sizes: one set of two values.
        m_pEntity = Entity(1, *m_pTemplate);
        On(m_pEntity);
    }

    gcEntityTemplate* m_pTemplate = nullptr;
    gcEnumeration* m_pVars = nullptr;
    gcEnumeration* m_pTimers = nullptr;
    gcEnumeration* m_pOther = nullptr;
    gcEntity* m_pEntity = nullptr;
};

} // namespace

TEST_F(EntityVariableTest, VariablesReadAndSetTheEntitysOwnCopy)
{
    // Fatal checks, since the test goes on to index these arrays directly.
    ASSERT_EQ(m_pEntity->m_variables.GetSize(), 1);
    ASSERT_EQ(m_pEntity->m_variables[0].GetSize(), 2);
    Owned<gcValEntityVariable> const pValue = Value<gcValEntityVariable>();
    Owned<gcValEntityTemplateVariable> const pDefault = Value<gcValEntityTemplateVariable>();
    pDefault->m_template.m_handle = cHandle(m_pTemplate);
    Fix(pValue->m_variable, Key(*m_pVars, 1));
    Fix(pDefault->m_variable, Key(*m_pVars, 1));
    EXPECT_EQ(pValue->Evaluate(), 20.0f);
    pValue->Set(3.5f);
    EXPECT_EQ(pValue->Evaluate(), 3.5f);
    EXPECT_EQ(pDefault->Evaluate(), 20.0f) << "the template keeps its default";

    // A machine that does not control the entity leaves it unchanged.
    {
        // Control is taken away only within this block. The Set calls further down need it back,
        // so that they fail for want of a slot and not because of the control gate.
        RemoteOwner const remote(*m_pEntity);
        pValue->Set(9.0f);
        EXPECT_EQ(pValue->Evaluate(), 3.5f);
    }

    // No slot: 0.0, and Set does nothing.
    gcEnumerationKey stale = Key(*m_pVars, 0);
    // Flipping one bit leaves the entry's index alone as far as this test relies on it, but the
    // handle no longer equals the live key and must be refused.
    stale.m_subHandle.m_nSubHandle ^= 0x20000u;
    // Four ways to have no slot: a named entry past the two stored values, a negative entry, a
    // handle that no longer matches, and a key from an enumeration that has no variable set.
    for (gcEnumerationKey const& key : {Key(*m_pVars, 2), Key(*m_pVars, -1), stale, Key(*m_pOther, 0)}) {
        SCOPED_TRACE(key.m_subHandle.m_nSubHandle);
        Fix(pValue->m_variable, key);
        Fix(pDefault->m_variable, key);
        pValue->Set(1.0f);
        EXPECT_EQ(pValue->Evaluate(), 0.0f);
        EXPECT_EQ(pDefault->Evaluate(), 0.0f);
    }
    // The refused writes of 1.0 must not have landed in a neighbouring slot, so both stored values
    // are checked directly.
    EXPECT_EQ(m_pEntity->m_variables[0][0], 10.0f);
    EXPECT_EQ(m_pEntity->m_variables[0][1], 3.5f);

    // The entity's arrays shorter than the template's sets: no slot either.
    m_pEntity->m_variables.SetSize(0, cArray<float>());
    Fix(pValue->m_variable, Key(*m_pVars, 0));
    pValue->Set(1.0f);
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    // The template value still holds the loop's last key, entry 0 of m_pOther, which is no
    // variable of this template.
    EXPECT_EQ(pDefault->Evaluate(), 0.0f) << "still the key past the set";
    Fix(pDefault->m_variable, Key(*m_pVars, 0));
    // Emptying the entity's arrays leaves the template's set as it was, so the default 10.0 can
    // still be read.
    EXPECT_EQ(pDefault->Evaluate(), 10.0f);
}

TEST_F(EntityVariableTest, ConstantsComeFromTheTemplate)
{
    Owned<gcValEntityConstant> const pValue = Value<gcValEntityConstant>();
    Fix(pValue->m_constant, Key(*m_pOther, 0));
    EXPECT_EQ(pValue->Evaluate(), 7.5f);
    Fix(pValue->m_constant, Key(*m_pVars, 0));
    EXPECT_EQ(pValue->Evaluate(), 0.0f) << "a variable is no constant";
    // Constants are read through the entity's template and have no copy on the entity. The key set
    // next is the one that gave 7.5 above, so the 0.0 can only come from the missing template.
    m_pEntity->m_template = cHandleT<gcEntityTemplate>();
    Fix(pValue->m_constant, Key(*m_pOther, 0));
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
}

TEST_F(EntityVariableTest, CountersStoreTruncatedTicks)
{
    Owned<gcValEntityTimeSince> const pValue = Value<gcValEntityTimeSince>();
    Fix(pValue->m_timer, Key(*m_pTimers, 1));
    struct Case {
        float fSeconds;
        int nTicks;
    };
    // A second is 600 ticks, so 1.5 gives 900. Both 0.0009 and -0.0009 come to about 0.54 of a
    // tick and must become 0; rounding would give 1 and -1, and flooring would give -1 for the
    // negative one.
    for (Case const c : {Case{1.5f, 900}, Case{0.0009f, 0}, Case{-0.0009f, 0}, Case{-2.0f, -1200}}) {
        SCOPED_TRACE(c.fSeconds);
        pValue->Set(c.fSeconds);
        EXPECT_EQ(int(m_pEntity->m_timers[0][1]), c.nTicks);
    }
    pValue->Set(1.5f);
    EXPECT_FLOAT_EQ(pValue->Evaluate(), 1.5f);
    {
        RemoteOwner const remote(*m_pEntity);
        pValue->Set(4.0f);
        EXPECT_FLOAT_EQ(pValue->Evaluate(), 1.5f);
    }
    // All the writes went to entry 1, so the first counter must still be at zero.
    EXPECT_EQ(int(m_pEntity->m_timers[0][0]), 0);
    // Counters shorter than the enumeration: past them is no slot.
    m_pEntity->m_timers[0].SetSize(1, cTimeValue(0));
    // One counter is left, so entry 1 is past the end: Set must not write there, and reading gives
    // 0.0 instead of the earlier 1.5.
    pValue->Set(2.0f);
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
}

namespace {

// Adds one sound to the entity, so slot 0 is the only valid slot. The entity must be active as
// well, since an inactive one counts as having no slots.
class SoundSlotTest : public EntityVariableTest {
protected:
    void SetUp() override
    {
        EntityVariableTest::SetUp();
        m_pSound = static_cast<eSound*>(eSound::New(&m_pool, m_pEntity));
        m_pEntity->m_sounds.Add(m_pSound);
        m_pEntity->Activate(true);
        EXPECT_TRUE(m_pEntity->IsActive());
    }
    // The value in the three modes: volume, pitch, frequency.
    Owned<gcValEntitySoundFrequency> Mode(bool bVolume, bool bPitch, float fSlot = 0.0f)
    {
        // Smoothing keeps its default, which is on. A slot argument of 0 leaves the slot
        // expression unset, and an unset slot reads as slot 0.
        Owned<gcValEntitySoundFrequency> pValue = Value<gcValEntitySoundFrequency>();
        pValue->m_bVolume = bVolume;
        pValue->m_bPitch = bPitch;
        if (fSlot != 0.0f)
            pValue->m_slot.Set(Literal(*pValue, fSlot));
        return pValue;
    }

    eSound* m_pSound = nullptr;
};

} // namespace

TEST_F(SoundSlotTest, PitchStoresTheRatioAndReadsSemitones)
{
    Owned<gcValEntitySoundFrequency> const pPitch = Mode(false, true);
    // Reading in pitch mode takes a logarithm of the stored ratio. A new sound holds 0.0, whose
    // logarithm is minus infinity.
    EXPECT_EQ(pPitch->Evaluate(), -std::numeric_limits<float>::infinity()) << "an untouched slot";
    pPitch->Set(12.0f);
    EXPECT_NEAR(m_pSound->m_fFrequencyOffset, 2.0f, 1e-5f);
    // The power is taken in double from a float semitone step and only then narrowed. Working in
    // float throughout could differ in the last bits and fail this exact check.
    EXPECT_EQ(m_pSound->m_fFrequencyOffset, static_cast<float>(std::pow(double{1.0594631f}, 12.0)));
    EXPECT_NEAR(pPitch->Evaluate(), 12.0f, 1e-4f);
    EXPECT_TRUE(m_pSound->m_nFlags & eSound::FLAG_SMOOTH_FREQUENCY);

    Owned<gcValEntitySoundFrequency> const pFrequency = Mode(false, false);
    // With both mode flags off the number is stored as it is, without the semitone conversion.
    // Turning smoothing off must also clear the ramp flag that the pitch Set left behind.
    pFrequency->m_bSmooth = false;
    pFrequency->Set(0.25f);
    EXPECT_EQ(m_pSound->m_fFrequencyOffset, 0.25f);
    EXPECT_EQ(pFrequency->Evaluate(), 0.25f);
    EXPECT_FALSE(m_pSound->m_nFlags & eSound::FLAG_SMOOTH_FREQUENCY);
    m_pSound->m_fFrequencyOffset = -0.5f;
    // A negative ratio has no logarithm, so pitch mode reads NaN, while frequency mode would
    // return the stored -0.5 unchanged.
    EXPECT_TRUE(std::isnan(pPitch->Evaluate()));
}

TEST_F(SoundSlotTest, VolumeRampsOnlyWhenSmoothed)
{
    // The pitch flag is on too, which shows that volume takes precedence when both are set.
    Owned<gcValEntitySoundFrequency> const pVolume = Mode(true, true);
    pVolume->Set(0.5f);
    EXPECT_EQ(m_pSound->m_fVolumeOffset, 0.5f);
    EXPECT_EQ(m_pSound->m_nFlags & eSound::FLAG_SMOOTH_VOLUME, eSound::FLAG_SMOOTH_VOLUME);
    pVolume->m_bSmooth = false;
    pVolume->Set(0.75f);
    EXPECT_EQ(pVolume->Evaluate(), 0.75f);
    // An unsmoothed Set clears the volume ramp flag set before. The frequency flag was never
    // raised, as the volume mode does not touch it.
    EXPECT_EQ(m_pSound->m_nFlags & (eSound::FLAG_SMOOTH_VOLUME | eSound::FLAG_SMOOTH_FREQUENCY), 0);
    EXPECT_EQ(m_pSound->m_fFrequencyOffset, 0.0f) << "the volume mode leaves the frequency";

    // Lasts to the end of the test, so the Set of 0.1 is refused and 0.75 stays.
    RemoteOwner const remote(*m_pEntity);
    pVolume->Set(0.1f);
    EXPECT_EQ(m_pSound->m_fVolumeOffset, 0.75f);
}

TEST_F(SoundSlotTest, NoSlotGivesZeroZeroAndMinusInfinity)
{
    // Both offsets are nonzero, so a read that wrongly reached the sound would give something
    // other than the results expected for a missing slot.
    m_pSound->m_fVolumeOffset = 0.5f;
    m_pSound->m_fFrequencyOffset = 0.5f;
    struct Case {
        char const* pWhy;
        float fSlot;
        bool bActive;
    };
    // The inactive case uses slot 0, which would otherwise be valid. Slot 1.9 truncates to 1, just
    // past the only sound. In pitch mode a missing slot counts as ratio 0.0, hence minus infinity.
    for (Case const c : {Case{"inactive", 0.0f, false}, Case{"slot -1", -1.0f, true}, Case{"slot 1", 1.0f, true},
                         Case{"slot 1.9", 1.9f, true}}) {
        SCOPED_TRACE(c.pWhy);
        m_pEntity->Activate(c.bActive);
        EXPECT_EQ(Mode(true, false, c.fSlot)->Evaluate(), 0.0f);
        EXPECT_EQ(Mode(false, false, c.fSlot)->Evaluate(), 0.0f);
        EXPECT_EQ(Mode(false, true, c.fSlot)->Evaluate(), -std::numeric_limits<float>::infinity());
        Mode(true, false, c.fSlot)->Set(1.0f);
        EXPECT_EQ(m_pSound->m_fVolumeOffset, 0.5f);
    }
    // Slot 0.9 truncates to slot 0.
    m_pEntity->Activate(true);
    EXPECT_EQ(Mode(true, false, 0.9f)->Evaluate(), 0.5f);
    // No entity: 0 in every mode, the pitch mode too.
    On(nullptr);
    // Without an entity the result is 0.0 before any semitone conversion, so pitch mode does not
    // give the minus infinity it gives for a missing slot.
    EXPECT_EQ(Mode(true, false)->Evaluate(), 0.0f);
    EXPECT_EQ(Mode(false, false)->Evaluate(), 0.0f);
    EXPECT_EQ(Mode(false, true)->Evaluate(), 0.0f);
}
