// Seeds of the texture-file target: pictures of the sizes the system screens
// read (the 48 x 48 icon, the 192 x 64 banner), a small one, and one in
// another format, made by the tests' writer.
#include "fuzz/support/FuzzSupport.h"

#include "tests/fixtures/TestTPL.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("icon", MakeTestTPL(48, 48));
    seeds.Add("banner", MakeTestTPL(192, 64));
    seeds.Add("small", MakeTestTPL(4, 2, 0x7FFF));
    seeds.Add("other_format",
              MakeTestTPLWith(
                  4, 4, [](size_t i) { return static_cast<uint16_t>(i); }, 4));
}
