// The typed resource references: their records, targets and first
// primaries, resolution by target class, texts, and each one's block
// version.
#include "script/gcDesiredPoint.h"

#include "tests/fixtures/script/EnumerationFixture.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Helper = gcDesiredObjectHelper;

struct Family {
    cType const* pType;
    unsigned int nTypeId;
    unsigned int nTargetId;
    unsigned int nBlockVersion;
    int32_t nNewPrimary;
};

Family const s_family[] = {
    {gcDesiredPoint::Type(), 333, 67, 1, Helper::PrimaryHandle},
    {gcDesiredPath::Type(), 319, 24, 1, Helper::PrimaryHandle},
    {gcDesiredSprite::Type(), 366, 61, 1, Helper::PrimaryHandle},
    {gcDesiredSoundData::Type(), 508, 38, 1, Helper::PrimaryHandle},
    {gcDesiredPortal::Type(), 549, 542, 1, Helper::PrimaryHandle},
    {gcDesiredTimer::Type(), 303, 221, 2, Helper::PrimaryInitiator},
    {gcDesiredTrigger::Type(), 302, 155, 2, Helper::PrimaryInitiator},
    {gcDesiredSkin::Type(), 530, 69, 2, Helper::PrimaryInitiator},
    {gcDesiredCustomAnimation::Type(), 511, 406, 2, Helper::PrimaryHandle},
    {gcDesiredCustomAttack::Type(), 463, 461, 2, Helper::PrimaryHandle},
};

class DesiredResourceTest : public EnumerationTest {
protected:
    // Where a reference without accessor stores its primary in the file.
    static constexpr size_t s_nPrimaryAt = 52;

    template <class T>
    Owned<T> Make()
    {
        return Owned<T>(static_cast<T*>(T::New(&m_pool, nullptr)));
    }
    Owned<gcDesiredObject> Make(cType const* pType)
    {
        return Owned<gcDesiredObject>(static_cast<gcDesiredObject*>(pType->GetNewFunc()(&m_pool, nullptr)));
    }
    static std::string Text(gcDesiredObject const& reference)
    {
        char buffer[gcExpression::s_nTextCapacity] = "";
        reference.GetText(buffer);
        return buffer;
    }
};

} // namespace

TEST_F(DesiredResourceTest, TheTenRecordsTargetsAndFirstPrimaries)
{
    for (Family const& f : s_family) {
        SCOPED_TRACE(f.nTypeId);
        EXPECT_EQ(f.pType->GetTypeId(), f.nTypeId);
        EXPECT_EQ(f.pType->GetParentType(), gcDesiredObject::Type());
        ASSERT_NE(f.pType->GetNewFunc(), nullptr);
        Owned<gcDesiredObject> pReference = Make(f.pType);
        EXPECT_EQ(pReference->GetType(), f.pType);
        EXPECT_EQ(pReference->GetDesiredType()->GetTypeId(), f.nTargetId);
        EXPECT_EQ(pReference->m_pRelationship.Get(), nullptr);
        // The primary and the handle as the block stores them.
        FileBytes const bytes = Write([&](cFile& file) { pReference->Write(file); });
        EXPECT_EQ(BigEndianWordAt(bytes, s_nPrimaryAt), uint32_t(f.nNewPrimary));
        EXPECT_EQ(BigEndianWordAt(bytes, s_nPrimaryAt + 4), 0xFFFFFFFFu);
    }
}

TEST_F(DesiredResourceTest, ReferencesKeepOnlyTheirTargetClass)
{
    Owned<gcTimer> pTimer = Make<gcTimer>();
    Owned<eSprite> pSprite = Make<eSprite>();
    gcEnumeration* pEnumeration = Enumeration(1);
    TestFrame frame;

    // A new timer reference names the initiator when it is a timer.
    frame.m_params.m_pInitiator = pTimer.get();
    EXPECT_EQ(Make<gcDesiredTimer>()->Get(false), pTimer.get());
    EXPECT_EQ(Make<gcDesiredTrigger>()->Get(false), nullptr);
    frame.m_params.m_pInitiator = pEnumeration;
    EXPECT_EQ(Make<gcDesiredTimer>()->Get(false), nullptr);

    // A sprite reference with the second temporary object.
    Owned<gcDesiredSprite> pSpriteReference = Make<gcDesiredSprite>();
    pSpriteReference->m_nPrimary = Helper::PrimaryTempObject2;
    frame.m_data.m_pTempObjects[1] = pSprite.get();
    EXPECT_EQ(pSpriteReference->Get(true), pSprite.get());
    frame.m_data.m_pTempObjects[1] = pTimer.get();
    EXPECT_EQ(pSpriteReference->Get(true), nullptr);

    // A new point reference names nothing and shows so.
    Owned<gcDesiredPoint> pPoint = Make<gcDesiredPoint>();
    EXPECT_EQ(pPoint->Get(false), nullptr);
    EXPECT_EQ(Text(*pPoint), "<none>");

    // A skin reference whose handle names something else: null, though the
    // text shows that object's name.
    cName name;
    name.Set("Colours");
    pEnumeration->SetName(name);
    Owned<gcDesiredSkin> pSkin = Make<gcDesiredSkin>();
    pSkin->m_nPrimary = Helper::PrimaryHandle;
    pSkin->m_handle.m_nHandle = cHandle(pEnumeration).m_nHandle;
    EXPECT_EQ(pSkin->Get(false), nullptr);
    EXPECT_EQ(Text(*pSkin), "Colours");
}

TEST_F(DesiredResourceTest, EachBlockHasItsOwnVersion)
{
    // A point reference with the first participant, no accessor.
    Owned<gcDesiredPoint> pPoint = Make<gcDesiredPoint>();
    pPoint->m_nPrimary = Helper::PrimaryParticipant1;
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(64, 1).BlockBegin(36, 1).U32(0xFFFFFFFFu).BlockEnd();
    expected.BlockBegin(60, 3).U32(2).U32(0xFFFFFFFFu).BlockEnd().BlockEnd();
    expected.BlockBegin(80, 9).BlockEnd().FileTrailer();
    EXPECT_EQ(Write([&](cFile& file) { pPoint->Write(file); }), expected.Get());

    for (Family const& f : s_family) {
        SCOPED_TRACE(f.nTypeId);
        Owned<gcDesiredObject> pSource = Make(f.pType);
        FileBytes bytes = Write([&](cFile& file) { pSource->Write(file); });
        EXPECT_EQ(BigEndianWordAt(bytes, 16), f.nBlockVersion);
        cStoreBigEndian(bytes.data() + s_nPrimaryAt, uint32_t(Helper::PrimaryIterator));
        Owned<gcDesiredObject> pBack = Make(f.pType);
        ASSERT_TRUE(Read(bytes, *pBack));
        EXPECT_EQ(Write([&](cFile& file) { pBack->Write(file); }), bytes);
        // The other version is refused, at the block's end.
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + 16, 3 - f.nBlockVersion);
        EXPECT_FALSE(Read(other, *pBack));
    }
}
