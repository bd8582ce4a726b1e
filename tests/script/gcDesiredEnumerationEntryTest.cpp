// References to enumeration entries and the entry value: where the key comes
// from, selectors and offsets, display texts, file blocks old and new, the
// clear-magic normalisation, copies and walks.
#include "script/gcDesiredEnumerationEntry.h"

#include "core/cEndian.h"
#include "script/gcEvent.h"
#include "tests/fixtures/script/EnumerationFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Helper = gcDesiredEnumerationEntryHelper;

// Pairs a handle to the enumeration with a raw entry word. Nothing checks that the word names an
// entry, so the cases can build empty, foreign or out-of-range keys. A null pointer gives a null
// handle, which the stored blocks below show as 0xFFFFFFFF.
gcEnumerationKey Key(gcEnumeration const* pEnumeration, uint32_t nWord)
{
    return {cHandleT<gcEnumeration>(pEnumeration), cSubHandleT<gcEnumerationEntry>{nWord}};
}

class DesiredEntryTest : public EnumerationTest {
protected:
    // Sets the source fields directly on a new reference without an owner. The kind, key and
    // selector are not checked against each other, so a case may combine a kind with a key it
    // should ignore.
    Owned<gcDesiredEnumerationEntry> Reference(int8_t nKind, gcEnumerationKey const& key = {}, int8_t nSelector = 0)
    {
        Owned<gcDesiredEnumerationEntry> p(
            static_cast<gcDesiredEnumerationEntry*>(gcDesiredEnumerationEntry::New(&m_pool, nullptr)));
        p->m_source.m_nKind = nKind;
        p->m_source.m_nSelector = nSelector;
        p->m_source.m_key = key;
        return p;
    }
    // Gives the reference an offset value of fOffset that counts its
    // evaluations.
    gcTestLiteral* Offset(gcDesiredEnumerationEntry& reference, float fOffset)
    {
        // The literal is created with the reference as its owner and then put into the offset
        // slot. The returned pointer is only for reading the evaluation count afterwards.
        auto* pValue = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &reference));
        pValue->m_fValue = fOffset;
        reference.m_offset.Set(pValue);
        return pValue;
    }
    static gcEnumerationKey Resolve(gcDesiredEnumerationEntry const& reference)
    {
        // The output starts with a word no case expects, so a Get that returned without writing
        // would fail the comparison instead of passing as an empty key.
        gcEnumerationKey key{cHandleT<gcEnumeration>(), cSubHandleT<gcEnumerationEntry>{0xDEAD}};
        reference.Get(&key);
        return key;
    }
    static std::string Text(gcDesiredEnumerationEntry const& reference, bool bAnyForNone)
    {
        // The buffer has to hold a terminated string before the call, because the text functions
        // append to what is there, as the "x=" and "a" cases further down show.
        char buffer[gcExpression::s_nTextCapacity] = "";
        reference.GetText(buffer, bAnyForNone);
        return buffer;
    }
    gcEnumeration* Messages()
    {
        // The name set below becomes the part before the dot in the expected texts. An enumeration
        // without one shows as "( Unnamed )".
        gcEnumeration* pEnum = Named(1, {"Jump", "Run", nullptr});
        cName name;
        name.Set("Messages");
        pEnum->SetName(name);
        return pEnum;
    }
};

// Walk callback: pData must point to exactly this vector type, since the cast can't check it.
// Edges are kept in visiting order, so comparing the vectors also checks the order of the walk.
void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

} // namespace

TEST_F(DesiredEntryTest, RegistersAndStartsAsAnEmptyFixedKey)
{
    EXPECT_EQ(gcDesiredEnumerationEntry::Type()->GetTypeId(), 421u);
    EXPECT_EQ(gcDesiredEnumerationEntry::Type()->GetParentType(), cBase::Type());
    EXPECT_EQ(gcValEnumerationEntry::Type()->GetTypeId(), 341u);
    EXPECT_EQ(gcValEnumerationEntry::Type()->GetParentType(), gcValue::Type());
    EXPECT_EQ(gcValEnumerationEntry::Type()->GetFlags(), 128u);
    gcValEnumerationEntry value(nullptr);
    EXPECT_EQ(value.m_entry.m_source.m_nKind, Helper::KIND_FIXED);
    EXPECT_EQ(value.m_entry.m_source.m_nSelector, 0);
    EXPECT_EQ(value.m_entry.m_source.m_key, gcEnumerationKey());
    EXPECT_EQ(value.m_entry.m_offset.Get(), nullptr);
    // The reference is a member of the value, not a separate allocation, yet it still reports the
    // value as its owner.
    EXPECT_EQ(value.m_entry.GetOwner(), &value);
    // An empty key has no index, and the value reports that as -1, which can't be confused with
    // the first entry's 0.
    EXPECT_EQ(value.Evaluate(), -1.0f);
}

// Every reference stores the same key, so a kind that wrongly fell back to the stored key would
// show up. Kind 1 alone returns it without a frame. Kinds 2 and 3 read the two enumeration
// parameters, 4 the initiator, 5 to 7 the participants and 11 the last temporary object. An object
// gives a key with entry word 0, because it names an enumeration but no entry.
TEST_F(DesiredEntryTest, KindsTakeTheKeyFromTheRunningScript)
{
    gcEnumeration* pIndexed = Indexed(1, 4);
    gcEnumeration* pNamed = Named(2, {"A"});
    gcEnumerationKey const first = pNamed->Get(0);
    gcEnumerationKey const second = pIndexed->Get(3);
    gcValNumber notAnEnumeration(nullptr);

    struct Case {
        int8_t nKind;
        gcEnumerationKey inFrame, outside;
    } const cases[] = {
        {0, {}, {}},
        {1, first, first},
        {2, first, {}},
        {3, second, {}},
        {4, Key(pIndexed, 0), {}},
        {5, {}, {}}, // not an enumeration
        {6, {}, {}}, // empty
        {7, Key(pNamed, 0), {}},
        {8, {}, {}},
        {11, Key(pIndexed, 0), {}},
        {12, {}, {}},
        {13, {}, {}},
        {-1, {}, {}},
    };
    auto check = [&](bool bInFrame) {
        for (Case const& c : cases) {
            Owned<gcDesiredEnumerationEntry> pRef = Reference(c.nKind, first);
            // The kind is widened to int for the message, since an int8_t would be streamed as a
            // character.
            EXPECT_EQ(Resolve(*pRef), bInFrame ? c.inFrame : c.outside) << int{c.nKind} << (bInFrame ? " in" : " out");
        }
    };
    // This pass has to run before the frame below is constructed, because it expects the
    // frame-dependent kinds to find nothing.
    check(false);
    TestFrame frame;
    frame.m_data.m_enumParams[0] = first;
    frame.m_data.m_enumParams[1] = second;
    frame.m_params.m_pInitiator = pIndexed;
    // Participant 0 is a live object of another type, so kind 5 covers the type check, while kind
    // 6 covers the slot left null.
    frame.m_params.m_pParticipants[0] = &notAnEnumeration;
    frame.m_params.m_pParticipants[2] = pNamed;
    frame.m_data.m_pTempObjects[3] = pIndexed;
    check(true);
}

// Selector 1 takes the first entry. Both 2 and -7 take the last, so an unfamiliar nonzero value
// acts like 2. With ten entries the last index is 9, hence 0x10009. The stored entry word doesn't
// have to be valid: word 0 with selector 1 still finds "A". An empty enumeration gives word 0.
TEST_F(DesiredEntryTest, SelectorsTakeTheFirstOrLastEntry)
{
    gcEnumeration* pTen = Indexed(1, 10);
    gcEnumeration* pEmpty = Enumeration(2);
    gcEnumeration* pNamed = Named(3, {"A", "B"});
    gcEnumeration* pFront = Enumeration(4);
    // Entries are looked up through the forward, but the resulting key keeps the handle of the
    // enumeration that was asked, so the expected key joins pFront with a word from pNamed.
    pFront->m_forward = cHandleT<gcEnumeration>(pNamed);
    struct Case {
        gcEnumerationKey key;
        int8_t nSelector;
        gcEnumerationKey expected;
    } const cases[] = {
        {Key(pTen, 0x10004), 2, Key(pTen, 0x10009)},
        {Key(pTen, 0x10004), -7, Key(pTen, 0x10009)},
        {Key(pTen, 0x10004), 1, Key(pTen, 0x10000)},
        {Key(pEmpty, 0), 2, Key(pEmpty, 0)},
        {Key(pNamed, 0), 1, pNamed->Get(0)},
        {Key(pFront, 0), 2, Key(pFront, pNamed->Get(1).m_subHandle.m_nSubHandle)},
        {Key(nullptr, 5), 1, Key(nullptr, 5)}, // nothing to select from
    };
    for (Case const& c : cases) {
        Owned<gcDesiredEnumerationEntry> pRef = Reference(Helper::KIND_FIXED, c.key, c.nSelector);
        EXPECT_EQ(Resolve(*pRef), c.expected) << int{c.nSelector};
    }
}

TEST_F(DesiredEntryTest, OffsetsMoveThroughTheKeysEnumeration)
{
    gcEnumeration* pNamed = Named(1, {"A", "B", "C"});
    gcEnumeration* pIndexed = Indexed(2, 6);
    gcEnumeration* pFront = Enumeration(3);
    pFront->m_forward = cHandleT<gcEnumeration>(pNamed);
    uint32_t const nA = pNamed->Get(0).m_subHandle.m_nSubHandle;
    uint32_t const nC = pNamed->Get(2).m_subHandle.m_nSubHandle;
    struct Case {
        gcEnumerationKey key;
        float fOffset;
        gcEnumerationKey expected;
    } const cases[] = {
        {Key(pNamed, nA), 2.9f, Key(pNamed, nC)},
        {Key(pNamed, nA), -0.5f, Key(pNamed, nA)},
        {Key(pNamed, nA), 3.0f, Key(pNamed, 0)},
        {Key(pNamed, 0), 1.0f, Key(pNamed, 0)},            // no entry in a named one
        {Key(pIndexed, 0), 3.0f, Key(pIndexed, 0x10003)},  // index 0 plus three
        {Key(pIndexed, 0x10001), 1e10f, Key(pIndexed, 0)}, // saturates, and the sum wraps below 0
        {Key(pIndexed, 0x10001), std::nanf(""), Key(pIndexed, 0)},
        {Key(pFront, nA), 2.0f, Key(pFront, nC)}, // the asked enumeration's handle
    };
    for (Case const& c : cases) {
        Owned<gcDesiredEnumerationEntry> pRef = Reference(Helper::KIND_FIXED, c.key);
        gcTestLiteral* pOffset = Offset(*pRef, c.fOffset);
        EXPECT_EQ(Resolve(*pRef), c.expected) << c.fOffset;
        // The offset is an arbitrary value that may cost time or have effects, so it must run
        // exactly once per Get, even when the result has no entry.
        EXPECT_EQ(pOffset->m_nEvaluations, 1);
    }

    // Kind 0 never evaluates the offset; a stale enumeration does, and
    // gives nothing.
    Owned<gcDesiredEnumerationEntry> pNone = Reference(Helper::KIND_NONE, Key(pNamed, nA));
    gcTestLiteral* pUnused = Offset(*pNone, 1.0f);
    EXPECT_EQ(Resolve(*pNone), gcEnumerationKey());
    EXPECT_EQ(pUnused->m_nEvaluations, 0);
    gcEnumerationKey stale = Key(pNamed, nA);
    // Flipping a bit in the upper half makes the handle fail to resolve. The result is then a
    // wholly empty key, unlike an out-of-range offset, which keeps the handle.
    stale.m_handle.m_nHandle ^= 0x10000u;
    Owned<gcDesiredEnumerationEntry> pStale = Reference(Helper::KIND_FIXED, stale);
    gcTestLiteral* pUsed = Offset(*pStale, 1.0f);
    EXPECT_EQ(Resolve(*pStale), gcEnumerationKey());
    EXPECT_EQ(pUsed->m_nEvaluations, 1);

    // An enumeration the event carries, with an offset, names that index.
    TestFrame frame;
    frame.m_params.m_pInitiator = pIndexed;
    Owned<gcDesiredEnumerationEntry> pInitiator = Reference(Helper::KIND_INITIATOR);
    Offset(*pInitiator, 3.0f);
    EXPECT_EQ(Resolve(*pInitiator), Key(pIndexed, 0x10003));
    // The same reference is resolved again after the frame changes, so nothing may be cached from
    // the first Get. Word 0 counts as index 0 in an indexed enumeration but as no entry in a named
    // one, so the offset of 3 has nothing to start from here.
    frame.m_params.m_pInitiator = pNamed;
    EXPECT_EQ(Resolve(*pInitiator), Key(pNamed, 0));
}

// A named enumeration compares the whole entry word: flipping 0x40000 in B's word leaves its low
// half alone and still gives -1. An indexed one goes by the low half, so 0x70008 gives 8, the last
// of nine, whatever the upper half holds.
TEST_F(DesiredEntryTest, EntryValueIsTheIndexOfAValidKey)
{
    gcEnumeration* pNamed = Named(1, {"A", "B", "C"});
    struct Case {
        gcEnumerationKey key;
        float fExpected;
    } const cases[] = {
        {pNamed->Get(0), 0.0f},
        {pNamed->Get(2), 2.0f},
        {Key(pNamed, 0), -1.0f},
        {Key(pNamed, pNamed->Get(1).m_subHandle.m_nSubHandle ^ 0x40000u), -1.0f},
        {Key(Indexed(2, 9), 0x70008), 8.0f},
    };
    for (Case const& c : cases) {
        gcValEnumerationEntry value(nullptr);
        value.m_entry.m_source.m_key = c.key;
        EXPECT_EQ(value.Evaluate(), c.fExpected);
    }
}

TEST_F(DesiredEntryTest, TextsNameTheEnumerationAndEntry)
{
    gcEnumeration* pMessages = Messages();
    gcEnumeration* pIndexed = Indexed(2, 5);
    gcEnumerationKey stale = pMessages->Get(0);
    stale.m_handle.m_nHandle ^= 0x10000u;
    struct Case {
        int8_t nKind, nSelector;
        gcEnumerationKey key;
        char const* pAny;
        char const* pNone;
    } const cases[] = {
        {1, 0, pMessages->Get(0), "Messages.Jump", "Messages.Jump"},
        {1, 0, Key(pMessages, 0), "Messages.<any>", "Messages.<none>"},
        {1, 0, Key(pMessages, 0x10005), "Messages.???", "Messages.???"},
        {1, 0, Key(pIndexed, 0x10003), "( Unnamed ).<3>", "( Unnamed ).<3>"},
        {1, 2, pMessages->Get(0), "Messages.???", "Messages.???"},
        {1, 0, Key(nullptr, 0), "<none>", "<none>"},
        {1, 0, stale, "[???]", "[???]"},
        {2, 0, pMessages->Get(0), "???", "???"},
        {9, 1, {}, "???.???", "???.???"},
    };
    for (Case const& c : cases) {
        Owned<gcDesiredEnumerationEntry> pRef = Reference(c.nKind, c.key, c.nSelector);
        EXPECT_EQ(Text(*pRef, true), c.pAny);
        EXPECT_EQ(Text(*pRef, false), c.pNone);
    }

    Owned<gcDesiredEnumerationEntry> pOffset = Reference(1, pMessages->Get(1));
    pOffset->m_offset.Set(static_cast<gcValue*>(gcValNumber::New(&m_pool, pOffset.get())));
    static_cast<gcValNumber*>(pOffset->m_offset.Get())->SetValue(2.0f);
    // The text shows the stored entry and the offset side by side without resolving them. Run has
    // index 1, so adding 2 would pass the end of the enumeration, yet the text is unaffected.
    EXPECT_EQ(Text(*pOffset, false), "Messages.Run + 2.000");
    gcValEnumerationEntry value(nullptr);
    value.m_entry.m_source.m_key = Key(pMessages, 0);
    char buffer[gcExpression::s_nTextCapacity] = "x=";
    value.GetText(buffer);
    EXPECT_STREQ(buffer, "x=Messages.<none>");
}

TEST_F(DesiredEntryTest, TextExSkipsReferencesThatNameNothing)
{
    gcEnumeration* pMessages = Messages();
    struct Case {
        int8_t nKind, nSelector;
        gcEnumerationKey key;
        bool bSeparator, bPrefix;
        char const* pExpected; // null: false, nothing appended
    } const cases[] = {
        {0, 0, pMessages->Get(0), true, true, nullptr},
        {1, 0, Key(pMessages, 0), true, true, nullptr},
        {1, 0, Key(nullptr, 0x10000), true, true, nullptr},
        {1, 0, pMessages->Get(0), true, true, "a, Enum=Messages.Jump"},
        {1, 0, pMessages->Get(1), false, true, "aEnum=Messages.Run"},
        {1, 0, pMessages->Get(1), true, false, "a, Messages.Run"},
        {1, 1, Key(nullptr, 0), false, false, "a<none>.???"},
        {3, 0, {}, true, true, "a, Enum=???"},
    };
    for (Case const& c : cases) {
        Owned<gcDesiredEnumerationEntry> pRef = Reference(c.nKind, c.key, c.nSelector);
        char buffer[gcExpression::s_nTextCapacity] = "a";
        EXPECT_EQ(pRef->GetTextEx(buffer, c.bSeparator, c.bPrefix), c.pExpected != nullptr);
        // After a false result the buffer must still be exactly "a": neither the separator nor the
        // prefix may be written before it is known that a name follows.
        EXPECT_STREQ(buffer, c.pExpected ? c.pExpected : "a");
    }
}

TEST_F(DesiredEntryTest, ReferenceBlockHasTheStoredLayout)
{
    Owned<gcDesiredEnumerationEntry> pRef = Reference(3, Key(nullptr, 0x00050002), 1);
    BigEndianBytes expected;
    // The first BlockBegin argument is the file offset where that block's content ends, the second
    // its version. In the inner block, kind and selector take bytes 32 and 33 and the two words
    // run to 42, padded to 44. Adding a field therefore shifts the offsets of its own block and of
    // every block that ends after it.
    expected.FileHeader().BlockBegin(68, 5).BlockBegin(44, 1).U8(3).U8(1).U32(0xFFFFFFFFu).U32(0x00050002);
    expected.Pad4().BlockEnd().BlockBegin(64, 1).U32(0xFFFFFFFFu).BlockEnd().BlockEnd();
    expected.BlockBegin(84, 9).BlockEnd().FileTrailer();
    FileBytes const bytes = Write([&](cFile& file) { pRef->Write(file); });
    EXPECT_EQ(bytes, expected.Get());

    Owned<gcDesiredEnumerationEntry> pBack = Reference(0);
    ASSERT_TRUE(Read(bytes, *pBack));
    EXPECT_EQ(pBack->m_source.m_nKind, 3);
    EXPECT_EQ(pBack->m_source.m_nSelector, 1);
    EXPECT_EQ(pBack->m_source.m_key, Key(nullptr, 0x00050002));

    // Versions 3 and 4: the key source inline, the kind in the low byte of
    // a word, selector 0.
    for (uint32_t nVersion : {3u, 4u}) {
        BigEndianBytes old;
        // The kind is the low byte of the first word: 0x12345601 gives 1, and the upper three
        // bytes must be ignored.
        old.FileHeader().BlockBegin(52, nVersion).U32(0x12345601).U32(0xFFFFFFFFu).U32(0x00070001);
        old.BlockBegin(48, 1).U32(0xFFFFFFFFu).BlockEnd().BlockEnd();
        old.BlockBegin(68, 9).BlockEnd().FileTrailer();
        // The target starts with kind 5 and selector 2, so the checks show that reading an old
        // block sets the selector to 0 instead of leaving the previous one.
        Owned<gcDesiredEnumerationEntry> pOld = Reference(5, {}, 2);
        ASSERT_TRUE(Read(old.Get(), *pOld)) << nVersion;
        EXPECT_EQ(pOld->m_source.m_nKind, 1);
        EXPECT_EQ(pOld->m_source.m_nSelector, 0);
        EXPECT_EQ(pOld->m_source.m_key, Key(nullptr, 0x00070001));
    }

    // These are the versions just outside the accepted range of 3 to 5.
    for (uint32_t nVersion : {2u, 6u}) {
        FileBytes other = bytes;
        // The outer block's version is the big-endian word at byte 16. Everything after it stays
        // valid, so the version alone causes the refusal.
        cStoreBigEndian(other.data() + 16, nVersion);
        Owned<gcDesiredEnumerationEntry> pRefused = Reference(0);
        EXPECT_FALSE(Read(other, *pRefused)) << nVersion;
        EXPECT_EQ(pRefused->m_source.m_nKind, 0);
    }
}

// Bits 16 to 30 are replaced by 1 while the top bit and the low half survive: 0x80050004 becomes
// 0x80010004. An entry word of 0 becomes 0x00010000, so for these enumerations an empty entry
// comes back as index 0. Without the flag the word is unchanged.
TEST_F(DesiredEntryTest, KeysOfClearMagicEnumerationsReadAsMagicOne)
{
    gcEnumeration* pBuiltIn = Named(1, {"A"});
    pBuiltIn->m_nEnumFlags = gcEnumeration::FLAG_CLEAR_MAGIC;
    gcEnumeration* pOrdinary = Named(2, {"B"});
    struct Case {
        gcEnumeration* pEnumeration;
        uint32_t nStored, nRead;
    } const cases[] = {
        {pBuiltIn, 0x2A7B0004, 0x00010004},  {pBuiltIn, 0, 0x00010000}, {pBuiltIn, 0x80050004, 0x80010004},
        {pOrdinary, 0x2A7B0004, 0x2A7B0004}, {pOrdinary, 0, 0},
    };
    for (Case const& c : cases) {
        Owned<gcDesiredEnumerationEntry> pRef = Reference(1, Key(c.pEnumeration, c.nStored));
        Owned<gcDesiredEnumerationEntry> pBack = Reference(0);
        ASSERT_TRUE(RoundTrip(*pRef, *pBack));
        EXPECT_EQ(pBack->m_source.m_key, Key(c.pEnumeration, c.nRead)) << std::hex << c.nStored;
    }
}

TEST_F(DesiredEntryTest, EntryValueRoundTripsWithItsOffset)
{
    gcEnumeration* pNamed = Named(1, {"A", "B"});
    Owned<gcValEnumerationEntry> pValue(
        static_cast<gcValEnumerationEntry*>(gcValEnumerationEntry::New(&m_pool, nullptr)));
    pValue->m_entry.m_source.m_key = pNamed->Get(0);
    // The offset belongs to the embedded reference, not to the value around it, so m_entry is
    // passed as the owner.
    auto* pOffset = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, &pValue->m_entry));
    pOffset->SetValue(1.0f);
    pValue->m_entry.m_offset.Set(pOffset);
    // A has index 0 and the offset adds 1, so the value is B's index. The same sum after reading
    // shows that both the key and the offset were stored.
    EXPECT_EQ(pValue->Evaluate(), 1.0f);

    Owned<gcValEnumerationEntry> pBack(
        static_cast<gcValEnumerationEntry*>(gcValEnumerationEntry::New(&m_pool, nullptr)));
    ASSERT_TRUE(RoundTrip(*pValue, *pBack));
    EXPECT_EQ(pBack->m_entry.m_source.m_key, pNamed->Get(0));
    ASSERT_NE(pBack->m_entry.m_offset.Get(), nullptr);
    EXPECT_EQ(pBack->Evaluate(), 1.0f);

    FileBytes const bytes = Write([&](cFile& file) { pValue->Write(file); });
    // Byte 16 holds the version of the value's own block and byte 28 that of the first block
    // nested in it. Spoiling either must refuse the read and leave the key empty.
    for (size_t nAt : {16u, 28u}) {
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + nAt, uint32_t{2});
        gcValEnumerationEntry refused(nullptr);
        EXPECT_FALSE(Read(other, refused)) << nAt;
        EXPECT_EQ(refused.m_entry.m_source.m_key, gcEnumerationKey());
    }
}

TEST_F(DesiredEntryTest, CopiesOwnTheirOffsetAndWalksReportKeyAndValue)
{
    gcEnumeration* pNamed = Named(1, {"A"});
    Owned<gcDesiredEnumerationEntry> pSource = Reference(1, pNamed->Get(0), 1);
    gcTestLiteral* pOffset = Offset(*pSource, 4.0f);
    Owned<gcDesiredEnumerationEntry> pCopy = Reference(7);
    // The target gets a kind and an offset of its own first, so the copy has to replace existing
    // content and not just fill empty fields.
    Offset(*pCopy, 9.0f);
    pCopy->AssignCopy(pSource.get());
    EXPECT_EQ(pCopy->m_source.m_nKind, 1);
    EXPECT_EQ(pCopy->m_source.m_nSelector, 1);
    EXPECT_EQ(pCopy->m_source.m_key, pNamed->Get(0));
    auto const* pCopied = dcast<gcTestLiteral const*>(pCopy->m_offset.Get());
    ASSERT_NE(pCopied, nullptr);
    // The copy needs an offset object of its own, owned by the copy. A shared one would tie the
    // two references together, and changing or releasing one would affect the other.
    EXPECT_NE(pCopied, pOffset);
    EXPECT_EQ(pCopied->m_fValue, 4.0f);
    EXPECT_EQ(pCopied->GetOwner(), pCopy.get());
    pSource->m_offset.Set(nullptr);
    Owned<gcDesiredEnumerationEntry> pEmpty = Reference(1);
    pCopy->AssignCopy(pEmpty.get());
    // Copying from a reference without an offset must remove the one already there, or the copy
    // would go on shifting its key.
    EXPECT_EQ(pCopy->m_offset.Get(), nullptr);

    pSource = Reference(1, pNamed->Get(0));
    pOffset = Offset(*pSource, 1.0f);
    // The enumeration's reference marks are cleared so that none from earlier use can influence
    // the walk below.
    pNamed->SetFlags(static_cast<uint16_t>(pNamed->GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));
    std::vector<std::pair<cBase*, cBase*>> edges;
    pSource->VisitReferences(0x0400, nullptr, RecordEdge, &edges, 0);
    // The walk goes depth first: the reference itself with no parent, its enumeration, that
    // enumeration's entry, and only then the offset value.
    std::vector<std::pair<cBase*, cBase*>> const expected = {
        {nullptr, pSource.get()}, {pSource.get(), pNamed}, {pNamed, pNamed->m_entries[0]}, {pSource.get(), pOffset}};
    EXPECT_EQ(edges, expected);
}
