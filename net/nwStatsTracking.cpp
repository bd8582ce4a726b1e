/*
 * Holds the shared service pointer, null until something is installed there.
 */
#include "net/nwStatsTracking.h"

nwStatsTracking* nwStatsTracking::s_pService = nullptr;

nwStatsTracking* nwStatsTracking::Get() { return s_pService; }
