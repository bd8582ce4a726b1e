// Entity templates: registration, the file block spelled out, versions,
// damaged counts and typed slots, the relationship defaults that Reset
// sizes, the relationship and category queries, copies and the reference
// walk.
#include "entity/gcEntityTemplate.h"

#include "core/cEndian.h"
#include "entity/controllers/gcEntityControllerTemplate.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/gcEntitySoundConfig.h"
#include "script/gcNamedSet.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"
#include "tests/fixtures/game/SpelledFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <vector>

namespace {

using Sub = cSubHandleT<gcEnumerationEntry>;

// The sub-handle word holds the entry's index in its low 16 bits and its magic in the high 16. So
// nWord 0x00070002 names entry 2 with magic 7.
gcEnumerationKey Key(gcEnumeration const* pEnumeration, uint32_t nWord)
{
    return {cHandleT<gcEnumeration>(pEnumeration), Sub{nWord}};
}

// The stream is returned so that calls can be chained or nested around one another.
SpelledFile& U8(SpelledFile& s, uint8_t n) { return s.Raw({n}); }
// High byte first, to match the big-endian files: 0x1234 goes out as 0x12, 0x34.
SpelledFile& U16(SpelledFile& s, uint16_t n) { return s.Raw({static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)}); }
// The float travels as its IEEE bit pattern, so 2.5f is written as the word 0x40200000.
SpelledFile& F32(SpelledFile& s, float f) { return s.U32(std::bit_cast<uint32_t>(f)); }
// A name's 28-byte block form: the text size 20, the 20 text bytes, the
// length and the hash.
SpelledFile& Name(SpelledFile& s, char const* pText)
{
    // The length and the hash are taken from a real cName, while the text bytes come from pText.
    // The two agree as long as the name keeps the text as given.
    cName name;
    name.Set("%s", pText);
    s.U32(20);
    // Starts zeroed, so the bytes past the text are 0: "Hand" fills 4 and leaves 16. The loop
    // below has no bound but the name's length, so a text must not exceed 20 characters.
    std::vector<uint8_t> text(20, 0);
    for (int i = 0; i < name.GetLength(); ++i)
        text[static_cast<size_t>(i)] = static_cast<uint8_t>(pText[i]);
    s.Raw(text);
    U16(s, static_cast<uint16_t>(name.GetLength()));
    return U16(s, name.GetHash());
}
// The reference record of an unnamed enumeration the fixture made with
// nId: class 171, record version 1, its GUID, block size 0, the empty name
// and embed 1 (an external class: no record follows).
SpelledFile& EnumerationRef(SpelledFile& s, uint32_t nId)
{
    U16(s, 171);
    U16(s, 1);
    // The GUID is derived from nId, so nId has to be the id that was passed to Indexed: 1 gives
    // the enumeration three, 2 gives five. With another id the handle would not resolve to the
    // fixture's object.
    s.GUID(0x45540000u + nId, 171).U32(0);
    Name(s, "");
    return U8(s, 1);
}

// Callback for VisitReferences. pData must point at the caller's vector of pairs, which has to
// outlive the walk; the cast cannot check its type.
void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

// Supplies two indexed enumerations of different sizes, so that a set sized or searched by the
// wrong one shows up as 3 instead of 5.
class EntityTemplateTest : public EntityRecordTest {
protected:
    void SetUp() override
    {
        EntityRecordTest::SetUp();
        // The ids 1 and 2 are the ones SpelledV17 refers to through EnumerationRef. Five is made
        // with the extra flag, which is what gives its category keys magic 1 when they are read
        // back.
        m_pThree = Indexed(1, 3);
        m_pFive = Indexed(2, 5, true);
    }
    Owned<gcEntityTemplate> MakeTemplate() { return Make<gcEntityTemplate>(); }
    // A template keyed by the two enumerations, with bit 2 as given.
    Owned<gcEntityTemplate> WithSets(bool bDefaults)
    {
        Owned<gcEntityTemplate> pTemplate = MakeTemplate();
        pTemplate->m_nTemplateFlags = bDefaults ? gcEntityTemplate::TEMPLATE_RELATIONSHIP_DEFAULTS : 0;
        pTemplate->m_relationshipEnumerations.SetSize(2, cHandleT<gcEnumeration>());
        pTemplate->m_relationshipEnumerations[0] = cHandleT<gcEnumeration>(m_pThree);
        pTemplate->m_relationshipEnumerations[1] = cHandleT<gcEnumeration>(m_pFive);
        // Has to come last: Reset sizes the default sets from the flags and the enumerations set
        // above. With bDefaults they come out as 3 and 5 slots, without it there are none.
        pTemplate->Reset(&m_pool, false);
        return pTemplate;
    }

    // The spelled block of version 17: flags 0x05, no model, no geometry,
    // controllers or partial controllers, one constant set of 2.5 keyed by
    // nothing, no variable sets, one timed enumeration (three), one sound
    // configuration, no rumble, the relationship enumerations three and
    // five, the categories three.2 (magic 7) and five.1 (magic 1),
    // instance size 0x1234, attach node "Hand", no spawn node, default
    // controller -1, replication mode 2, spare value 7, defaults of 3 and 5
    // slots (the first naming three), network flags 1.
    FileBytes SpelledV17()
    {
        SpelledFile s;
        // The order of the writes below is the block's layout. Nothing in the file labels a field,
        // so one value too many or too few shifts all that follow it.
        s.Block(17, [](SpelledFile& t) {
            t.UnnamedObject();
            U8(t, 0x05);
            t.NoHandle();
            t.U32(0).U32(0).U32(0);
            // An owned array is spelled as its count, then for each member a class id and that
            // member's own block. Here that is one member of class 174, the float set.
            t.U32(1).U32(174).Block(1, [](SpelledFile& set) {
                set.Block(1, [](SpelledFile& named) { named.NoHandle(); });
                F32(set.U32(1), 2.5f);
            });
            t.U32(0);
            // The two ones differ in meaning: U32(1) is the array's count, the last argument is
            // the id of the enumeration three.
            EnumerationRef(t.U32(1), 1);
            t.U32(1).U32(161).Block(2, [](SpelledFile& sound) {
                // The sound configuration has no sound data, node "Mouth", start time 30 as 32
                // bits and its flags as 16 bits.
                Name(sound.NoHandle(), "Mouth");
                U16(sound.U32(30), 0);
            });
            t.U32(0);
            // Nested calls write from the inside out: the count 2, then three, then five.
            EnumerationRef(EnumerationRef(t.U32(2), 1), 2);
            // A category is an enumeration reference followed by the sub-handle word. This line
            // writes the count and the first pair, the next line the second.
            EnumerationRef(t.U32(2), 1).U32(0x00070002);
            EnumerationRef(t, 2).U32(0x00010001);
            t.U32(0x1234);
            Name(t, "Hand");
            Name(t, "");
            // A single signed byte: 0xFF is read back as -1.
            U8(t, 0xFF);
            t.U32(2).U32(7);
            // The defaults are an array of arrays: the outer count 2 stands here, and each set
            // then brings its own count ahead of its handles, 3 and 5.
            t.U32(2);
            EnumerationRef(t.U32(3), 1).NoHandle().NoHandle();
            t.U32(5).NoHandle().NoHandle().NoHandle().NoHandle().NoHandle();
            U8(t, 0x01);
        });
        // An empty block after the template's, the marker at which the file must stand once the
        // template has been read or skipped.
        s.Block(9, [](SpelledFile&) {});
        return s.Done();
    }
    // Byte offset of the template block's version word in the file SpelledV17 returns. The tests
    // overwrite the four bytes 16 to 19 to turn one spelled file into other versions, so the
    // offset must follow any change to what comes before it.
    static constexpr size_t s_nVersionAt = 16;

    gcEnumeration* m_pThree = nullptr;
    gcEnumeration* m_pFive = nullptr;
};

} // namespace

TEST_F(EntityTemplateTest, TheRecordsRegisterUnderTheirIds)
{
    struct Case {
        cType const* pType;
        unsigned int nId;
        cType const* pParent;
        // Whether the type has a New function. The two controller templates have none, so they
        // cannot be created through their type.
        bool bNew;
    } const cases[] = {
        {gcEntityTemplate::Type(), 142, cObject::Type(), true},
        {gcEntityGeomConfig::Type(), 160, cBase::Type(), true},
        {gcEntityControllerTemplate::Type(), 154, cBase::Type(), false},
        {gcPartialEntityControllerTemplate::Type(), 260, cBase::Type(), false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType(), c.pParent) << c.nId;
        EXPECT_EQ(c.pType->GetNewFunc() != nullptr, c.bNew) << c.nId;
    }
    EXPECT_STREQ(gcEntityTemplate::Type()->GetDataDir(), "EntityTemplates");
    EXPECT_STREQ(gcEntityTemplate::Type()->GetFileExt(), "et");
    EXPECT_EQ(gcEntityTemplate::Type()->GetFlags(), 5u);

    Owned<gcEntityTemplate> pTemplate = MakeTemplate();
    // The spare value starts at 1, not 0. The tests of refused versions rely on that to tell an
    // untouched template from one that was read, as the spelled file holds 7.
    EXPECT_EQ(pTemplate->m_nSpareValue, 1u);
    EXPECT_EQ(pTemplate->m_nInstanceSize, 0u);
    EXPECT_EQ(pTemplate->m_nDefaultController, 0);
    EXPECT_EQ(pTemplate->m_nReplicationMode, 0);
}

TEST_F(EntityTemplateTest, ReadsEveryFieldOfTheSpelledBlock)
{
    FileBytes const bytes = SpelledV17();
    // Versions 16 and 17 share one layout, so just the version word is patched and the same
    // expectations hold for both.
    for (uint32_t nVersion : {17u, 16u}) {
        SCOPED_TRACE(nVersion);
        FileBytes versioned = bytes;
        cStoreBigEndian(versioned.data() + s_nVersionAt, nVersion);
        Owned<gcEntityTemplate> pTemplate = MakeTemplate();
        ASSERT_TRUE(Read(versioned, *pTemplate));
        gcEntityTemplate const& t = *pTemplate;
        EXPECT_EQ(t.m_nTemplateFlags, 0x05);
        EXPECT_EQ(t.m_model.m_nHandle, 0u);
        // Sizes are not negative, so a sum of 0 means that all three arrays are empty.
        EXPECT_EQ(t.m_geomConfigs.GetSize() + t.m_controllers.GetSize() + t.m_partialControllers.GetSize(), 0);
        // The sizes are asserted, not merely expected, wherever an element is read next: a wrong
        // size then ends the test instead of indexing past the array.
        ASSERT_EQ(t.m_constantSets.GetSize(), 1);
        ASSERT_NE(t.m_constantSets[0], nullptr);
        ASSERT_EQ(t.m_constantSets[0]->GetSize(), 1);
        EXPECT_EQ(t.m_constantSets[0]->m_values[0], 2.5f);
        EXPECT_EQ(t.m_variableSets.GetSize(), 0);
        ASSERT_EQ(t.m_timeSinceEnumerations.GetSize(), 1);
        EXPECT_EQ(t.m_timeSinceEnumerations[0].Get(), m_pThree);
        ASSERT_EQ(t.m_soundConfigs.GetSize(), 1);
        EXPECT_STREQ(t.m_soundConfigs[0]->m_node.Get(), "Mouth");
        EXPECT_EQ(t.m_soundConfigs[0]->m_nStartTime, 30);
        EXPECT_EQ(t.m_soundConfigs[0]->m_nSoundFlags, 0);
        EXPECT_EQ(t.m_rumbleConfigs.GetSize(), 0);
        ASSERT_EQ(t.m_relationshipEnumerations.GetSize(), 2);
        EXPECT_EQ(t.m_relationshipEnumerations[0].Get(), m_pThree);
        EXPECT_EQ(t.m_relationshipEnumerations[1].Get(), m_pFive);
        ASSERT_EQ(t.m_categories.GetSize(), 2);
        EXPECT_EQ(t.m_categories[0], Key(m_pThree, 0x00070002));
        EXPECT_EQ(t.m_categories[1], Key(m_pFive, 0x00010001));
        EXPECT_EQ(t.m_nInstanceSize, 0x1234u);
        EXPECT_STREQ(t.m_attachNode.Get(), "Hand");
        EXPECT_TRUE(t.m_spawnNode.IsEmpty());
        EXPECT_EQ(t.m_nDefaultController, -1);
        EXPECT_EQ(t.m_nReplicationMode, 2);
        EXPECT_EQ(t.m_nSpareValue, 7u);
        ASSERT_EQ(t.m_relationshipDefaults.GetSize(), 2);
        ASSERT_EQ(t.m_relationshipDefaults[0].GetSize(), 3);
        EXPECT_EQ(t.m_relationshipDefaults[0][0].Get(), m_pThree);
        EXPECT_EQ(t.m_relationshipDefaults[1].GetSize(), 5);
        EXPECT_EQ(t.m_nNetworkFlags, 1);

        // The writer gives the spelled bytes back (always as version 17).
        EXPECT_EQ(Write(t), bytes);
    }

    // Other versions are skipped: the file stands at the marker after them.
    for (uint32_t nVersion : {15u, 18u}) {
        // 15 and 18 lie directly below and above the accepted pair. The rest of the file is
        // unchanged, so a refusal can only come from the version.
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + s_nVersionAt, nVersion);
        Owned<gcEntityTemplate> pRefused = MakeTemplate();
        EXPECT_FALSE(Read(other, *pRefused)) << nVersion;
        // Still the constructor's 1 and not the file's 7, and no sound configuration although the
        // file has one: a refused block leaves these fields alone.
        EXPECT_EQ(pRefused->m_nSpareValue, 1u) << nVersion;
        EXPECT_EQ(pRefused->m_soundConfigs.GetSize(), 0) << nVersion;
    }
}

TEST_F(EntityTemplateTest, ResetSizesTheDefaultSetsToTheirEnumerations)
{
    Owned<gcEntityTemplate> pTemplate = WithSets(true);
    ASSERT_EQ(pTemplate->m_relationshipDefaults.GetSize(), 2);
    EXPECT_EQ(pTemplate->m_relationshipDefaults[0].GetSize(), 3);
    EXPECT_EQ(pTemplate->m_relationshipDefaults[1].GetSize(), 5);

    // The leading sets and handles are kept as the enumerations change.
    pTemplate->m_relationshipDefaults[0][1] = cHandle(m_pFive);
    // One enumeration grows and the other shrinks, so both directions of the resize are covered:
    // set 0 goes from 3 to 4 slots, set 1 from 5 to 2.
    m_pThree->m_nCount = 4;
    m_pFive->m_nCount = 2;
    pTemplate->Reset(&m_pool, false);
    EXPECT_EQ(pTemplate->m_relationshipDefaults[0].GetSize(), 4);
    // Slot 1 was filled before the resize and lies within both the old and the new size, so its
    // handle has to survive.
    EXPECT_EQ(pTemplate->m_relationshipDefaults[0][1].Get(), m_pFive);
    EXPECT_EQ(pTemplate->m_relationshipDefaults[1].GetSize(), 2);

    // An enumeration that does not resolve, or is only a placeholder,
    // leaves its set's size alone.
    pTemplate->m_relationshipEnumerations[0] = cHandleT<gcEnumeration>();
    // A false load result is what makes five a placeholder. Its count is then set to 9, a value
    // unlike the current size of 2, so that a resize that ignored the load result would be
    // noticed.
    m_pFive->SetLoadResult(false);
    m_pFive->m_nCount = 9;
    pTemplate->Reset(&m_pool, false);
    EXPECT_EQ(pTemplate->m_relationshipDefaults[0].GetSize(), 4);
    EXPECT_EQ(pTemplate->m_relationshipDefaults[1].GetSize(), 2);

    // Bit 2 clear discards them all.
    pTemplate->m_nTemplateFlags = 0;
    // The flag takes effect through Reset. Clearing it alone leaves the existing sets in place
    // until this call.
    pTemplate->Reset(&m_pool, false);
    EXPECT_EQ(pTemplate->m_relationshipDefaults.GetSize(), 0);
}

TEST_F(EntityTemplateTest, GetRelationshipsCopiesTheLiveDefaults)
{
    cObject* pTarget = Animation(10, "Target");
    Owned<gcEntityTemplate> pTemplate = WithSets(true);
    // Set 1 belongs to five. Slots 0 and 2 are filled and slots 1, 3 and 4 stay empty, so the
    // expected result is target, null, three, null, null.
    pTemplate->m_relationshipDefaults[1][0] = cHandle(pTarget);
    pTemplate->m_relationshipDefaults[1][2] = cHandle(m_pThree);
    cObject* out[8];
    struct Case {
        // The result is the smaller of nMax and the set's size: 8 gives 5, 2 gives 2, and 0 writes
        // nothing.
        int nMax;
        int nCount;
    } const cases[] = {{8, 5}, {5, 5}, {2, 2}, {0, 0}};
    for (Case const& c : cases) {
        // The array's own address serves as a filler that no object can have. It tells a slot that
        // was never written from one written as null.
        std::fill(std::begin(out), std::end(out), reinterpret_cast<cObject*>(&out));
        EXPECT_EQ(pTemplate->GetRelationships(cHandleT<gcEnumeration>(m_pFive), c.nMax, out), c.nCount) << c.nMax;
        for (int k = 0; k < c.nCount; ++k)
            EXPECT_EQ(out[k], k == 0 ? pTarget : k == 2 ? m_pThree : nullptr) << c.nMax << " " << k;
        // Keeps the index inside the array of 8. With nMax 8 the count is 5, so out[5] must still
        // hold the filler.
        if (c.nCount < 8) {
            EXPECT_EQ(out[c.nCount], reinterpret_cast<cObject*>(&out)) << "written past the count";
        }
    }

    // A stale handle gives null.
    pTemplate->m_relationshipDefaults[1][0].m_nHandle ^= 0x10000u;
    // Flipping bit 16 keeps the handle from matching its object, though the object still lives.
    // The slot is counted all the same, 1 of 1; just its value becomes null.
    ASSERT_EQ(pTemplate->GetRelationships(cHandleT<gcEnumeration>(m_pFive), 1, out), 1);
    EXPECT_EQ(out[0], nullptr);

    // No set for the enumeration, or no defaults kept: none.
    gcEnumeration* pOther = Indexed(3, 4);
    EXPECT_EQ(pTemplate->GetRelationships(cHandleT<gcEnumeration>(pOther), 8, out), 0);
    // Both enumerations are listed here but there are no default sets, so finding an enumeration's
    // index does not mean that a set exists at that index.
    Owned<gcEntityTemplate> pClear = WithSets(false);
    EXPECT_EQ(pClear->m_relationshipDefaults.GetSize(), 0);
    EXPECT_EQ(pClear->GetRelationships(cHandleT<gcEnumeration>(m_pThree), 8, out), 0);
    EXPECT_EQ(pClear->GetRelationships(cHandleT<gcEnumeration>(m_pFive), 8, out), 0);
}

TEST_F(EntityTemplateTest, FindsTheSetAndEntryOfAKey)
{
    // The search goes by the enumeration list, so it works without any default sets.
    Owned<gcEntityTemplate> pTemplate = WithSets(false);
    EXPECT_EQ(pTemplate->FindRelationshipSetIndex(cHandleT<gcEnumeration>(m_pFive)), 1);
    EXPECT_EQ(pTemplate->FindRelationshipSetIndex(cHandleT<gcEnumeration>()), -1);
    // The set is found from the enumeration alone, the entry also from the word. 0x00050004 in
    // five gives set 1, entry 4; 0x00010005 gives set 1 but entry -1, as five has indices 0 to 4;
    // the word 0 names no entry either.
    struct Case {
        gcEnumerationKey key;
        int nSet;
        int nEntry;
    } const cases[] = {
        {Key(m_pThree, 0x00010002), 0, 2}, {Key(m_pFive, 0x00050004), 1, 4},
        {Key(m_pFive, 0x00010005), 1, -1}, // beyond the enumeration
        {Key(m_pFive, 0), 1, -1},          {Key(Indexed(3, 4), 0x00010001), -1, -1},
    };
    for (Case const& c : cases) {
        // Both start at 99, which is no expected result, so the search has to write them even
        // where it finds nothing.
        int nSet = 99, nEntry = 99;
        pTemplate->FindRelationshipSet(c.key, true, &nSet, &nEntry);
        EXPECT_EQ(nSet, c.nSet) << c.key.m_subHandle.m_nSubHandle;
        EXPECT_EQ(nEntry, c.nEntry) << c.key.m_subHandle.m_nSubHandle;
    }
}

// Follows keys through a write and a read. For an enumeration with the flag the high 16 bits come
// back as 1 whatever they were: 0x00070004 becomes 0x00010004, and 0 becomes 0x00010000.
TEST_F(EntityTemplateTest, CategoriesOfAClearMagicEnumerationReadWithMagicOne)
{
    Owned<gcEntityTemplate> pSource = MakeTemplate();
    pSource->m_categories.SetSize(3, gcEnumerationKey());
    pSource->m_categories[0] = Key(m_pFive, 0x00070004);
    pSource->m_categories[1] = Key(m_pFive, 0);
    pSource->m_categories[2] = Key(m_pThree, 0x80070001);
    Owned<gcEntityTemplate> pBack = MakeTemplate();
    ASSERT_TRUE(RoundTrip(*pSource, *pBack));
    ASSERT_EQ(pBack->m_categories.GetSize(), 3);
    EXPECT_EQ(pBack->m_categories[0], Key(m_pFive, 0x00010004));
    EXPECT_EQ(pBack->m_categories[1], Key(m_pFive, 0x00010000));
    EXPECT_EQ(pBack->m_categories[2], Key(m_pThree, 0x80070001)) << "an enumeration without the flag keeps it";

    // HasCategory compares the whole key, so the enumeration, the index and the magic all have to
    // match a listed one.
    struct Case {
        gcEnumerationKey key;
        bool bHas;
    } const cases[] = {
        {Key(m_pFive, 0x00010004), true},
        {Key(m_pFive, 0x00010000), true},
        {Key(m_pFive, 0x00030004), false}, // same index, other magic
        {Key(m_pFive, 0x00010003), false}, // valid, not listed
        {Key(cHandleT<gcEnumeration>().Get(), 0x00010004), false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(pBack->HasCategory(c.key), c.bHas) << c.key.m_subHandle.m_nSubHandle;

    // A stored key that is no longer valid in its enumeration is no
    // category.
    m_pFive->m_nCount = 4;
    // With a count of 4 the valid indices are 0 to 3. The key for index 4 is still stored and
    // still equal, yet it no longer counts, while index 0 is unaffected.
    EXPECT_FALSE(pBack->HasCategory(Key(m_pFive, 0x00010004)));
    EXPECT_TRUE(pBack->HasCategory(Key(m_pFive, 0x00010000)));
}

TEST_F(EntityTemplateTest, DamagedCountsFailTheReadBeforeTakingStorage)
{
    // A block whose counts are all 0 but the one at nField (0 to 10 the
    // arrays in block order, 11 the first default set's own count).
    auto spelled = [](int nField, uint32_t nCount) {
        SpelledFile s;
        s.Block(17, [&](SpelledFile& t) {
            t.UnnamedObject();
            // Bit 2 is set, the state in which a template keeps relationship defaults, so fields
            // 10 and 11 are tested on a template that wants them.
            U8(t, 0x04).NoHandle();
            // Writes nCount for the chosen field and 0 for the others. With nField -1 no field
            // matches, which gives the undamaged block.
            auto count = [&](int n) { t.U32(n == nField ? nCount : 0); };
            // Fields 0 to 4 are geometry, controllers, partial controllers, constant sets and
            // variable sets; 5 to 9 are timed enumerations, sounds, rumbles, relationship
            // enumerations and categories.
            for (int n = 0; n < 5; ++n)
                count(n);
            count(5);
            count(6);
            count(7);
            count(8);
            count(9);
            t.U32(0);
            Name(t, "");
            Name(t, "");
            U8(t, 0);
            t.U32(0).U32(1);
            // The inner count can be reached just when there is a set to hold it, so field 11
            // needs an outer count of 1.
            if (nField == 11)
                t.U32(1).U32(nCount);
            else
                count(10);
            U8(t, 0);
        });
        s.Block(9, [](SpelledFile&) {});
        return s.Done();
    };
    // The block as spelled reads.
    Owned<gcEntityTemplate> pSound = MakeTemplate();
    // Proves the layout first. Without this, a slip in the spelling would make the reads below
    // fail for the wrong reason and the test would still pass.
    ASSERT_TRUE(Read(spelled(-1, 0), *pSound));

    for (int nField = 0; nField <= 11; ++nField) {
        // One count is large but positive; the other two are negative when taken as signed 32-bit
        // values, -2147483648 and -1. So a check for too large a count and one for a negative
        // count are both exercised.
        for (uint32_t nCount : {0x00100000u, 0x80000000u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << nField << " " << nCount);
            Owned<gcEntityTemplate> pBack = MakeTemplate();
            // Taken after the template itself is made, so the comparison sees only what the failed
            // read leaves behind.
            unsigned int const nUsed = PoolUsed();
            EXPECT_FALSE(Read(spelled(nField, nCount), *pBack));
            EXPECT_EQ(PoolUsed(), nUsed);
            EXPECT_EQ(pBack->m_relationshipDefaults.GetSize(), 0);
        }
    }
}

TEST_F(EntityTemplateTest, AnOwnedArrayKeepsOnlyItsOwnClass)
{
    // A float set where a controller template belongs, and a rumble where a
    // sound belongs: both slots stay empty, the rest of the block is read.
    Owned<gcEntityTemplate> pPlaced = MakeTemplate();
    // Build the misplaced block directly: the float set's member in the
    // controllers array, the rumble's in the sound array.
    SpelledFile s;
    s.Block(17, [](SpelledFile& t) {
        t.UnnamedObject();
        U8(t, 0);
        t.NoHandle();
        t.U32(0);
        // Class 174 in the controllers array. Its block is well formed, so the class is the only
        // reason to refuse it.
        t.U32(1).U32(174).Block(1, [](SpelledFile& set) {
            set.Block(1, [](SpelledFile& named) { named.NoHandle(); });
            set.U32(0);
        });
        t.U32(0).U32(0).U32(0).U32(0);
        // Class 162, the rumble, in the sound array, again with a complete block.
        t.U32(1).U32(162).Block(1, [](SpelledFile& r) { r.U32(0).U32(0).U32(0).U32(0).U32(0); });
        t.U32(0).U32(0).U32(0).U32(0);
        Name(t, "");
        Name(t, "");
        U8(t, 0);
        t.U32(0).U32(42).U32(0);
        U8(t, 0);
    });
    s.Block(9, [](SpelledFile&) {});
    unsigned int const nUsed = PoolUsed();
    ASSERT_TRUE(Read(s.Done(), *pPlaced));
    ASSERT_EQ(pPlaced->m_controllers.GetSize(), 1);
    EXPECT_EQ(pPlaced->m_controllers[0], nullptr);
    ASSERT_EQ(pPlaced->m_soundConfigs.GetSize(), 1);
    EXPECT_EQ(pPlaced->m_soundConfigs[0], nullptr);
    // The spare value lies after both refused members. Reading 42 shows that they were consumed to
    // their full length and the later fields stayed aligned.
    EXPECT_EQ(pPlaced->m_nSpareValue, 42u);
    // The arrays still own storage for their one empty slot. It is released first, so that
    // anything left in the pool would be a refused member.
    pPlaced->m_controllers.RemoveAll();
    pPlaced->m_soundConfigs.RemoveAll();
    EXPECT_EQ(PoolUsed(), nUsed) << "the refused members were not kept";
}

TEST_F(EntityTemplateTest, CopiesEveryFieldIntoItsOwnPoolAndWalksItsReferences)
{
    Owned<gcEntityTemplate> pSource = WithSets(true);
    pSource->m_nInstanceSize = 4096;
    pSource->m_nNetworkFlags = 1;
    pSource->m_nDefaultController = 2;
    pSource->m_nReplicationMode = 3;
    pSource->m_nSpareValue = 9;
    pSource->m_attachNode.Set("Hand");
    pSource->m_spawnNode.Set("Muzzle");
    pSource->m_categories.SetSize(1, Key(m_pFive, 0x00010002));
    pSource->m_relationshipDefaults[0][2] = cHandle(m_pFive);
    auto* pSound = static_cast<gcEntitySoundConfig*>(gcEntitySoundConfig::New(&m_pool, nullptr));
    pSound->m_soundData = cHandleT<eSoundData>(Sound(5, "Bang"));
    pSource->m_soundConfigs.Add(pSound);
    pSource->m_geomConfigs.Add(static_cast<gcEntityGeomConfig*>(gcEntityGeomConfig::New(&m_pool, nullptr)));

    // A second pool, so that the tests can tell by address whether the copy allocated for itself
    // or kept pointing into the source's pool.
    cDynamicMemPool other("EntityTemplateTest copy", 64 * 1024, 0);
    Owned<gcEntityTemplate> pCopy(static_cast<gcEntityTemplate*>(gcEntityTemplate::New(&other, nullptr)));
    pCopy->AssignCopy(pSource.get());
    // Comparing the written bytes covers every field the writer puts out at once. It cannot show
    // sharing, which is why pointers and pools are checked below.
    EXPECT_EQ(Write(*pCopy), Write(*pSource));
    ASSERT_EQ(pCopy->m_soundConfigs.GetSize(), 1);
    EXPECT_NE(pCopy->m_soundConfigs[0], pSound);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pCopy->m_soundConfigs[0]), &other);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pCopy->m_relationshipDefaults[1].GetData()), &other);
    EXPECT_EQ(pCopy->m_nInstanceSize, 4096u);

    std::vector<std::pair<cBase*, cBase*>> edges;
    pSource->VisitReferences(0, nullptr, RecordEdge, &edges, 0);
    // A set, because an object can be reached more than once: five is a relationship enumeration,
    // a default and a category's enumeration. The count is therefore 0 or 1.
    std::set<cBase*> reached;
    for (auto const& edge : edges)
        reached.insert(edge.second);
    // The sound data is not held by the template itself but by its sound configuration, so the
    // walk has to go on through the owned members.
    for (cBase* pExpected :
         {static_cast<cBase*>(pSound), static_cast<cBase*>(pSound->m_soundData.Get()), static_cast<cBase*>(m_pThree),
          static_cast<cBase*>(m_pFive), static_cast<cBase*>(pSource->m_geomConfigs[0])})
        EXPECT_EQ(reached.count(pExpected), 1u);
    // The copy and its arrays live in the second pool, so it must be freed while that pool still
    // exists.
    pCopy.reset();
}
