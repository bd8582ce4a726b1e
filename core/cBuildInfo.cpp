#include "core/cBuildInfo.h"

char const s_sTimeStamp[] = __DATE__ " " __TIME__;
char const s_sBuildTime[] = __TIME__;

uint32_t s_nBuildId = cBuildIdFromTime(s_sBuildTime);

char const sBuildInfo[] = "VCSBuildInfo:                                        ";
static_assert(sizeof(sBuildInfo) == 13 + 40 + 1, "the prefix and a 40-character field");

namespace {

char const* const s_platformNames[] = {"pc", "gc", "xbox", "ps2", "psp", "pcr", "ps3", "x360", "wii"};
constexpr unsigned int kPlatformCount = sizeof(s_platformNames) / sizeof(s_platformNames[0]);

}  // namespace

uint32_t cBuildIdFromTime(char const* sTime) {
    static constexpr int kDigitPositions[] = {0, 1, 3, 4, 6, 7};  // hh:mm:ss
    uint32_t nId = 0;
    for (int i : kDigitPositions) {
        nId = nId * 10 + static_cast<uint32_t>(sTime[i] - '0');
    }
    return nId | 1u;
}

char const* cGetBuildDateTime() { return s_sTimeStamp; }

uint32_t cGetBuildId() { return s_nBuildId; }

char const* cGetBuildInfo() { return sBuildInfo + 13; }

uint32_t cGetCurrentPlatform() { return 1; }

char const* cGetPlatformName(unsigned int nPlatform) {
    return nPlatform < kPlatformCount ? s_platformNames[nPlatform] : nullptr;
}
