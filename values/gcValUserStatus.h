#pragma once
// The script value that asks about one console user through the user
// service's 16-bit masks (bit n is user n), and the user test the game's
// update calls directly every frame.
//
// Block, version 1 (read: exactly 1): the value block, the status, the
// user value (a version-1 block of one polymorphic member).
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValUserStatus : public gcValueT<gcValUserStatus> {
    // Type id 649, parent gcValue, created by New.
    C_TYPE(gcValUserStatus)

public:
    // Each status but CurrentUserId tests the user's bit of one mask of
    // eUser.
    enum gcStatus : int32_t {
        SignedIn = 0,
        Guest = 1,
        Online = 2,
        SigninChanged = 3,
        SettingsChanged = 4,
        UserChanged = 5,
        // eUser::s_nCurUserId itself (unsigned 16-bit); no mask.
        CurrentUserId = 6,
        MultiplayerPriv = 7,
        CommsPriv = 8,
        CommsFriendsPriv = 9,
        ProfilePriv = 10,
        ProfileFriendsPriv = 11,
        PurchasePriv = 12,
        PresencePriv = 13,
        PresenceFriendsPriv = 14,
    };

    explicit gcValUserStatus(cBase* pOwner) : gcValueT(pOwner), m_user(this) {}

    // CurrentUserId at once, the user value unread; otherwise the bit of the
    // user the value names (truncated; -1 the current user, ids outside 0 to
    // 15 give 0.0).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // 1.0 when user nUser's bit (users 0 to 15) of the status's mask is set,
    // else 0.0; CurrentUserId ignores nUser. A status outside 0 to 14 gives
    // 0.0.
    static float Evaluate(gcStatus status, unsigned short nUser);

    static gcActionForm<gcValUserStatus> const s_form;

    // A gcStatus.
    int32_t m_nStatus = CurrentUserId;
    // The user id; empty is user 0.
    gcDesiredValue m_user;
};
