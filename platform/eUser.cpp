/*
 * Keeps per-user state as 16-bit masks, one bit per user, beside a table of four names, and
 * answers queries from them. SignIn only stores the requested count and passes on the platform's
 * answer; it sets no signed-in bit, so GetUserName keeps failing until other code sets the bit,
 * for example through ChangeMask.
 */
#include "platform/eUser.h"

#include "core/cStr.h"

constinit uint16_t eUser::s_nNumUsers = 0;
constinit uint16_t eUser::s_nCurUserId = 0;
constinit uint16_t eUser::s_nSignedInMask = 0;
constinit uint16_t eUser::s_nGuestMask = 0;
constinit uint16_t eUser::s_nOnlineMask = 0;
constinit uint16_t eUser::s_nUserChangedMask = 0;
constinit uint16_t eUser::s_nSettingsChangedMask = 0;
constinit uint16_t eUser::s_nSigninChangedMask = 0;
constinit uint16_t eUser::s_nMultiplayerPrivMask = 0;
constinit uint16_t eUser::s_nCommsPrivMask = 0;
constinit uint16_t eUser::s_nCommsFriendsPrivMask = 0;
constinit uint16_t eUser::s_nProfilePrivMask = 0;
constinit uint16_t eUser::s_nProfileFriendsPrivMask = 0;
constinit uint16_t eUser::s_nPurchasePrivMask = 0;
constinit uint16_t eUser::s_nPresencePrivMask = 0;
constinit uint16_t eUser::s_nPresenceFriendsPrivMask = 0;
constinit char eUser::s_sNames[s_nNumNames][s_nNameSize] = {};

void eUser::Update() { PlatformUpdate(); }

bool eUser::SignIn(unsigned short nNumUsers)
{
    s_nNumUsers = nNumUsers;
    return PlatformSignIn();
}

bool eUser::GetUserName(unsigned short nUser, char* pName)
{
    // The masks have 16 bits but there are only four names: a signed-in bit
    // above user 3 has no name to copy.
    if (nUser >= s_nNumNames || !(s_nSignedInMask & (1u << nUser)))
        return false;
    // The bound is the size of a name slot, so pName must have room for 20 characters.
    cStrCopy(pName, s_sNames[nUser], s_nNameSize);
    return true;
}

void eUser::ChangeMask(unsigned short nUser, bool bSet, unsigned short& nMask)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such users are refused before the
    // shift.
    if (nUser >= 32)
        return;
    // Bits 16 to 31 fall outside the 16-bit mask and change nothing.
    unsigned int const nBit = 1u << nUser;
    nMask = static_cast<unsigned short>(bSet ? (nMask | nBit) : (nMask & ~nBit));
}
