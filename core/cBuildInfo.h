#pragma once
// What identifies this build, and the platform it runs as.
#include <cstdint>

// The date and time of the build, "Mmm dd yyyy hh:mm:ss" (the day
// right-aligned in two characters), and its time part alone.
extern char const s_sTimeStamp[];
extern char const s_sBuildTime[];

// The build time read as the decimal number hhmmss, with bit 0 set; saved
// games and profiles carry it.
extern uint32_t s_nBuildId;

// "VCSBuildInfo:" followed by a field of 40 blanks for version-control
// build information (left blank in this build).
extern char const sBuildInfo[];

// A build id from a build time "hh:mm:ss": the six digits as one decimal
// number, with bit 0 set. A constant expression, so that s_nBuildId is
// constant-initialised and no static initialiser can read it unset.
constexpr uint32_t cBuildIdFromTime(char const* sTime)
{
    constexpr int kDigitPositions[] = {0, 1, 3, 4, 6, 7}; // hh:mm:ss
    uint32_t nId = 0;
    for (int i : kDigitPositions) {
        nId = nId * 10 + static_cast<uint32_t>(sTime[i] - '0');
    }
    return nId | 1u;
}

// s_sTimeStamp.
char const* cGetBuildDateTime();
// s_nBuildId.
uint32_t cGetBuildId();
// The version-control field of sBuildInfo, after its 13-character prefix.
char const* cGetBuildInfo();

// The number of the platform this build runs as: 1, "gc".
uint32_t cGetCurrentPlatform();
// The name of a platform number, which is also the platform folder of data
// files: 0 "pc", 1 "gc", 2 "xbox", 3 "ps2", 4 "psp", 5 "pcr", 6 "ps3",
// 7 "x360", 8 "wii"; null for any other number.
char const* cGetPlatformName(unsigned int nPlatform);
