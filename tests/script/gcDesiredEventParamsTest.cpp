// Event-parameter references: what Get fills and what it leaves, the texts,
// the blocks of every version with the slot counts fixed after a read, and
// deep copies.
#include "script/gcDesiredEventParams.h"

#include "script/gcDesiredEnumeration.h"
#include "script/gcEvent.h"
#include "tests/fixtures/script/EnumerationFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Helper = gcDesiredObjectHelper;

class DesiredEventParamsTest : public EnumerationTest {
protected:
    Owned<gcDesiredEventParams> Params()
    {
        return Owned<gcDesiredEventParams>(
            static_cast<gcDesiredEventParams*>(gcDesiredEventParams::New(&m_pool, nullptr)));
    }
    // Creates the reference with params as owner and hands it to the slot, which must already
    // exist. pHandle matters only for PrimaryHandle; the other primaries take their object from
    // elsewhere.
    gcDesiredEnumeration* Object(gcDesiredEventParams& params, int nSlot, int32_t nPrimary,
                                 gcEnumeration const* pHandle = nullptr)
    {
        auto* p = static_cast<gcDesiredEnumeration*>(gcDesiredEnumeration::New(&m_pool, &params));
        p->m_nPrimary = nPrimary;
        p->m_handle = cHandleT<gcEnumeration>(pHandle);
        params.m_objects.Set(nSlot, p);
        return p;
    }
    // Only kind and key are set, so the selector keeps its initial value and the key is used as
    // given.
    gcDesiredEnumerationEntry* Key(gcDesiredEventParams& params, int nSlot, int8_t nKind, gcEnumerationKey const& key)
    {
        auto* p = static_cast<gcDesiredEnumerationEntry*>(gcDesiredEnumerationEntry::New(&m_pool, &params));
        p->m_source.m_nKind = nKind;
        p->m_source.m_key = key;
        params.m_keys.Set(nSlot, p);
        return p;
    }
    gcTestStringLValue* Text(gcDesiredEventParams& params, char16_t const* pText)
    {
        auto* p = static_cast<gcTestStringLValue*>(gcTestStringLValue::New(&m_pool, &params));
        p->m_text = pText;
        params.m_pText.Set(p);
        return p;
    }
    // Returns the text and passes the result of GetText through pResult, since the cases have to
    // check both.
    static std::string Rendered(gcDesiredEventParams const& params, bool bSeparator, bool* pResult)
    {
        char buffer[gcExpression::s_nTextCapacity] = "";
        *pResult = params.GetText(buffer, bSeparator);
        return buffer;
    }
};

} // namespace

TEST_F(DesiredEventParamsTest, ANewReferenceHasFourObjectAndTwoKeySlots)
{
    EXPECT_EQ(gcDesiredEventParams::Type()->GetTypeId(), 339u);
    Owned<gcDesiredEventParams> p = Params();
    EXPECT_EQ(p->m_objects.GetSize(), 4);
    EXPECT_EQ(p->m_keys.GetSize(), 2);
    EXPECT_EQ(p->m_pText.Get(), nullptr);
}

// Two contexts are in play: the references are evaluated against the running frame, while the
// results go into the separate params and data of the call being prepared. Caller values are
// filled in first, so any field Get should leave alone can be recognised afterwards.
TEST_F(DesiredEventParamsTest, GetFillsOnlyWhatItsSlotsName)
{
    gcEnumeration* pCallerObject = Enumeration(1);
    gcEnumeration* pChosen = Enumeration(2);
    gcEnumeration* pColours = Named(3, {"Red", "Green"});
    gcEnumerationKey const green = pColours->Get(1);
    TestFrame frame;
    frame.m_data.m_pTempObjects[0] = pChosen;

    Owned<gcDesiredEventParams> p = Params();
    // Slot 2 fills m_pParticipants[1], one position lower, with temporary object 0 of the frame.
    // The other three slots stay empty, so their targets keep the caller's object.
    Object(*p, 2, Helper::PrimaryTempObject1);
    // The key stored here is ignored because the kind is 0. The slot still counts as present, and
    // so clears the caller's key.
    Key(*p, 0, gcDesiredEnumerationEntryHelper::KIND_NONE, green);
    Key(*p, 1, gcDesiredEnumerationEntryHelper::KIND_FIXED, green);

    gcEventParams params;
    params.m_pInitiator = pCallerObject;
    params.m_pParticipants[0] = pCallerObject;
    params.m_pParticipants[2] = pCallerObject;
    params.m_bHandled = true;
    char16_t callerText[] = u"caller";
    params.m_pText = callerText;
    gcEventStackData data;
    data.m_enumParams[0] = green;
    data.m_fParams[0] = 5.0f;
    p->Get(&params, &data, nullptr, 0);
    EXPECT_EQ(params.m_pInitiator, pCallerObject);
    EXPECT_EQ(params.m_pParticipants[0], pCallerObject);
    EXPECT_EQ(params.m_pParticipants[1], pChosen);
    EXPECT_EQ(params.m_pParticipants[2], pCallerObject);
    EXPECT_TRUE(params.m_bHandled);
    // Kind 0 clears its key; the fixed key is stored.
    EXPECT_EQ(data.m_enumParams[0], gcEnumerationKey());
    EXPECT_EQ(data.m_enumParams[1], green);
    EXPECT_EQ(data.m_fParams[0], 5.0f);

    // A text without a buffer keeps the caller's; with one it is written.
    Text(*p, u"callee's");
    p->Get(&params, &data, nullptr, 0);
    EXPECT_EQ(params.m_pText, callerText);
    // Four characters leave room for three and the terminator, so "callee's" is cut to "cal".
    // Building the string in the check relies on that terminator.
    char16_t buffer[4];
    p->Get(&params, &data, buffer, 4);
    EXPECT_EQ(params.m_pText, buffer);
    EXPECT_EQ(std::u16string(buffer), u"cal");

    // An empty key slot leaves the caller's key.
    p->m_keys.Set(0, nullptr);
    // The earlier calls cleared this key through the kind 0 slot, so it has to be set again before
    // an empty slot can be seen to leave it alone.
    data.m_enumParams[0] = green;
    p->Get(&params, &data, nullptr, 0);
    EXPECT_EQ(data.m_enumParams[0], green);
}

TEST_F(DesiredEventParamsTest, TextsListTheArguments)
{
    gcEnumeration* pColours = Named(3, {"Red", "Green"});
    cName name;
    name.Set("Colours");
    pColours->SetName(name);
    bool bResult = false;

    Owned<gcDesiredEventParams> p = Params();
    // With no arguments to list, the result is simply the separator flag passed in. Once something
    // is written it is true, so it can be handed on as the flag for whatever is appended next.
    EXPECT_EQ(Rendered(*p, true, &bResult), "");
    EXPECT_TRUE(bResult);
    EXPECT_EQ(Rendered(*p, false, &bResult), "");
    EXPECT_FALSE(bResult);

    Object(*p, 1, Helper::PrimaryHandle, pColours);
    EXPECT_EQ(Rendered(*p, false, &bResult),
              "???"
              "=Colours");
    EXPECT_TRUE(bResult);
    Key(*p, 1, gcDesiredEnumerationEntryHelper::KIND_FIXED, pColours->Get(0));
    // This slot is occupied but has kind 0, so it adds neither text nor separator. That is why
    // only one "Enum=" appears below, between the object and the text.
    Key(*p, 0, gcDesiredEnumerationEntryHelper::KIND_NONE, {});
    Text(*p, u"x");
    EXPECT_EQ(Rendered(*p, true, &bResult),
              ", ???"
              "=Colours, Enum=Colours.Red, String=text");
}

TEST_F(DesiredEventParamsTest, AVersionOneBlockHoldsOneKey)
{
    BigEndianBytes v1;
    // The zero is the number of stored objects. The single key reference follows directly, without
    // a count of its own.
    v1.FileHeader().BlockBegin(88, 1).U32(0);
    v1.BlockBegin(84, 5).BlockBegin(60, 1).U8(1).U8(0).U32(0xFFFFFFFFu).U32(0x00010003).Pad4().BlockEnd();
    v1.BlockBegin(80, 1).U32(0xFFFFFFFFu).BlockEnd().BlockEnd();
    v1.BlockEnd().BlockBegin(104, 9).BlockEnd().FileTrailer();
    Owned<gcDesiredEventParams> p = Params();
    Text(*p, u"kept");
    ASSERT_TRUE(Read(v1.Get(), *p));
    EXPECT_EQ(p->m_objects.GetSize(), 4);
    // The key list is brought back to two slots with the stored key in the first. Code that
    // indexes the second slot can rely on it existing, though it is null.
    ASSERT_EQ(p->m_keys.GetSize(), 2);
    ASSERT_NE(p->m_keys[0], nullptr);
    EXPECT_EQ(p->m_keys[0]->m_source.m_key.m_subHandle.m_nSubHandle, 0x00010003u);
    EXPECT_EQ(p->m_keys[0]->GetOwner(), p.get());
    EXPECT_EQ(p->m_keys[1], nullptr);
    // Version 1 holds no text: the reference's own stays.
    EXPECT_NE(p->m_pText.Get(), nullptr);

    // Versions 0 and 4 are refused.
    for (uint8_t nVersion : {0, 4}) {
        FileBytes other = v1.Get();
        // Byte 19 is the low byte of the big-endian version word at byte 16, so writing it alone
        // is enough to change the version.
        other[19] = nVersion;
        EXPECT_FALSE(Read(other, *p)) << int(nVersion);
    }
}

TEST_F(DesiredEventParamsTest, StoredCountsGiveWayToFourAndTwo)
{
    gcEnumeration* pColours = Named(3, {"Red", "Green", "Blue"});
    Owned<gcDesiredEventParams> p = Params();
    // Both lists are given sizes other than the usual four and two, so the stored counts differ
    // from what a read must produce. The single object is padded with empty slots, and of the
    // three keys only Red and Green remain.
    p->m_objects.SetSize(1);
    Object(*p, 0, Helper::PrimaryInitiator);
    p->m_keys.SetSize(3);
    for (int i = 0; i < 3; ++i)
        Key(*p, i, gcDesiredEnumerationEntryHelper::KIND_FIXED, pColours->Get(i));
    Text(*p, u"t");

    Owned<gcDesiredEventParams> pBack = Params();
    ASSERT_TRUE(RoundTrip(*p, *pBack));
    ASSERT_EQ(pBack->m_objects.GetSize(), 4);
    ASSERT_NE(pBack->m_objects[0], nullptr);
    EXPECT_EQ(pBack->m_objects[0]->GetType(), gcDesiredEnumeration::Type());
    ASSERT_EQ(pBack->m_keys.GetSize(), 2);
    EXPECT_EQ(pBack->m_keys[1]->m_source.m_key, pColours->Get(1));
    ASSERT_NE(pBack->m_pText.Get(), nullptr);

    // Deep copies.
    Owned<gcDesiredEventParams> pCopy = Params();
    // The copy is taken from the reference that was read, so it covers the adjusted lists. Objects
    // and text must be new instances owned by the copy, while the keys compare equal by value.
    pCopy->AssignCopy(pBack.get());
    ASSERT_NE(pCopy->m_objects[0], nullptr);
    EXPECT_NE(pCopy->m_objects[0], pBack->m_objects[0]);
    EXPECT_EQ(pCopy->m_objects[0]->GetOwner(), pCopy.get());
    EXPECT_NE(pCopy->m_pText.Get(), pBack->m_pText.Get());
    EXPECT_EQ(pCopy->m_keys[0]->m_source.m_key, pColours->Get(0));
}

TEST_F(DesiredEventParamsTest, ObjectSlotsKeepOnlyReferences)
{
    // A literal value where an object reference goes is left out.
    FileBytes const bytes = Write([&](cFile& file) {
        // Writes a version 3 block by hand in the order the reader expects: object count, objects,
        // key count, text. The zero means no keys and the null means no text, so the literal is
        // the only unusual content.
        cWriteBlock block(file, 3);
        block.Write(1);
        Owned<gcTestLiteral> pOther(static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, nullptr)));
        block.WriteBase(pOther.get());
        block.Write(0);
        block.WriteBase(nullptr);
    });
    Owned<gcDesiredEventParams> p = Params();
    EXPECT_FALSE(Read(bytes, *p));
    // Even though the read reports failure, the reference keeps its four object slots, and the
    // slot for the unsuitable object is null instead of holding a value of the wrong type.
    EXPECT_EQ(p->m_objects.GetSize(), 4);
    EXPECT_EQ(p->m_objects[0], nullptr);
}
