// Seeds of the program-arguments target: command lines as a shell hands
// them over, with host options (values after '=' and as the next argument,
// folders that hold key-like words) and the game's keys.
#include "fuzz/support/FuzzSupport.h"

#include <string>
#include <vector>

namespace {

FuzzBytes Args(std::vector<std::string> const& args)
{
    FuzzBytes bytes;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            bytes.push_back(0);
        bytes.insert(bytes.end(), args[i].begin(), args[i].end());
    }
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("plain", Args({"build/game", "/map=harbour"}));
    seeds.Add("host-folders", Args({"out/map/game", "--disc", "/data/map", "--storage=/tmp/region0", "/region1=dock"}));
    seeds.Add("kit",
              Args({"game", "--vi-window", "--sc-language=french", "--ax-wav=/tmp/cinematic.wav",
                    "--vi-save-frames=1-3:/tmp/map", "--vi-frames=120"}));
    seeds.Add("input", Args({"game", "--input", "/scripts/connect.txt", "/cinematic=\"Intro Part\""}));
    seeds.Add("deterministic",
              Args({"game", "--host-virtual-time", "--vi-frames=300", "--input=/scripts/press.txt",
                    "--ax-wav=/tmp/map.wav", "/map=0"}));
    seeds.Add("end-of-options", Args({"game", "--", "--disc=/map", "-h", "/regionSet=North"}));
    seeds.Add("help", Args({"game", "-h"}));
    seeds.Add("unknown", Args({"game", "--bogus=/map"}));
    seeds.Add("missing-value", Args({"game", "--disc"}));
}
