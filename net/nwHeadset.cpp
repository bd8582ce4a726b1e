/*
 * Gives the eight voice limit records their storage, each starting at limit -1, status 0.
 */
#include "net/nwHeadset.h"

nwVoiceLimitStatus nwHeadset::s_voiceLimit[nwHeadset::s_nNumVoiceLimits];
