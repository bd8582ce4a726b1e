// Seeds of the movie target: short movies written by the kit's container
// writer, silent and with sound, plain and busy pictures, one damaged.
#include "fuzz/support/FuzzSupport.h"

#include "tests/fixtures/TestMovie.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("silent", THPHostWriteMovie(MakeTestMovie(32, 16, 3)));
    seeds.Add("mono", THPHostWriteMovie(MakeTestMovie(48, 32, 2, 8000, 1)));
    seeds.Add("stereo_busy", THPHostWriteMovie(MakeTestMovie(64, 48, 2, 16000, 2, true, 60)));
    FuzzBytes damaged = THPHostWriteMovie(MakeTestMovie(32, 32, 2));
    // The second picture cut short in its record.
    damaged.resize(damaged.size() - 100);
    seeds.Add("truncated", damaged);
}
