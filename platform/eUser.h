#pragma once
// The signed-in users: counts, bit masks (bit n = user n) and names. No user
// signs in on this console, so everything stays 0, but the user interface
// and the script read and change the masks.
#include <cstdint>

class eUser {
public:
    static constexpr int s_nNumNames = 4;
    static constexpr int s_nNameSize = 20;

    // PlatformUpdate (empty on this console).
    static void Update();
    // The number of users asked for; PlatformSignIn's answer.
    static bool SignIn(unsigned short nNumUsers);
    // Copies the user's name into pName (at most s_nNameSize characters with
    // its terminator) and returns true when the user's signed-in bit is set;
    // false, pName untouched, otherwise and for a user without a name slot
    // (4 or more).
    static bool GetUserName(unsigned short nUser, char* pName);
    // Sets or clears the user's bit of the mask; no change for user 32 or
    // more.
    static void ChangeMask(unsigned short nUser, bool bSet, unsigned short& nMask);

    static void PlatformUpdate() {}
    static bool PlatformSignIn() { return true; }

    static uint16_t s_nNumUsers;
    static uint16_t s_nCurUserId;
    static uint16_t s_nSignedInMask;
    static uint16_t s_nGuestMask;
    static uint16_t s_nOnlineMask;
    static uint16_t s_nUserChangedMask;
    static uint16_t s_nSettingsChangedMask;
    static uint16_t s_nSigninChangedMask;
    static uint16_t s_nMultiplayerPrivMask;
    static uint16_t s_nCommsPrivMask;
    static uint16_t s_nCommsFriendsPrivMask;
    static uint16_t s_nProfilePrivMask;
    static uint16_t s_nProfileFriendsPrivMask;
    static uint16_t s_nPurchasePrivMask;
    static uint16_t s_nPresencePrivMask;
    static uint16_t s_nPresenceFriendsPrivMask;
    static char s_sNames[s_nNumNames][s_nNameSize];
};
