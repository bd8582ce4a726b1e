#include "game/gcProgram.h"

#include "core/cRand.h"
#include "game/gcGame.h"
#include "game/gcGameCore.h"
#include "sdk/ax.h"
#include "sdk/dvd.h"
#include "sdk/gx.h"
#include "sdk/nand.h"
#include "sdk/sc.h"
#include "sdk/vi.h"
#include "sdk/virtual_time.h"
#include "sdk/wpad.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

constexpr char kUsage[] = "Usage: game [OPTION]... [ARGUMENT]...\n"
                          "Runs the game from a disc folder. ARGUMENTs are the game's own keys (\"/map=NAME\").\n"
                          "\n"
                          "  -h, --help           show this text and start nothing\n"
                          "      --disc=DIR       the disc's root folder (default: the current folder)\n"
                          "      --storage=DIR    the save storage's root folder, made when missing\n"
                          "                       (default: $ENGINE_NAND_ROOT, else ./nand)\n"
                          "      --input=FILE     scripted controller input\n"
                          "      --record-input=FILE  write the input the window drives as a script\n"
                          "                       that --input replays (not with --input)\n"
                          "      --sc-file=PATH, --sc-language=VALUE, --sc-aspect=VALUE,\n"
                          "      --sc-progressive=VALUE, --sc-sound=VALUE   console settings\n"
                          "      --vi-window      show the frames in a window, its keyboard and game\n"
                          "                       controllers the remotes unless --input (default: headless)\n"
                          "      --vi-save-frames=FIRST-LAST:FOLDER        save frames as PNG files\n"
                          "      --vi-frames=N    after the N-th frame, press the power button (a shutdown)\n"
                          "      --ax-wav=PATH    write the sound to a WAV file\n"
                          "      --gx-threads=N   threads that draw, 1 to 64 (default: one a core)\n"
                          "      --host-virtual-time   a deterministic run: a virtual clock moved by the\n"
                          "                       retrace, workers and drive reads finished in turn\n"
                          "      --               end of the options\n"
                          "\n"
                          "Exit status: 0 a complete run; 1 a service failed to start; 2 a usage error;\n"
                          "4 the game or its start map failed to load; 80 restart, 81 system menu,\n"
                          "82 data manager, 0 power off.\n";

// The options that take a value, and where it goes.
struct ValueOption {
    std::string_view m_name;
    std::string gcProgramOptions::*m_pField;
};
constexpr ValueOption kValueOptions[] = {
    {"--disc", &gcProgramOptions::m_sDisc},
    {"--storage", &gcProgramOptions::m_sStorage},
    {"--input", &gcProgramOptions::m_sInput},
    {"--record-input", &gcProgramOptions::m_sRecordInput},
};

// The host kit's options, each read by its own loader (SCHostLoad,
// VIHostLoad, AXHostLoad, GXHostLoad, HostVirtualTimeLoad); any other
// "--sc-", "--vi-", "--ax-", "--gx-" or "--host-" name is unknown.
constexpr std::string_view kKitOptions[] = {
    "--sc-file",   "--sc-language", "--sc-aspect", "--sc-progressive", "--sc-sound",          "--vi-save-frames",
    "--vi-window", "--vi-frames",   "--ax-wav",    "--gx-threads",     "--host-virtual-time",
};

bool IsKitOption(std::string_view name)
{
    for (std::string_view option : kKitOptions)
        if (option == name)
            return true;
    return false;
}

// The program's file name without its folders.
std::string FileName(char const* pPath)
{
    std::string_view const path = pPath ? pPath : "";
    size_t const nSlash = path.find_last_of('/');
    return std::string(nSlash == std::string_view::npos ? path : path.substr(nSlash + 1));
}

// The host kit's loaders take an argument list whose first entry they skip.
std::vector<char const*> KitArguments(gcProgramOptions const& options)
{
    std::vector<char const*> args{"game"};
    for (std::string const& option : options.m_kitOptions)
        args.push_back(option.c_str());
    return args;
}

} // namespace

char const* gcProgram::Usage() { return kUsage; }

bool gcProgram::ParseOptions(int nArgs, char const* const* ppArgs, gcProgramOptions* pOptions, std::string* pError)
{
    *pOptions = gcProgramOptions();
    pOptions->m_gameArgs.push_back(FileName(nArgs > 0 ? ppArgs[0] : nullptr));
    bool bOptionsEnded = false;
    for (int i = 1; i < nArgs; ++i) {
        std::string_view const arg = ppArgs[i];
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
            pOptions->m_gameArgs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            bOptionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            pOptions->m_bHelp = true;
            continue;
        }
        std::string_view const name = arg.substr(0, arg.find('='));
        if (IsKitOption(name)) {
            pOptions->m_kitOptions.emplace_back(arg);
            continue;
        }
        ValueOption const* pOption = nullptr;
        for (ValueOption const& option : kValueOptions)
            if (option.m_name == name)
                pOption = &option;
        if (!pOption) {
            *pError = "unknown option " + std::string(arg);
            return false;
        }
        if (name.size() < arg.size()) {
            pOptions->*pOption->m_pField = std::string(arg.substr(name.size() + 1));
        } else if (i + 1 < nArgs) {
            pOptions->*pOption->m_pField = ppArgs[++i];
        } else {
            *pError = "option " + std::string(name) + " needs a value";
            return false;
        }
        if ((pOptions->*pOption->m_pField).empty()) {
            *pError = "option " + std::string(name) + " needs a value";
            return false;
        }
    }
    return true;
}

bool gcProgram::ApplyHostOptions(gcProgramOptions const& options, std::string* pError)
{
    if (!options.m_sDisc.empty() && !DVDHostSetRoot(options.m_sDisc.c_str())) {
        *pError = "no disc folder " + options.m_sDisc;
        return false;
    }
    if (!options.m_sStorage.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.m_sStorage, error);
        if (!NANDHostSetRoot(options.m_sStorage.c_str())) {
            *pError = "cannot make the storage folder " + options.m_sStorage;
            return false;
        }
    }
    if (!options.m_sInput.empty()) {
        uint32_t nLine = 0;
        if (!WPADHostLoadScriptFile(options.m_sInput.c_str(), &nLine)) {
            *pError = "cannot read the input script " + options.m_sInput;
            if (nLine > 0)
                *pError += " (line " + std::to_string(nLine) + ")";
            return false;
        }
    }
    if (!options.m_sRecordInput.empty()) {
        // A given script drives the remotes alone: the window's input, which
        // the recording holds, would drive none.
        if (!options.m_sInput.empty()) {
            *pError = "--record-input records the window's input, which --input replaces";
            return false;
        }
        if (!WPADHostRecordScript(options.m_sRecordInput.c_str())) {
            *pError = "cannot write the input recording " + options.m_sRecordInput;
            return false;
        }
    }
    std::vector<char const*> const kitArgs = KitArguments(options);
    int const nKitArgs = static_cast<int>(kitArgs.size());
    if (!SCHostLoad(nKitArgs, kitArgs.data()) || !VIHostLoad(nKitArgs, kitArgs.data()) ||
        !AXHostLoad(nKitArgs, kitArgs.data()) || !GXHostLoad(nKitArgs, kitArgs.data()) ||
        !HostVirtualTimeLoad(nKitArgs, kitArgs.data())) {
        *pError = "a host kit option could not be applied";
        return false;
    }
    // The random sources are seeded from the standard library's calendar,
    // which the virtual clock does not govern: a deterministic run seeds
    // them with the virtual clock's start instead.
    if (HostIsVirtualTime()) {
        cSetRandomSeed(HOST_VIRTUAL_TIME_SECONDS, 0);
        cHostSetIRandSeed(HOST_VIRTUAL_TIME_SECONDS, 0);
    }
    return true;
}

int gcProgram::Main(int nArgs, char const* const* ppArgs)
{
    gcProgramOptions options;
    std::string error;
    if (!ParseOptions(nArgs, ppArgs, &options, &error)) {
        std::fprintf(stderr, "game: %s\n%s", error.c_str(), kUsage);
        return gcProgramStatus_Usage;
    }
    if (options.m_bHelp) {
        std::fputs(kUsage, stdout);
        return gcProgramStatus_Complete;
    }
    if (!ApplyHostOptions(options, &error)) {
        std::fprintf(stderr, "game: %s\n", error.c_str());
        return gcProgramStatus_Usage;
    }
    return RunGame(options);
}

int gcProgram::RunGame(gcProgramOptions const& options)
{
    std::vector<char const*> gameArgs;
    for (std::string const& arg : options.m_gameArgs)
        gameArgs.push_back(arg.c_str());
    if (!gcGameCore::Run(static_cast<int>(gameArgs.size()), gameArgs.data()))
        return gcProgramStatus_StartUpFailed;
    switch (gcGame::s_runEnd) {
    case gcGame::RUN_END_NO_GAME:
    case gcGame::RUN_END_GAME_NOT_LOADED:
    case gcGame::RUN_END_START_MAP_FAILED: return gcProgramStatus_GameFailed;
    case gcGame::RUN_END_NONE:
    case gcGame::RUN_END_STOPPED: break;
    }
    return gcProgramStatus_Complete;
}
