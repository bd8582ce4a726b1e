#include "net/nwStatsTracking.h"

nwStatsTracking* nwStatsTracking::Get() { return nullptr; }
