// Seeds of the input-script file target: the scripts every input-script
// target starts from (fuzz/support/FuzzInputScripts.h), read into arrays of
// 1 to 16 samples.
#include "fuzz/support/FuzzInputScripts.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzAddInputScriptSeeds(seeds, {0x00});
    FuzzNamedSeeds named(seeds, "long-");
    FuzzAddInputScriptSeeds(named, {0xE4});
}
