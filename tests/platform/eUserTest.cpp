/*
 * Checks how eUser's static sign-in mask and name slots decide whether a user number yields a
 * name, and how single bits of a 16-bit mask are switched. The tests write those statics directly,
 * so the fixture zeroes them after each test to keep one test's users out of the next.
 */
#include "platform/eUser.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class UserTest : public testing::Test {
protected:
    void TearDown() override
    {
        eUser::s_nSignedInMask = 0;
        eUser::s_nNumUsers = 0;
        std::memset(eUser::s_sNames, 0, sizeof(eUser::s_sNames));
    }
};

TEST_F(UserTest, NamesOfSignedInUsersOnly)
{
    std::strcpy(eUser::s_sNames[1], "Ysolde");
    // The slot has no terminator of its own, so the copy has to supply one and stop in time.
    std::memset(eUser::s_sNames[3], 'x', eUser::s_nNameSize); // a full slot, no terminator
    char name[64];
    std::strcpy(name, "untouched");
    EXPECT_FALSE(eUser::GetUserName(1, name));
    EXPECT_STREQ(name, "untouched");

    // 0x000A is bits 1 and 3, the two slots filled above.
    eUser::s_nSignedInMask = 0x000A;
    EXPECT_TRUE(eUser::GetUserName(1, name));
    EXPECT_STREQ(name, "Ysolde");
    // The copy stops at the slot: 19 characters and the terminator.
    EXPECT_TRUE(eUser::GetUserName(3, name));
    EXPECT_EQ(std::strlen(name), static_cast<size_t>(eUser::s_nNameSize - 1));
}

TEST_F(UserTest, ASignedInBitBeyondTheNameSlotsHasNoName)
{
    // The masks have 16 bits but there are four names.
    eUser::s_nSignedInMask = 0xFFFF;
    char name[64];
    std::strcpy(name, "untouched");
    // 4 is the first number past the slots and 15 the last with a mask bit; 32 and 65535 also
    // exceed the width of a 32-bit shift.
    for (unsigned short nUser : {4, 5, 15, 16, 31, 32, 65535}) {
        EXPECT_FALSE(eUser::GetUserName(nUser, name)) << nUser;
        EXPECT_STREQ(name, "untouched");
    }
}

TEST_F(UserTest, MasksAndSignIn)
{
    unsigned short nMask = 0;
    eUser::ChangeMask(3, true, nMask);
    eUser::ChangeMask(15, true, nMask);
    EXPECT_EQ(nMask, 0x8008);
    eUser::ChangeMask(3, false, nMask);
    EXPECT_EQ(nMask, 0x8000);
    // 16 and above have no bit in the mask, so it stays at 0x8000.
    eUser::ChangeMask(20, true, nMask);
    eUser::ChangeMask(32, true, nMask);
    eUser::ChangeMask(40000, true, nMask);
    EXPECT_EQ(nMask, 0x8000);
    EXPECT_TRUE(eUser::SignIn(2));
    EXPECT_EQ(eUser::s_nNumUsers, 2);
    eUser::Update();
}

} // namespace
