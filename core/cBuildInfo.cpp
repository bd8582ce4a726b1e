/*
 * Fixes the build's time stamp, id and platform names at compile time and hands them out through
 * plain getters.
 */
#include "core/cBuildInfo.h"

char const s_sTimeStamp[] = __DATE__ " " __TIME__;
char const s_sBuildTime[] = __TIME__;

// A build at 12:34:56 gives 123456, then 123457 with bit 0 set, the same id as one second later.
constinit uint32_t s_nBuildId = cBuildIdFromTime(__TIME__);

char const sBuildInfo[] = "VCSBuildInfo:                                        ";
static_assert(sizeof(sBuildInfo) == 13 + 40 + 1, "the prefix and a 40-character field");

namespace {

char const* const s_platformNames[] = {"pc", "gc", "xbox", "ps2", "psp", "pcr", "ps3", "x360", "wii"};
constexpr unsigned int kPlatformCount = sizeof(s_platformNames) / sizeof(s_platformNames[0]);

} // namespace

char const* cGetBuildDateTime() { return s_sTimeStamp; }

uint32_t cGetBuildId() { return s_nBuildId; }

char const* cGetBuildInfo() { return sBuildInfo + 13; }

uint32_t cGetCurrentPlatform() { return 1; }

char const* cGetPlatformName(unsigned int nPlatform)
{
    // Numbers from 9 up give null.
    return nPlatform < kPlatformCount ? s_platformNames[nPlatform] : nullptr;
}
