// Seeds of the input-script target: the scripts every input-script target
// starts from (fuzz/support/FuzzInputScripts.h).
#include "fuzz/support/FuzzInputScripts.h"

void FuzzWriteSeeds(FuzzSeeds& seeds) { FuzzAddInputScriptSeeds(seeds, {}); }
