// Custom animations and custom attacks: registration, their blocks, the
// member stored as none, and the name they take from their animation.
#include "entity/gcEntityCustomAnimation.h"

#include "core/cEndian.h"
#include "entity/gcEntityCustomAttack.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Byte offset of the 32-bit big-endian version in the bytes that Write returns. Tests overwrite
// bytes 16 to 19 to get a record of another version, so this must follow any change to what is
// stored ahead of it.
constexpr size_t kVersionAt = 16;

class EntityCustomAnimationTest : public EntityRecordTest {
protected:
    // The object's name after Reset.
    template <class T>
    static std::string NameAfterReset(T& custom)
    {
        // The name is read straight after Reset, so callers must set the object's own name and its
        // animation before coming here.
        custom.Reset(nullptr, true);
        return custom.GetName();
    }
};

} // namespace

TEST_F(EntityCustomAnimationTest, RegistersAsAPersistentObject)
{
    EXPECT_EQ(gcEntityCustomAnimation::Type()->GetTypeId(), 406u);
    EXPECT_EQ(gcEntityCustomAnimation::Type()->GetParentType(), cObject::Type());
    EXPECT_STREQ(gcEntityCustomAnimation::Type()->GetDataDir(), "CustomAnimations");
    EXPECT_STREQ(gcEntityCustomAnimation::Type()->GetFileExt(), "can");
    EXPECT_EQ(gcEntityCustomAnimation::Type()->GetFlags(), 5u);
    Owned<gcEntityCustomAnimation> pCustom = Make<gcEntityCustomAnimation>();
    // A new object already holds its configuration and is that configuration's owner. The tests
    // below rely on this when they write through m_pConfig and m_pAttack without creating either.
    ASSERT_NE(pCustom->m_pConfig.Get(), nullptr);
    EXPECT_EQ(pCustom->m_pConfig->GetOwner(), pCustom.get());
    Owned<gcEntityCustomAttack> pAttack = Make<gcEntityCustomAttack>();
    ASSERT_NE(pAttack->m_pAttack.Get(), nullptr);
    EXPECT_EQ(pAttack->m_pAttack->GetOwner(), pAttack.get());
}

TEST_F(EntityCustomAnimationTest, TheConfigurationRoundTripsAndAMemberOfNoneReadsBackEmpty)
{
    eAnimation* pAnimation = Animation(1, "Wave");
    Owned<gcEntityCustomAnimation> pCustom = Make<gcEntityCustomAnimation>();
    pCustom->m_pConfig->m_animation = cHandleT<eAnimation>(pAnimation);
    pCustom->m_pConfig->m_nAnimationFlags = 0x10;
    FileBytes const bytes = Write(*pCustom);
    Owned<gcEntityCustomAnimation> pBack = Make<gcEntityCustomAnimation>();
    ASSERT_TRUE(Read(bytes, *pBack));
    // Writing the object read back must give the same bytes again, so a field that is read wrongly
    // and written differently shows up even though only two are compared below.
    EXPECT_EQ(Write(*pBack), bytes);
    EXPECT_EQ(pBack->m_pConfig->m_animation.Get(), pAnimation);
    EXPECT_EQ(pBack->m_pConfig->m_nAnimationFlags, 0x10u);

    Owned<gcEntityCustomAnimation> pEmpty = Make<gcEntityCustomAnimation>();
    pEmpty->m_pConfig.Set(nullptr);
    // The target starts with a configuration of its own, so the null found after the read shows
    // that reading cleared the member rather than left it alone.
    Owned<gcEntityCustomAnimation> pEmptyBack = Make<gcEntityCustomAnimation>();
    ASSERT_TRUE(RoundTrip(*pEmpty, *pEmptyBack));
    EXPECT_EQ(pEmptyBack->m_pConfig.Get(), nullptr);
    // Reset has to cope with a missing configuration: there is no animation to take a name from,
    // and the name stays empty.
    EXPECT_EQ(NameAfterReset(*pEmptyBack), "");

    for (uint32_t nVersion : {0u, 2u}) {
        FileBytes other = bytes;
        // Nothing but the version differs from the bytes that were read successfully above, so a
        // refusal can only come from it.
        cStoreBigEndian(other.data() + kVersionAt, nVersion);
        Owned<gcEntityCustomAnimation> pRefused = Make<gcEntityCustomAnimation>();
        EXPECT_FALSE(Read(other, *pRefused)) << nVersion;
        // The bytes hold 0x10 here. Finding 0 means the refused read stopped before the flags
        // reached the object, whose configuration is still there.
        EXPECT_EQ(pRefused->m_pConfig->m_nAnimationFlags, 0u) << nVersion;
    }

    Owned<gcEntityCustomAnimation> pCopy = Make<gcEntityCustomAnimation>();
    pCopy->AssignCopy(pCustom.get());
    EXPECT_EQ(Write(*pCopy), bytes);
    // The copy writes the same bytes but has a configuration of its own. A shared one would let a
    // change to either object reach the other.
    EXPECT_NE(pCopy->m_pConfig.Get(), pCustom->m_pConfig.Get());
}

TEST_F(EntityCustomAnimationTest, AnUnnamedOneTakesItsAnimationsNameAsPlainText)
{
    // Each row runs on a custom animation and on a custom attack. "a%d" must come out unchanged,
    // which shows that an animation's name is not used as a format; an animation with an empty
    // name gives "( Unnamed )", while no animation at all gives an empty name.
    struct Case {
        char const* pOwnName;
        char const* pAnimationName; // null: no animation
        char const* pAfter;
    } const cases[] = {
        {nullptr, "a%d", "a%d"},
        {nullptr, "", "( Unnamed )"},
        {"Mine", "Wave", "Mine"},
        {nullptr, nullptr, ""},
    };
    // Advances only for rows that make an animation, so these get the ids 1, 2 and 3.
    uint32_t nId = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pAfter);
        cHandleT<eAnimation> animation;
        if (c.pAnimationName)
            animation = cHandleT<eAnimation>(Animation(nId++, c.pAnimationName));
        // Stays empty for rows without a name of their own. Set takes a format, which is why the
        // text goes in through "%s".
        cName own;
        if (c.pOwnName)
            own.Set("%s", c.pOwnName);

        Owned<gcEntityCustomAnimation> pCustom = Make<gcEntityCustomAnimation>();
        pCustom->SetName(own);
        pCustom->m_pConfig->m_animation = animation;
        EXPECT_EQ(NameAfterReset(*pCustom), c.pAfter);

        Owned<gcEntityCustomAttack> pAttack = Make<gcEntityCustomAttack>();
        pAttack->SetName(own);
        // In an attack the animation sits one level deeper, inside the attack's own animation
        // configuration.
        pAttack->m_pAttack->m_animationConfig.m_animation = animation;
        EXPECT_EQ(NameAfterReset(*pAttack), c.pAfter);
    }
    // A stale animation handle names nothing.
    Owned<gcEntityCustomAnimation> pStale = Make<gcEntityCustomAnimation>();
    pStale->m_pConfig->m_animation = cHandleT<eAnimation>(Animation(9, "Gone"));
    // Flipping this bit leaves the animation in place but makes the handle differ from the one
    // handed out, so it must resolve to nothing.
    pStale->m_pConfig->m_animation.m_nHandle ^= 0x10000u;
    EXPECT_EQ(NameAfterReset(*pStale), "");
}

TEST_F(EntityCustomAnimationTest, ACustomAttackRoundTripsItsAttack)
{
    Owned<gcEntityCustomAttack> pCustom = Make<gcEntityCustomAttack>();
    pCustom->m_pAttack->m_nActiveEnd = 33;
    pCustom->m_pAttack->m_bTouchSurfaces = true;
    FileBytes const bytes = Write(*pCustom);
    Owned<gcEntityCustomAttack> pBack = Make<gcEntityCustomAttack>();
    ASSERT_TRUE(Read(bytes, *pBack));
    EXPECT_EQ(pBack->m_pAttack->m_nActiveEnd, 33);
    EXPECT_TRUE(pBack->m_pAttack->m_bTouchSurfaces);

    Owned<gcEntityCustomAttack> pEmpty = Make<gcEntityCustomAttack>();
    pEmpty->m_pAttack.Set(nullptr);
    Owned<gcEntityCustomAttack> pEmptyBack = Make<gcEntityCustomAttack>();
    ASSERT_TRUE(RoundTrip(*pEmpty, *pEmptyBack));
    EXPECT_EQ(pEmptyBack->m_pAttack.Get(), nullptr);

    FileBytes other = bytes;
    cStoreBigEndian(other.data() + kVersionAt, uint32_t{2});
    Owned<gcEntityCustomAttack> pRefused = Make<gcEntityCustomAttack>();
    EXPECT_FALSE(Read(other, *pRefused));
    // 0 is what a new attack holds, not the 33 in the bytes, so the refused read left the field
    // alone.
    EXPECT_EQ(pRefused->m_pAttack->m_nActiveEnd, 0);
}
