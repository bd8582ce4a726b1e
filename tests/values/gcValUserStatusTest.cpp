// The user status: its stored form through the family checks; the user
// test the game's update calls directly (each status's mask bit of a user,
// the current user id whatever the user, nothing outside the sixteen users
// and the fifteen statuses); and the script value's user: truncated, -1 the
// current user, empty user 0.
#include "values/gcValUserStatus.h"

#include "platform/eUser.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <limits>

using V = gcValUserStatus;

TEST_F(ValueFamilyTest, UserStatusValue)
{
    CheckFamily({
        {"gcValUserStatus",
         "User.???"
         "(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<V&>(base);
             v.m_nStatus = V::Online;
             v.m_user.Set(test.Literal(3.0f, v));
         },
         "User.???"
         "( 3.000 )",
         1},
    });
}

namespace {

// Each bit status and the mask of eUser it reads.
struct StatusMask {
    V::gcStatus m_status;
    uint16_t* m_pMask;
};
StatusMask const kStatusMasks[] = {
    {V::SignedIn, &eUser::s_nSignedInMask},
    {V::Guest, &eUser::s_nGuestMask},
    {V::Online, &eUser::s_nOnlineMask},
    {V::SigninChanged, &eUser::s_nSigninChangedMask},
    {V::SettingsChanged, &eUser::s_nSettingsChangedMask},
    {V::UserChanged, &eUser::s_nUserChangedMask},
    {V::MultiplayerPriv, &eUser::s_nMultiplayerPrivMask},
    {V::CommsPriv, &eUser::s_nCommsPrivMask},
    {V::CommsFriendsPriv, &eUser::s_nCommsFriendsPrivMask},
    {V::ProfilePriv, &eUser::s_nProfilePrivMask},
    {V::ProfileFriendsPriv, &eUser::s_nProfileFriendsPrivMask},
    {V::PurchasePriv, &eUser::s_nPurchasePrivMask},
    {V::PresencePriv, &eUser::s_nPresencePrivMask},
    {V::PresenceFriendsPriv, &eUser::s_nPresenceFriendsPrivMask},
};

class UserStatusTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (StatusMask const& entry : kStatusMasks)
            *entry.m_pMask = 0;
        eUser::s_nCurUserId = 0;
    }
};

// One mask set at a time: only its own status sees the user's bit.
TEST_F(UserStatusTest, EachStatusReadsItsOwnMask)
{
    for (StatusMask const& set : kStatusMasks) {
        *set.m_pMask = 1u << 3;
        for (StatusMask const& read : kStatusMasks) {
            SCOPED_TRACE(testing::Message() << "mask of " << set.m_status << ", status " << read.m_status);
            EXPECT_EQ(V::Evaluate(read.m_status, 3), read.m_status == set.m_status ? 1.0f : 0.0f);
            EXPECT_EQ(V::Evaluate(read.m_status, 2), 0.0f);
        }
        *set.m_pMask = 0;
    }
}

TEST_F(UserStatusTest, TheCurrentUserAndWhatLiesOutside)
{
    eUser::s_nCurUserId = 5;
    eUser::s_nSignedInMask = 0xFFFF;
    EXPECT_EQ(V::Evaluate(V::CurrentUserId, 0), 5.0f);
    EXPECT_EQ(V::Evaluate(V::CurrentUserId, 99), 5.0f);
    EXPECT_EQ(V::Evaluate(V::SignedIn, 15), 1.0f);
    EXPECT_EQ(V::Evaluate(V::SignedIn, 16), 0.0f);
    EXPECT_EQ(V::Evaluate(V::SignedIn, 0xFFFF), 0.0f);
    EXPECT_EQ(V::Evaluate(static_cast<V::gcStatus>(15), 0), 0.0f);
    EXPECT_EQ(V::Evaluate(static_cast<V::gcStatus>(-1), 0), 0.0f);
}

// A user status value reading a number as its user.
class UserValueTest : public UserStatusTest {
protected:
    float Read(int32_t nStatus, float fUser)
    {
        m_value.m_nStatus = nStatus;
        auto* const pNumber = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, &m_value));
        pNumber->SetValue(fUser);
        m_value.m_user.Set(pNumber);
        return m_value.Evaluate();
    }

    cDynamicMemPool m_pool{"UserValueTest", 64 * 1024, 0};
    gcValUserStatus m_value{nullptr};
};

TEST_F(UserValueTest, TheUserValueNamesOneBit)
{
    eUser::s_nSignedInMask = (1u << 2) | (1u << 5) | (1u << 15);
    eUser::s_nCurUserId = 5;
    struct Case {
        float fUser;
        float fRead;
    };
    Case const cases[] = {
        {2.9f, 1.0f},  {3.0f, 0.0f},     {-1.0f, 1.0f},
        {-1.5f, 1.0f}, {15.0f, 1.0f},    {16.0f, 0.0f},
        {-2.0f, 0.0f}, {65538.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (Case const c : cases)
        EXPECT_EQ(Read(V::SignedIn, c.fUser), c.fRead) << c.fUser;
    // The current user's bit follows the current user.
    eUser::s_nCurUserId = 3;
    EXPECT_EQ(Read(V::SignedIn, -1.0f), 0.0f);
    // An empty user value is user 0.
    m_value.m_user.Set(nullptr);
    EXPECT_EQ(m_value.Evaluate(), 0.0f);
    eUser::s_nSignedInMask |= 1u;
    EXPECT_EQ(m_value.Evaluate(), 1.0f);
    // A current user beyond the sixteen names no bit.
    eUser::s_nCurUserId = 40;
    eUser::s_nSignedInMask = 0xFFFF;
    EXPECT_EQ(Read(V::SignedIn, -1.0f), 0.0f);
}

TEST_F(UserValueTest, CurrentUserIdIgnoresTheUserValueAndOddStatusesReadNothing)
{
    eUser::s_nCurUserId = 7;
    eUser::s_nOnlineMask = 0xFFFF;
    EXPECT_EQ(Read(V::CurrentUserId, 2.0f), 7.0f);
    EXPECT_EQ(Read(V::CurrentUserId, std::numeric_limits<float>::quiet_NaN()), 7.0f);
    EXPECT_EQ(Read(V::Online, 9.0f), 1.0f);
    EXPECT_EQ(Read(15, 9.0f), 0.0f);
    EXPECT_EQ(Read(-1, 9.0f), 0.0f);
    m_value.m_nStatus = V::CurrentUserId;
    EXPECT_EQ(ExpressionText(m_value),
              "User.???"
              "(  )");
    m_value.m_nStatus = V::Guest;
    EXPECT_EQ(ExpressionText(m_value),
              "User.???"
              "( 9.000 )");
}

} // namespace
