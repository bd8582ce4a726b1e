#pragma once
// The script value that asks about one console user through the user
// service's 16-bit masks (bit n is user n), and the user test the game's
// update calls directly every frame. Only the static operation is here so
// far; the script form (the user value, the file and text forms) comes with
// the value's own code.
#include "script/values/gcValue.h"

#include <cstdint>

class gcValUserStatus : public gcValue {
    // Type id 649, parent gcValue.
    C_ABSTRACT_TYPE(gcValUserStatus)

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

    // 1.0 when user nUser's bit (users 0 to 15) of the status's mask is set,
    // else 0.0; CurrentUserId ignores nUser. A status outside 0 to 14 gives
    // 0.0.
    static float Evaluate(gcStatus status, unsigned short nUser);
};
