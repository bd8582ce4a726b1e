// Seeds of the display-list target: the display-list inputs every
// display-list target starts from (fuzz/support/FuzzDisplayList.h).
#include "fuzz/support/FuzzDisplayList.h"

void FuzzWriteSeeds(FuzzSeeds& seeds) { FuzzAddDisplayListSeeds(seeds, {}); }
