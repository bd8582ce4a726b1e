// Seeds of the save-storage target: home directories of profile folders as
// the game names them, with plain files beside them, names too long for the
// storage, links out of the root, into the home directory and to nothing,
// and one of more folders than the search takes; the icon and banner
// pictures made by the tests' writer at their sizes, at a wrong size, and
// missing.
#include "fuzz/support/FuzzSupport.h"

#include "tests/fixtures/TestTPL.h"

#include <string>

namespace {

FuzzBytes Text(std::string const& text) { return FuzzBytes(text.begin(), text.end()); }

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzBytes const icon = MakeTestTPL(48, 48);
    FuzzBytes const banner = MakeTestTPL(192, 64);
    seeds.Add("profiles", FuzzParts::Join({Text("dProfile1\ndProfile2\nfbanner.bin\nnProfile3\n"), icon, banner}));
    seeds.Add("host_entries",
              FuzzParts::Join({Text("dProfile1\ndAProfileNameTooLong\nfAFileNameTooLongToo\nlOutside\niHomeAgain\n"
                                    "bNowhere\nfplain\ndProfile12345\n"),
                               MakeTestTPL(4, 2), banner}));
    std::string many;
    for (int i = 0; i < 250; ++i)
        many += (i % 3 ? "dP" : "fF") + std::to_string(1000 + i) + "\n";
    seeds.Add("many", FuzzParts::Join({Text(many), icon, {}}));
    seeds.Add("empty", FuzzParts::Join({{}, {}, MakeTestTPL(192, 64, 0x7FFF)}));
}
