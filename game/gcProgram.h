#pragma once
// The program's command line and exit status, around the game shell's run
// (gcGameCore::Run: start-up, the game, shutdown).
//
// Options (GNU style; a value after '=' or as the next argument):
//   --help, -h       usage on stdout; nothing starts
//   --disc DIR       the disc root (the folder must exist)
//   --storage DIR    the save-storage root, made when missing (else
//                    ENGINE_NAND_ROOT, else "nand" in the current folder)
//   --input FILE     a scripted controller file
//   --record-input FILE  the input the window drives, recorded as a
//                    scripted controller file (not with --input)
//   --sc-*, --vi-*, --ax-*, --gx-*  the host kit's console settings, video
//                    (frames saved; --vi-window a window, else headless;
//                    --vi-frames the frame limit), audio and the threads
//                    that draw
//   --host-virtual-time  the deterministic mode (sdk/virtual_time.h)
//   --               ends the options
// Every other argument is the game's: those and the program's file name
// (its path left out) make the command line the game reads its keys from.
// Host options and their values never reach it, so "--disc /data/map" gives
// no key "map".
#include <string>
#include <vector>

enum gcProgramStatus : int {
    // A complete run and shutdown (or --help).
    gcProgramStatus_Complete = 0,
    // A service failed to start (named on stderr).
    gcProgramStatus_StartUpFailed = 1,
    // A malformed command line or a host option that could not be applied.
    gcProgramStatus_Usage = 2,
    // The game could not be created or loaded, or its start map failed
    // (named on stderr); then shutdown.
    gcProgramStatus_GameFailed = 4,
};

struct gcProgramOptions {
    bool m_bHelp = false;
    std::string m_sDisc;
    std::string m_sStorage;
    std::string m_sInput;
    std::string m_sRecordInput;
    // The host kit's options as given ("--vi-window", "--sc-language=french").
    std::vector<std::string> m_kitOptions;
    // The game's arguments: the program's file name, then the others.
    std::vector<std::string> m_gameArgs;
};

class gcProgram {
public:
    // The usage text: the options and the exit statuses.
    static char const* Usage();
    // Parses argv (argv[0] the program's path); false with the reason in
    // *pError for an unknown option or a missing value.
    static bool ParseOptions(int nArgs, char const* const* ppArgs, gcProgramOptions* pOptions, std::string* pError);
    // Applies the host options (disc, storage, input, the kit's); false with
    // the reason in *pError.
    static bool ApplyHostOptions(gcProgramOptions const& options, std::string* pError);
    // The whole program: options, then RunGame; the exit status
    // (gcProgramStatus, or the kit's own ends of a run).
    static int Main(int nArgs, char const* const* ppArgs);
    // Start-up, the game and shutdown through gcGameCore::Run with the
    // game's arguments, once the host options are applied; the exit status.
    static int RunGame(gcProgramOptions const& options);
};
