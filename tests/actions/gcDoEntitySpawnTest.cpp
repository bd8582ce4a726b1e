// The spawn action: its stored form through the family checks, older
// versions, and the spawn itself: placement, aiming (the wrap of a heading
// difference, the limits, leading a moving target), the spread draws, the
// result slot and what a failed spawn leaves behind.
#include "actions/gcDoEntitySpawn.h"

#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using A = gcDoEntitySpawn;

// The literal is created with the action as its owner and then placed in the given value of that
// action.
void SetValue(gcDesiredValue& value, float fValue, ActionFamilyTest& test, cBase& action)
{
    value.Set(test.Literal(fValue, action));
}

} // namespace

TEST_F(ActionFamilyTest, Spawning)
{
    auto const fill = [](cBase& base, ActionFamilyTest& test) {
        auto& a = static_cast<A&>(base);
        a.m_template.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant1;
        a.m_nSourceMode = A::SourceLaunched;
        a.m_sourcePoint.m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject1;
        a.m_sourceEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
        a.m_sourceNode.Set("Muzzle");
        a.m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant3;
        a.m_targetNode.Set("Head");
        a.m_bLimitAim = true;
        a.m_bActivate = false;
        a.m_bStoreResult = true;
        a.m_nResultSlot = 2;
        a.m_nLeadTarget = 1;
        a.m_nTargetMode = A::TargetEntity;
        a.m_targetPoint.m_nPrimary = gcDesiredObjectHelper::PrimaryIterator;
        a.m_bHighLob = true;
        a.m_bAdjustedLob = true;
        a.m_bRaiseByColliderHeight = true;
        // The values count up from 1 in the order of the list, so a number in the expected text
        // names its field: the target node index is 2, the source node index 5, the controller
        // slot 12 and the fade-in time 18. Reordering the list changes the expected text.
        float f = 1.0f;
        for (gcDesiredValue* p :
             {&a.m_speed, &a.m_targetNodeIndex, &a.m_maxHeadingChange, &a.m_maxPitchChange, &a.m_sourceNodeIndex,
              &a.m_headingSpread, &a.m_pitchSpread, &a.m_lobGravityFactor, &a.m_headingOffset, &a.m_pitchOffset,
              &a.m_rollOffset, &a.m_controllerSlot, &a.m_facingHeading, &a.m_facingPitch, &a.m_facingRoll,
              &a.m_absoluteHeading, &a.m_absolutePitch, &a.m_fadeInTime, &a.m_forwardOffset})
            SetValue(*p, f++, test, a);
    };
    // The stored result puts the assignment in front of the text. The last number, 19, is the
    // length of the fill's value list and must grow with it.
    CheckFamily({
        {"gcDoEntitySpawn", 0, 11, "SpawnEntity( <none> from <Initiator> )", fill,
         "??? = SpawnEntity( ???[Controller slot 12.000] from <Participant2>.Muzzle5.000 to "
         "<Participant3>.Head2.000, over 18.000 seconds )",
         19},
    });
}

TEST_F(ActionFamilyTest, OlderSpawnBlocksLeaveTheirMissingFieldsAtTheDefaults)
{
    gcActionClass const* const pEntry = FindClass("gcDoEntitySpawn");
    ASSERT_NE(pEntry, nullptr);
    Owned<A> const pSource(static_cast<A*>(New(*pEntry)));
    // Two of these five, the facing heading and the forward offset, are read in all the versions
    // tested. The roll and the absolute angles arrive with version 17, so the same 4.0 is expected
    // in some members and missing in others.
    for (gcDesiredValue* p : {&pSource->m_facingHeading, &pSource->m_facingRoll, &pSource->m_absoluteHeading,
                              &pSource->m_absolutePitch, &pSource->m_forwardOffset})
        SetValue(*p, 4.0f, *this, *pSource);
    pSource->m_bRaiseByColliderHeight = true;
    struct Case {
        unsigned int nVersion;
        bool bRaise;
        bool bRoll;
    };
    // The versions sit on both sides of each change: the collider flag is first read at 16, the
    // roll and the two absolute angles at 17.
    for (Case const c : {Case{15, false, false}, Case{16, true, false}, Case{17, true, true}}) {
        SCOPED_TRACE(c.nVersion);
        // Each version is read into a new action, so a member found at its default was left alone
        // by that read and does not come from the case before.
        Owned<A> const pRead(static_cast<A*>(New(*pEntry)));
        ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, c.nVersion), *pRead));
        EXPECT_EQ(pRead->m_bRaiseByColliderHeight, c.bRaise);
        EXPECT_EQ(pRead->m_facingRoll.Get() != nullptr, c.bRoll);
        EXPECT_EQ(pRead->m_absoluteHeading.Get() != nullptr, c.bRoll);
        EXPECT_EQ(pRead->m_absolutePitch.Get() != nullptr, c.bRoll);
        EXPECT_NE(pRead->m_facingHeading.Get(), nullptr) << "read in every version";
        EXPECT_EQ(pRead->m_forwardOffset.Evaluate(), 4.0f) << "the fields after the missing ones read in place";
    }
}

namespace {

// A value whose text is 300 characters long.
class LongTextValue : public gcValue {
    C_TYPE(LongTextValue)

public:
    explicit LongTextValue(cBase* pOwner) : gcValue(pOwner) {}
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override { return 1.0f; }
    // The value appends its whole 300 characters and leaves the cut to the action that prints it.
    void GetText(char* pBuffer) const override { AppendText(pBuffer, std::string(300, 'x').c_str()); }
};

} // namespace

C_TYPE_DEFINE(LongTextValue, gcValue, .m_nTypeId = 1004);

TEST_F(ActionFamilyTest, AnArgumentsTextIsCutTo255Characters)
{
    Owned<A> const pAction(static_cast<A*>(A::New(&m_pool, nullptr)));
    pAction->m_fadeInTime.Set(static_cast<gcValue*>(LongTextValue::New(&m_pool, pAction.get())));
    // The limit holds for the argument, not for the finished text: 255 characters remain of the
    // 300, and the words before and after them are complete.
    EXPECT_EQ(Text(*pAction), "SpawnEntity( <none> from <Initiator>, over " + std::string(255, 'x') + " seconds )");
}
