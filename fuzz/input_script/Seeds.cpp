// Seeds of the input-script target: the scripts every input-script target
// starts from (fuzz/support/FuzzInputScripts.h), and the sample game's.
#include "fuzz/support/FuzzInputScripts.h"
#include "tests/fixtures/game/SampleGame.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzAddInputScriptSeeds(seeds, {});
    // The sample game's run.
    seeds.Add("sample",
              FuzzBytes(sample_game::kInputScript, sample_game::kInputScript + sizeof sample_game::kInputScript - 1));
}
