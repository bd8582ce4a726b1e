/*
 * Checks the build id, time stamp, info field and platform names against fixed examples and
 * against the constants they are taken from.
 */
#include "core/cBuildInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(cBuildInfo, BuildIdIsTheTimeAsADecimalNumberWithBit0Set)
{
    struct Case {
        char const* sTime;
        uint32_t nId;
    };
    // The colons drop out and the digits form one number: 09:05:10 gives 90510, losing its leading
    // zero, and bit 0 makes it 90511. Midnight gives 1, so the id is not zero even then.
    Case const cases[] = {
        {"12:34:57", 123457}, // odd: the number itself
        {"12:34:56", 123457}, // even: the number plus one
        {"10:00:00", 100001}, {"00:00:00", 1}, {"23:59:58", 235959}, {"09:05:10", 90511},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(cBuildIdFromTime(c.sTime), c.nId) << c.sTime;
    }
    EXPECT_EQ(cGetBuildId(), cBuildIdFromTime(s_sBuildTime));
    EXPECT_EQ(cGetBuildId() & 1u, 1u);
}

TEST(cBuildInfo, TimeStampIsMonthDayYearAndTime)
{
    std::string const sStamp = cGetBuildDateTime();
    // Eleven characters of date, a blank and eight of time.
    ASSERT_EQ(sStamp.size(), 20u);
    std::string const sMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    EXPECT_EQ(sMonths.find(sStamp.substr(0, 3)) % 3, 0u);
    EXPECT_EQ(sStamp[3], ' ');
    // A day below 10 has a blank in place of its first digit.
    EXPECT_TRUE(sStamp[4] == ' ' || (sStamp[4] >= '1' && sStamp[4] <= '3'));
    EXPECT_TRUE(sStamp[5] >= '0' && sStamp[5] <= '9');
    EXPECT_EQ(sStamp[11], ' ');
    EXPECT_EQ(sStamp.substr(12), s_sBuildTime);
    EXPECT_EQ(std::strlen(s_sBuildTime), 8u);
}

TEST(cBuildInfo, BuildInfoIsTheBlankFieldAfterItsPrefix)
{
    EXPECT_EQ(std::strncmp(sBuildInfo, "VCSBuildInfo:", 13), 0);
    // Compares addresses: the result points into sBuildInfo itself, 13 characters in.
    EXPECT_EQ(cGetBuildInfo(), sBuildInfo + 13);
    EXPECT_EQ(std::string(cGetBuildInfo()), std::string(40, ' '));
}

TEST(cBuildInfo, PlatformNumbersAndNames)
{
    EXPECT_EQ(cGetCurrentPlatform(), 1u);
    EXPECT_STREQ(cGetPlatformName(cGetCurrentPlatform()), "gc");
    char const* const names[] = {"pc", "gc", "xbox", "ps2", "psp", "pcr", "ps3", "x360", "wii"};
    for (unsigned int n = 0; n < 9; ++n) {
        EXPECT_STREQ(cGetPlatformName(n), names[n]) << n;
    }
    // Nine is the first number past the table, and the largest value guards against a signed
    // comparison.
    EXPECT_EQ(cGetPlatformName(9), nullptr);
    EXPECT_EQ(cGetPlatformName(0xFFFFFFFFu), nullptr);
}

} // namespace
