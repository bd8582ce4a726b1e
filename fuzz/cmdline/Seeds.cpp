// Seeds of the command-line target: command lines as the start-up code joins
// the program's arguments (blank-separated), with the keys the game reads.
#include "fuzz/support/FuzzSupport.h"

#include <string>

namespace {

FuzzBytes Text(std::string const& text) { return FuzzBytes(text.begin(), text.end()); }

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    struct Seed {
        char const* m_pName;
        char const* m_pLine;
        char const* m_pKey;
    };
    static constexpr Seed kSeeds[] = {
        {"map", "game /MAP Level2 /connect", "conn"},
        {"equals", "/server=Alpha Beta", "server"},
        {"next-key", "/map /region1", "region1"},
        {"quoted", "/name \"Two Words\" /x", "name"},
        {"language", "game /language FRENCH /net_mode=lan", "net_mode"},
        {"regions", "game /regionSetGroup 3 /regionSet=\"North Side\" /region0 /region1=7 /cinematic intro",
         "cinematic"},
        {"server", "game /max_connections=4 /server /connect 192.168.0.2", "max_connections"},
        {"no-slash", "game map=Level2 /", ""},
    };
    for (Seed const& seed : kSeeds)
        seeds.Add(seed.m_pName, FuzzParts::Join({Text(seed.m_pLine), Text(seed.m_pKey)}));
}
