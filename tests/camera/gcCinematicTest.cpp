// Cinematic data: the event, cinematic, external cinematic and voice-over
// blocks against bytes spelled out here, the versions each reader refuses,
// stored counts that the block cannot hold, the indexed form of a
// relationship entry, and deep copies.
#include "camera/gcCinematic.h"

#include "camera/gcVoiceOver.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/script/EnumerationFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kListVersion = 1;

// Fixture for round trips through whole file images: Written turns an object into bytes by way of
// the inherited m_disc, and ReadInto turns bytes back into an object. In such a file the outer
// block begins at byte 8, its end word is at 12, its version at 16 and its content at 20, which is
// where the fixed offsets in the tests come from. An end word holds the file offset of the block's
// end marker, so adding 4 to it gives the first byte after the block.
class CinematicDataTest : public EnumerationTest {
protected:
    // Makes the object in the fixture's pool with a null owner. Events that belong to a cinematic
    // are made with new directly instead, because they need that cinematic as their owner.
    template <class T>
    Owned<T> Make()
    {
        return Owned<T>(new (&m_pool) T(nullptr));
    }
    Bytes Written(cBase const& object) { return WriteRecordFile(m_disc, object); }
    // Reads bytes (a whole file) into object in the test's pool; where the
    // read left the file goes to *pEnd.
    bool ReadInto(Bytes const& bytes, cBase& object, unsigned int* pEnd = nullptr)
    {
        return ReadRecordFile(m_disc, bytes, object, pEnd, &m_pool);
    }
    // The bytes of a file holding one event block whose fields are spelled
    // out: note, time, an empty script, no references, the slot empty,
    // unattached, then the animation count (and nothing after it).
    static Bytes EventFile(int nNoteLength, Bytes const& note, int nAnimations)
    {
        BigEndianBytes b;
        b.FileHeader();
        size_t const nStart = b.Size();
        b.BlockBegin(0, 5).U32(static_cast<uint32_t>(nNoteLength));
        for (uint8_t c : note)
            b.U8(c);
        // The padding puts the time on a word boundary, which SetEnd depends on, as it looks at
        // every fourth byte only. With a four-byte note the length is at 20, the note at 24 and
        // the time at 28.
        b.Pad4().U32(1200);
        // An empty script: an action list of no actions, a GUID.
        size_t const nScript = b.Size();
        b.BlockBegin(0, 2);
        size_t const nList = b.Size();
        b.BlockBegin(0, kListVersion).U32(0).BlockEnd().U32(0x11).U32(0x22).BlockEnd();
        // From here on the file is a plain vector, because end words are patched in place. The
        // remaining parts are built on their own and appended.
        Bytes bytes = b.Get();
        SetEnd(bytes, nList);
        SetEnd(bytes, nScript);
        BigEndianBytes rest;
        rest.U32(kNone).U32(kNone).U32(0).U32(kNone).U32(kNone).U32(0);
        Bytes tail = rest.Get();
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        size_t const nSlot = bytes.size();
        BigEndianBytes slot;
        // The flag is a single byte and the count follows it without padding. With a four-byte
        // note the slot's block begins at 100, the flag is at 120 and the count covers 121 to 124.
        slot.BlockBegin(0, 1).U32(kNone).BlockEnd().U8(1).U32(static_cast<uint32_t>(nAnimations));
        tail = slot.Get();
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        SetEnd(bytes, nSlot);
        // The end marker has to land on a word boundary. In the four-byte note case 125 bytes grow
        // to 128, and the marker follows there.
        while (bytes.size() % 4)
            bytes.push_back(0);
        BigEndianBytes end;
        end.BlockEnd().FileTrailer();
        bytes.insert(bytes.end(), end.Get().begin(), end.Get().end());
        // The outer block can be patched only now that its end marker has been appended. The
        // markers of the script, list and slot blocks inside it are passed over by their depth.
        SetEnd(bytes, nStart);
        return bytes;
    }
    // Sets the end word of the block that begins at nAt to its end marker,
    // the first one after it not inside a nested block.
    static void SetEnd(Bytes& bytes, size_t nAt)
    {
        // Counts the nested blocks open at the current word. An end marker met at depth 0 is the
        // block's own; one met deeper closes a nested block, and the post-decrement lowers the
        // depth for it.
        int nDepth = 0;
        // The search begins behind the block's three leading words: begin marker, end word and
        // version. If no matching marker is found, the end word stays as it was.
        for (size_t i = nAt + 12; i + 4 <= bytes.size(); i += 4) {
            uint32_t const nWord = BigEndianWordAt(bytes, i);
            if (nWord == kBlockBeginMarker)
                ++nDepth;
            else if (nWord == kBlockEndMarker && nDepth-- == 0) {
                // The offset is stored high byte first: an end marker at 128 becomes the bytes 00
                // 00 00 80.
                for (int k = 0; k < 4; ++k)
                    bytes[nAt + 4 + k] = static_cast<uint8_t>(i >> (24 - 8 * k));
                return;
            }
        }
    }
};

TEST_F(CinematicDataTest, AnEventBlockHoldsItsFieldsInOrder)
{
    Owned<gcCinematicEvent> pEvent = Make<gcCinematicEvent>();
    ASSERT_TRUE(pEvent->m_note.SetSize(4, '\0'));
    std::memcpy(pEvent->m_note.GetData(), "abcd", 4);
    pEvent->m_time = 1200;
    pEvent->m_bUnattached = true;
    Bytes const bytes = Written(*pEvent);
    Bytes expected = EventFile(4, {'a', 'b', 'c', 'd'}, 0);
    // The script's GUID is generated on writing: take it from the output.
    ASSERT_EQ(bytes.size(), expected.size());
    // With a four-byte note the script block begins at 32 and its list at 44; the list's count is
    // at 56 and its end marker at 60, so the two GUID words fill 64 to 71. The size check before
    // this keeps the copied range inside both vectors.
    std::copy(bytes.begin() + 64, bytes.begin() + 72, expected.begin() + 64);
    EXPECT_EQ(bytes, expected);

    Owned<gcCinematicEvent> pRead = Make<gcCinematicEvent>();
    ASSERT_TRUE(ReadInto(bytes, *pRead));
    ASSERT_EQ(pRead->m_note.GetSize(), 4);
    EXPECT_EQ(std::memcmp(pRead->m_note.GetData(), "abcd", 4), 0);
    EXPECT_EQ(pRead->m_time.m_nTicks, 1200);
    EXPECT_TRUE(pRead->m_bUnattached);
    EXPECT_EQ(pRead->m_animations.GetSize(), 0);
}

TEST_F(CinematicDataTest, StoredCountsOfZeroOrLessReadAsEmptyAndTooLargeOnesFailBeforeAllocating)
{
    // No note bytes are supplied in these cases, so just the stored numbers vary. A count of 1 is
    // refused as well, because padding and the end marker are all that follow it. The lowest int
    // is written as a subtraction, since its magnitude does not fit an int literal.
    struct Case {
        int m_nNote;
        int m_nAnimations;
        bool m_bRead;
    } const cases[] = {{0, 0, true},        {-3, 0, true},       {0, -1, true}, {0, int{-0x7FFFFFFF} - 1, true},
                       {1000000, 0, false}, {0, 1000000, false}, {0, 1, false}};
    for (Case const& c : cases) {
        Owned<gcCinematicEvent> pEvent = Make<gcCinematicEvent>();
        // An entry is put in beforehand, so that a stored count of zero or less has to clear the
        // array; an array that started empty could not show this.
        ASSERT_TRUE(pEvent->m_animations.SetSize(1, {}));
        unsigned int nEnd = 0;
        Bytes const bytes = EventFile(c.m_nNote, {}, c.m_nAnimations);
        EXPECT_EQ(ReadInto(bytes, *pEvent, &nEnd), c.m_bRead) << c.m_nNote << " " << c.m_nAnimations;
        // Nothing was made room for, and the reader left the block whole.
        EXPECT_EQ(pEvent->m_note.GetSize(), 0);
        // A refused read may either clear the array or leave the earlier entry, but it must not
        // have grown it.
        if (c.m_bRead)
            EXPECT_EQ(pEvent->m_animations.GetSize(), 0);
        else
            EXPECT_LE(pEvent->m_animations.GetSize(), 1);
        // The last four bytes are the file trailer, so this position is directly behind the
        // event's end marker. It holds for accepted and refused counts alike, which lets whatever
        // follows the block still be read.
        EXPECT_EQ(nEnd, bytes.size() - 4) << c.m_nNote << " " << c.m_nAnimations;
    }
}

TEST_F(CinematicDataTest, AnIndexedRelationshipEntryTakesTheIndexedForm)
{
    gcEnumeration* pIndexed = Indexed(1, 8);
    gcEnumeration* pNamed = Named(2, {"a"});
    // Both enumerations start from the sub-handle 0x92345678. For the indexed one the round trip
    // keeps the top bit and the low half 0x5678, while the bits between, 0x1234 before, come back
    // as 1, giving 0x80015678. For the named one the word comes back unchanged.
    for (auto [pEnumeration, nExpected] : {std::pair{pIndexed, 0x80015678u}, std::pair{pNamed, 0x92345678u}}) {
        Owned<gcCinematicEvent> pEvent = Make<gcCinematicEvent>();
        pEvent->m_speakerRelationship.m_handle = cHandleT<gcEnumeration>(pEnumeration);
        pEvent->m_speakerRelationship.m_subHandle.m_nSubHandle = 0x92345678u;
        Owned<gcCinematicEvent> pRead = Make<gcCinematicEvent>();
        ASSERT_TRUE(ReadInto(Written(*pEvent), *pRead));
        EXPECT_EQ(pRead->m_speakerRelationship.Get(), pEnumeration);
        EXPECT_EQ(pRead->m_speakerRelationship.m_subHandle.m_nSubHandle, nExpected);
    }
}

TEST_F(CinematicDataTest, ACinematicBlockHoldsItsFlagsAfterItsEventsAndReadsBack)
{
    Owned<gcCinematic> pCinematic = Make<gcCinematic>();
    for (int nTime : {600, 1200}) {
        // The cinematic is passed as owner here and the event is then added to its array; these
        // are two separate steps, and GetOwner is checked again on the events that are read back.
        auto* pEvent = new (&m_pool) gcCinematicEvent(pCinematic.get());
        pEvent->m_time = nTime;
        ASSERT_TRUE(pCinematic->m_events.Add(pEvent));
    }
    pCinematic->m_bOption1 = true;
    pCinematic->m_bFullscreenSubtitles = true;
    pCinematic->m_subtitleWidget.m_subHandle.m_nSubHandle = 0x10003;
    Bytes const bytes = Written(*pCinematic);
    // The cObject record, then the events array: count 2, each a member of
    // type 356.
    uint32_t const nObjectEnd = BigEndianWordAt(bytes, 20 + 4) + 4;
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 5u);
    EXPECT_EQ(BigEndianWordAt(bytes, nObjectEnd), 2u);
    EXPECT_EQ(BigEndianWordAt(bytes, nObjectEnd + 4), 356u);
    // After the second event: the three flags, the two widgets, "OnEnded".
    uint32_t nAt = nObjectEnd + 8;
    // Hops over the first event: nAt is at its block's begin marker, the end word is one word
    // further, and 4 more bytes skip the end marker.
    nAt = BigEndianWordAt(bytes, nAt + 4) + 4;
    EXPECT_EQ(BigEndianWordAt(bytes, nAt), 356u);
    // Here nAt is at the second event's type word, one word before its block, so the end word is
    // at nAt + 8.
    nAt = BigEndianWordAt(bytes, nAt + 8) + 4;
    BigEndianBytes flags;
    // The flags are three single bytes with no padding, so the words after them are unaligned and
    // 19 bytes are compared. The clear flag between two set ones tells m_bInterruptible from its
    // neighbours.
    flags.U8(1).U8(0).U8(1).U32(kNone).U32(0x10003).U32(kNone).U32(0);
    EXPECT_EQ(Bytes(bytes.begin() + nAt, bytes.begin() + nAt + flags.Size()), flags.Get());

    Owned<gcCinematic> pRead = Make<gcCinematic>();
    ASSERT_TRUE(ReadInto(bytes, *pRead));
    ASSERT_EQ(pRead->GetNumEvents(), 2);
    EXPECT_EQ(pRead->GetEvent(1)->m_time.m_nTicks, 1200);
    EXPECT_EQ(pRead->GetEvent(0)->GetOwner(), pRead.get());
    EXPECT_TRUE(pRead->m_bOption1);
    EXPECT_FALSE(pRead->m_bInterruptible);
    EXPECT_TRUE(pRead->m_bFullscreenSubtitles);
    EXPECT_EQ(pRead->m_subtitleWidget.m_subHandle.m_nSubHandle, 0x10003u);
}

TEST_F(CinematicDataTest, BlocksOfAnotherVersionAreSkippedWhole)
{
    Owned<gcCinematic> pCinematic = Make<gcCinematic>();
    Owned<gcCinematicEvent> pEvent = Make<gcCinematicEvent>();
    Owned<gcExternalCinematic> pExternal = Make<gcExternalCinematic>();
    Owned<gcVoiceOver> pVoiceOver = Make<gcVoiceOver>();
    // Versions on either side of the accepted ones: 5 for a cinematic and an event, 1 for an
    // external cinematic, 3 and 4 for a voice-over.
    struct Case {
        cBase* m_pObject;
        uint32_t m_nVersion;
    } const cases[] = {{pCinematic.get(), 6}, {pCinematic.get(), 4}, {pEvent.get(), 4},    {pEvent.get(), 6},
                       {pExternal.get(), 2},  {pVoiceOver.get(), 2}, {pVoiceOver.get(), 5}};
    for (Case const& c : cases) {
        Bytes bytes = Written(*c.m_pObject);
        for (int k = 0; k < 4; ++k)
            bytes[16 + k] = static_cast<uint8_t>(c.m_nVersion >> (24 - 8 * k));
        unsigned int nEnd = 0;
        EXPECT_FALSE(ReadInto(bytes, *c.m_pObject, &nEnd)) << c.m_nVersion;
        // A refused block is still passed over up to the trailer, so a failed read does not put
        // the reader out of step with the file.
        EXPECT_EQ(nEnd, bytes.size() - 4) << c.m_nVersion;
    }
}

TEST_F(CinematicDataTest, AnExternalCinematicReadsWhateverItsEmbeddedCinematicAnswers)
{
    Owned<gcExternalCinematic> pExternal = Make<gcExternalCinematic>();
    // The embedded cinematic is a member and not a separate allocation, so the event's owner is
    // the address of that member.
    auto* pEvent = new (&m_pool) gcCinematicEvent(&pExternal->m_cinematic);
    pEvent->m_time = 300;
    ASSERT_TRUE(pExternal->m_cinematic.m_events.Add(pEvent));
    Bytes bytes = Written(*pExternal);
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 1u);
    // The outer block holds its own object record at 20 first; the embedded cinematic's complete
    // block, with its own version word, begins where that record ends.
    uint32_t const nInner = BigEndianWordAt(bytes, 20 + 4) + 4;
    EXPECT_EQ(BigEndianWordAt(bytes, nInner), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(bytes, nInner + 8), 5u);

    Owned<gcExternalCinematic> pRead = Make<gcExternalCinematic>();
    ASSERT_TRUE(ReadInto(bytes, *pRead));
    ASSERT_EQ(pRead->m_cinematic.GetNumEvents(), 1);
    EXPECT_EQ(pRead->m_cinematic.GetEvent(0)->m_time.m_nTicks, 300);
    // An embedded cinematic of version 6 is skipped; the outer read holds.
    bytes[nInner + 11] = 6;
    Owned<gcExternalCinematic> pOld = Make<gcExternalCinematic>();
    unsigned int nEnd = 0;
    EXPECT_TRUE(ReadInto(bytes, *pOld, &nEnd));
    EXPECT_EQ(pOld->m_cinematic.GetNumEvents(), 0);
    EXPECT_EQ(nEnd, bytes.size() - 4);

    cName name;
    name.Set("Intro");
    pRead->SetName(name);
    // The name was set on the outer object alone. Reset is what hands it on to the embedded
    // cinematic, so the name is checked after this call.
    pRead->Reset(&m_pool, true);
    EXPECT_STREQ(pRead->m_cinematic.GetName(), "Intro");
}

TEST_F(CinematicDataTest, VoiceOversReadVersions3And4AndAreAudibleTo200AfterReading)
{
    Owned<gcVoiceOver> pVoiceOver = Make<gcVoiceOver>();
    EXPECT_FLOAT_EQ(pVoiceOver->m_fMaxDistance, 40.0f);
    EXPECT_FLOAT_EQ(pVoiceOver->m_fMinDistance, 10.0f);
    EXPECT_TRUE(pVoiceOver->IsVoiceOver());
    // A distance other than 200 is stored in the file, so that the 200 seen after reading cannot
    // have come from the stored value.
    pVoiceOver->m_fMaxDistance = 50.0f;
    pVoiceOver->m_subtitle.m_subHandle.m_nSubHandle = 0x10002;
    Bytes const v4 = Written(*pVoiceOver);
    pVoiceOver->m_fMaxDistance = 200.0f;
    // The reference for the last check: the same voice-over written with the distance that a read
    // leaves behind.
    Bytes const rewritten = Written(*pVoiceOver);
    // Version 4: the sound data block, then the subtitle.
    uint32_t const nSoundEnd = BigEndianWordAt(v4, 20 + 4) + 4;
    BigEndianBytes subtitle;
    subtitle.U32(kNone).U32(0x10002).BlockEnd().FileTrailer();
    // Sixteen bytes remain after the sound data: the two subtitle words, the end marker and the
    // trailer.
    ASSERT_EQ(v4.size(), nSoundEnd + subtitle.Size());
    EXPECT_EQ(Bytes(v4.begin() + nSoundEnd, v4.end()), subtitle.Get());

    // Version 3 holds a retired handle and word after the subtitle.
    Bytes v3(v4.begin(), v4.begin() + nSoundEnd);
    v3[19] = 3;
    BigEndianBytes old;
    old.U32(kNone).U32(0x10002).U32(kNone).U32(0xABCD).BlockEnd().FileTrailer();
    v3.insert(v3.end(), old.Get().begin(), old.Get().end());
    // The two extra words move the outer end marker 8 bytes further, so its end word must be found
    // anew. The sound data lies before the insertion and keeps its end word.
    SetEnd(v3, 8);
    for (Bytes const& bytes : {v4, v3}) {
        Owned<gcVoiceOver> pRead = Make<gcVoiceOver>();
        unsigned int nEnd = 0;
        ASSERT_TRUE(ReadInto(bytes, *pRead, &nEnd));
        EXPECT_EQ(nEnd, bytes.size() - 4);
        EXPECT_EQ(pRead->m_subtitle.m_subHandle.m_nSubHandle, 0x10002u);
        EXPECT_FLOAT_EQ(pRead->m_fMaxDistance, 200.0f);
        // Written again, an old block becomes version 4.
        EXPECT_EQ(Written(*pRead), rewritten);
    }
}

TEST_F(CinematicDataTest, CopiesAreDeep)
{
    Owned<gcCinematic> pSource = Make<gcCinematic>();
    auto* pEvent = new (&m_pool) gcCinematicEvent(pSource.get());
    pEvent->m_time = 900;
    ASSERT_TRUE(pEvent->m_note.SetSize(1, 'n'));
    ASSERT_TRUE(pSource->m_events.Add(pEvent));
    pSource->m_bInterruptible = true;
    Owned<gcCinematic> pCopy = Make<gcCinematic>();
    // The target starts with two events of its own, so the copy has to replace them; appending
    // would give three events where one is expected.
    ASSERT_TRUE(pCopy->m_events.Add(new (&m_pool) gcCinematicEvent(pCopy.get())));
    ASSERT_TRUE(pCopy->m_events.Add(new (&m_pool) gcCinematicEvent(pCopy.get())));
    pCopy->AssignCopy(pSource.get());
    ASSERT_EQ(pCopy->GetNumEvents(), 1);
    gcCinematicEvent* pCopied = pCopy->GetEvent(0);
    ASSERT_NE(pCopied, pEvent);
    EXPECT_EQ(pCopied->m_time.m_nTicks, 900);
    EXPECT_TRUE(pCopy->m_bInterruptible);
    // The source is changed after the copy, both in a plain field and inside the note's buffer. A
    // shared event or a shared note buffer would show up in the copy.
    pEvent->m_time = 1;
    pEvent->m_note[0] = 'x';
    EXPECT_EQ(pCopied->m_time.m_nTicks, 900);
    EXPECT_EQ(pCopied->m_note[0], 'n');
}

} // namespace
