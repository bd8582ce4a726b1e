// sample_disc: writes the sample game's disc (the start-up disc) into the
// folder named on the command line, and the input script of its run to the
// file named after it (tools/build-and-run runs the program on both), with
// the network game's host and client scripts beside it.
#include "sample/SampleGame.h"
#include "sample/SampleNetwork.h"
#include "sample/StartUpDisc.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The host's and the client's input scripts of the network game, beside the
// run's: "sample-input.txt" gives "sample-host-input.txt" and
// "sample-client-input.txt".
bool WriteNetworkScripts(std::filesystem::path const& runScript)
{
    std::filesystem::path const folder = runScript.parent_path();
    std::string const stem = runScript.stem().string();
    std::string const base = stem.ends_with("-input") ? stem.substr(0, stem.size() - 6) : stem;
    std::string const extension = runScript.extension().string();
    return (std::ofstream(folder / (base + "-host-input" + extension)) << sample_game::HostInputScript()) &&
        (std::ofstream(folder / (base + "-client-input" + extension)) << sample_game::ClientInputScript());
}

void PrintUsage(std::FILE* pOut, char const* pProgram)
{
    std::fprintf(pOut,
                 "usage: %s FOLDER [INPUT-SCRIPT]\n"
                 "Writes the sample game's disc into FOLDER (made when missing) with the system's own\n"
                 "writers, and the input script of its run to INPUT-SCRIPT, with the network game's\n"
                 "host and client scripts beside it (NAME-host-input.txt, NAME-client-input.txt).\n"
                 "Then run it with\n"
                 "  game --disc=FOLDER --input=INPUT-SCRIPT --vi-frames=%d\n"
                 "  -h, --help   prints this text and writes nothing\n",
                 pProgram, sample_game::kRunFrames);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            PrintUsage(stdout, argv[0]);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' || argv[i][0] == '\0') {
            std::fprintf(stderr, "%s: unknown argument \"%s\": give a folder and an input script's file ('--help')\n",
                         argv[0], argv[i]);
            return 2;
        }
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "%s: give the disc's folder and, optionally, the input script's file ('--help')\n",
                     argv[0]);
        return 2;
    }
    if (!WriteStartUpDisc(argv[1])) {
        std::fprintf(stderr, "%s: the sample disc could not be written into %s: check that the folder can be made\n",
                     argv[0], argv[1]);
        return 1;
    }
    if (argc == 3 && !(std::ofstream(argv[2]) << sample_game::kInputScript)) {
        std::fprintf(stderr, "%s: the input script could not be written to %s: check that its folder exists\n", argv[0],
                     argv[2]);
        return 1;
    }
    if (argc == 3 && !WriteNetworkScripts(argv[2])) {
        std::fprintf(stderr, "%s: the network game's input scripts could not be written beside %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
