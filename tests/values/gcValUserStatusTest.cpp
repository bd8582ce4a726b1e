// The user test the game's update calls directly: each status's mask bit of
// a user, the current user id whatever the user, and nothing outside the
// sixteen users and the fifteen statuses.
#include "values/gcValUserStatus.h"

#include "platform/eUser.h"

#include <gtest/gtest.h>

namespace {

using V = gcValUserStatus;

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

} // namespace
