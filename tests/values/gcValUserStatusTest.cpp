// The user test the game's update calls directly: each status's mask bit of
// a user, the current user id whatever the user, and nothing outside the
// sixteen users and the fifteen statuses.
#include "values/gcValUserStatus.h"

#include "platform/eUser.h"

#include <gtest/gtest.h>

namespace {

using V = gcValUserStatus;

class UserStatusTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (uint16_t* pMask : kMasks)
            *pMask = 0;
        eUser::s_nCurUserId = 0;
    }

    static inline uint16_t* const kMasks[] = {
        &eUser::s_nSignedInMask,
        &eUser::s_nGuestMask,
        &eUser::s_nOnlineMask,
        &eUser::s_nSigninChangedMask,
        &eUser::s_nSettingsChangedMask,
        &eUser::s_nUserChangedMask,
        nullptr,
        &eUser::s_nMultiplayerPrivMask,
        &eUser::s_nCommsPrivMask,
        &eUser::s_nCommsFriendsPrivMask,
        &eUser::s_nProfilePrivMask,
        &eUser::s_nProfileFriendsPrivMask,
        &eUser::s_nPurchasePrivMask,
        &eUser::s_nPresencePrivMask,
        &eUser::s_nPresenceFriendsPrivMask,
    };
};

// Each status reads its own mask: one mask set at a time, only its status
// sees the user's bit.
TEST_F(UserStatusTest, EachStatusReadsItsOwnMask)
{
    for (int nSet = 0; nSet < 15; ++nSet) {
        if (!kMasks[nSet])
            continue;
        *kMasks[nSet] = 1u << 3;
        for (int nStatus = 0; nStatus < 15; ++nStatus) {
            if (nStatus == V::CurrentUserId)
                continue;
            SCOPED_TRACE(testing::Message() << "mask " << nSet << " status " << nStatus);
            EXPECT_EQ(V::Evaluate(static_cast<V::gcStatus>(nStatus), 3), nStatus == nSet ? 1.0f : 0.0f);
            EXPECT_EQ(V::Evaluate(static_cast<V::gcStatus>(nStatus), 2), 0.0f);
        }
        *kMasks[nSet] = 0;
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
