/*
 * Turns the command line into a running game and the outcome into an exit status. Main drives the
 * steps in order: ParseOptions only sorts the arguments into a gcProgramOptions, ApplyHostOptions
 * hands them to the disc, storage, controller and other host services, and RunGame checks the disc
 * and starts the game. The order matters because the host services keep the settings as state of
 * their own, which the game reads once it runs. Each failure is reported as a line of text before
 * its status is returned, and the tables at the top decide which options exist and how a failed
 * service is worded.
 */
#include "game/gcProgram.h"

#include "core/cRand.h"
#include "core/cStr.h"
#include "game/gcConfiguration.h"
#include "game/gcGame.h"
#include "game/gcGameCore.h"
#include "sdk/ax.h"
#include "sdk/dvd.h"
#include "sdk/gx.h"
#include "sdk/nand.h"
#include "sdk/os.h"
#include "sdk/sc.h"
#include "sdk/vi.h"
#include "sdk/virtual_time.h"
#include "sdk/wpad.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// Printed to the standard output for --help and to the error output after a parse error. The text
// is kept by hand beside kValueOptions and kKitOptions, so an option added to or removed from
// those tables needs its line here changed as well.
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
    // Compared with the whole part of the argument before '=', dashes included, so "--disc" does
    // not match "--discs".
    std::string_view m_name;
    // A pointer to member, so one assignment in ParseOptions serves all the entries; a new text
    // option needs a field and a row, not a new branch.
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

// The kit's options that take no value.
constexpr std::string_view kKitFlags[] = {"--vi-window", "--host-virtual-time"};

// The array's length is deduced from the argument, which lets tables of different sizes share this
// search. The match is exact and case-sensitive.
bool IsOneOf(std::string_view name, auto const& names)
{
    for (std::string_view option : names)
        if (option == name)
            return true;
    return false;
}

// What each service of start-up is, in words, for the line that says which
// one failed; the configuration and the storage have lines of their own.
struct ServiceWords {
    // Must equal the text in gcGameCore::s_pFailedService character for character; a name without
    // a row is still reported, as "a service".
    std::string_view m_name;
    // Goes into the sentence "... did not start", so it begins with its article and has no full
    // stop.
    char const* m_pWords;
};
// Two rows may share their words, as the two video steps do: the report also prints the service's
// name, which tells them apart.
constexpr ServiceWords kServiceWords[] = {
    {"cFileSystem::Initialize", "the file system over the disc"},
    {"eVideoPlatform::Preinitialize", "the video"},
    {"eAudioPlatform::Initialize", "the audio"},
    {"cLanguage::Initialize", "the language's texts"},
    {"eVideoPlatform::Initialize", "the video"},
    {"eHomeButton::Initialize", "the home-button menu"},
    {"eInput::Initialize", "the controllers"},
    {"eSafetyScreen::Show", "the health-and-safety screen"},
    {"eMovie::Initialize", "the movie player"},
    {"ePhysics::Initialize", "the physics"},
};

// Says which service did not start, what it is and what to do.
void ReportStartUpFailure(gcProgramOptions const& options)
{
    // A string_view must not be built from a null pointer, so no recorded service becomes an empty
    // name, which matches no row below.
    std::string_view const service = gcGameCore::s_pFailedService ? gcGameCore::s_pFailedService : "";
    if (service == "gcConfiguration::Initialize") {
        cStr name;
        gcConfiguration::GetFileName(&name);
        // An entry number of 0 or more means the file is on the disc, so its content is what
        // failed; a negative one means it is not there. The two cases need different advice.
        if (DVDConvertPathToEntrynum(name.Get()) >= 0) {
            OSHostReport("start-up failed (gcConfiguration::Initialize): the configuration file %s on the disc %s is "
                         "damaged or of another version: write the disc again",
                         name.Get(), DVDHostGetRoot().c_str());
            return;
        }
        // The pre-check in RunGame names a missing file; this is a file that
        // went while the program started.
        OSHostReport("start-up failed (gcConfiguration::Initialize): the disc %s holds no configuration file %s",
                     DVDHostGetRoot().c_str(), name.Get());
        return;
    }
    if (service == "eMemCard::Initialize") {
        // Without --storage the program does not hold the folder's path here, so the line names
        // both default places instead.
        OSHostReport("start-up failed (eMemCard::Initialize): the save storage in %s did not start: make the folder "
                     "writable or pass another with --storage=DIR",
                     options.m_sStorage.empty() ? "$ENGINE_NAND_ROOT or ./nand" : options.m_sStorage.c_str());
        return;
    }
    char const* pWords = "a service";
    for (ServiceWords const& words : kServiceWords)
        if (words.m_name == service)
            pWords = words.m_pWords;
    // A string_view need not end in a zero, so the name is printed with an explicit length; the
    // precision of "%.*s" must be an int, hence the cast.
    OSHostReport("start-up failed (%.*s): %s did not start", static_cast<int>(service.size()), service.data(), pWords);
}

// The program's file name without its folders.
std::string FileName(char const* pPath)
{
    // A null path gives an empty name. "/opt/bin/game" has its last slash at 8 and gives the text
    // from 9, "game"; a path without a slash is returned whole.
    std::string_view const path = pPath ? pPath : "";
    size_t const nSlash = path.find_last_of('/');
    return std::string(nSlash == std::string_view::npos ? path : path.substr(nSlash + 1));
}

// The host kit's loaders take an argument list whose first entry they skip.
std::vector<char const*> KitArguments(gcProgramOptions const& options)
{
    // The pointers refer to the strings inside options, so the list is valid only while options
    // lives and its m_kitOptions is unchanged.
    std::vector<char const*> args{"game"};
    for (std::string const& option : options.m_kitOptions)
        args.push_back(option.c_str());
    return args;
}

} // namespace

char const* gcProgram::Usage() { return kUsage; }

// Sorts the arguments without touching any service. Returns false at the first bad argument with
// the reason in pError; pOptions then holds what was read up to there. Options and game arguments
// may be mixed, and both keep their order. A repeated text option keeps its last value, while
// repeated kit options are all passed on.
bool gcProgram::ParseOptions(int nArgs, char const* const* ppArgs, gcProgramOptions* pOptions, std::string* pError)
{
    *pOptions = gcProgramOptions();
    // The game's list starts with the program's name, as an argument list does, so it holds at
    // least one entry even when nArgs is 0.
    pOptions->m_gameArgs.push_back(FileName(nArgs > 0 ? ppArgs[0] : nullptr));
    bool bOptionsEnded = false;
    for (int i = 1; i < nArgs; ++i) {
        std::string_view const arg = ppArgs[i];
        // A lone "-" is too short to be an option and goes to the game, as does "/map=NAME". After
        // "--" even "--disc=x" is a game argument.
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
            pOptions->m_gameArgs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            bOptionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after the flag, so a bad option later on the line still ends in a
            // usage error rather than the help text.
            pOptions->m_bHelp = true;
            continue;
        }
        // Without '=' the search gives npos and substr returns the whole argument. "--disc=a=b" is
        // cut at the first '=', giving the name "--disc" and the value "a=b".
        std::string_view const name = arg.substr(0, arg.find('='));
        bool const bValueGiven = name.size() < arg.size();
        // Flags are tested before the options with values because they are in kKitOptions too;
        // past this branch "--vi-window" would take the next argument as its value.
        if (IsOneOf(name, kKitFlags)) {
            if (bValueGiven) {
                *pError = std::string(arg) + ": " + std::string(name) + " takes no value";
                return false;
            }
            pOptions->m_kitOptions.emplace_back(arg);
            continue;
        }
        ValueOption const* pOption = nullptr;
        for (ValueOption const& option : kValueOptions)
            if (option.m_name == name)
                pOption = &option;
        bool const bKit = IsOneOf(name, kKitOptions);
        if (!pOption && !bKit) {
            *pError = std::string(arg) + ": no such option";
            return false;
        }
        std::string value;
        // "--disc=DIR" and "--disc DIR" are equal. The second form takes the next argument
        // whatever it looks like and steps i over it, so it is not parsed again. An option at the
        // end of the line leaves the value empty and fails below, as "--disc=" does.
        if (bValueGiven)
            value = arg.substr(name.size() + 1);
        else if (i + 1 < nArgs)
            value = ppArgs[++i];
        if (value.empty()) {
            *pError = std::string(name) + " needs a value: " + std::string(name) + "=VALUE";
            return false;
        }
        // The kit's loaders read "--name=value" alone.
        if (bKit)
            pOptions->m_kitOptions.push_back(std::string(name) + "=" + value);
        else
            pOptions->*pOption->m_pField = value;
    }
    return true;
}

// Settings take effect one by one, so a failure leaves the earlier ones applied and the caller
// must not go on to run the game. A false return with an empty pError means that the reason has
// already been printed.
bool gcProgram::ApplyHostOptions(gcProgramOptions const& options, std::string* pError)
{
    pError->clear();
    if (!options.m_sDisc.empty() && !DVDHostSetRoot(options.m_sDisc.c_str())) {
        *pError = "--disc=" + options.m_sDisc + ": no such folder: pass the folder that holds the disc's files";
        return false;
    }
    if (!options.m_sStorage.empty()) {
        std::error_code error;
        // The error code form does not throw. Its result does not decide anything: NANDHostSetRoot
        // does, and the code only words the message. A path can fail there with no error set,
        // hence the "not a folder" text.
        std::filesystem::create_directories(options.m_sStorage, error);
        if (!NANDHostSetRoot(options.m_sStorage.c_str())) {
            *pError = "--storage=" + options.m_sStorage + ": cannot make the save storage folder (" +
                (error ? error.message() : "not a folder") + "): pass a folder that can be written";
            return false;
        }
    }
    // A given script drives the remotes alone: the window's input, which a
    // recording holds, would drive none.
    if (!options.m_sRecordInput.empty() && !options.m_sInput.empty()) {
        *pError = "--record-input records the window's input, which --input replaces: give one of the two";
        return false;
    }
    if (!options.m_sInput.empty()) {
        uint32_t nLine = 0;
        char const* pWhy = nullptr;
        if (!WPADHostLoadScriptFile(options.m_sInput.c_str(), &nLine, &pWhy)) {
            // The kit words it; the line goes out here, so the caller prints
            // nothing more.
            WPADHostReportScriptError(("--input=" + options.m_sInput).c_str(), nLine, pWhy);
            return false;
        }
    }
    if (!options.m_sRecordInput.empty()) {
        if (!WPADHostRecordScript(options.m_sRecordInput.c_str())) {
            *pError = "--record-input=" + options.m_sRecordInput + ": cannot write the recording (" +
                std::strerror(errno) + "): name a file in a folder that exists and can be written";
            return false;
        }
    }
    // Each loader names what it could not apply; all run, so that every bad
    // option is named at once.
    std::vector<char const*> const kitArgs = KitArguments(options);
    int const nKitArgs = static_cast<int>(kitArgs.size());
    bool bKitOk = SCHostLoad(nKitArgs, kitArgs.data());
    // The loader stands on the left of && so that it is called even when an earlier one failed;
    // with bKitOk first, one failure would skip the rest.
    bKitOk = VIHostLoad(nKitArgs, kitArgs.data()) && bKitOk;
    bKitOk = AXHostLoad(nKitArgs, kitArgs.data()) && bKitOk;
    bKitOk = GXHostLoad(nKitArgs, kitArgs.data()) && bKitOk;
    bKitOk = HostVirtualTimeLoad(nKitArgs, kitArgs.data()) && bKitOk;
    if (!bKitOk)
        return false;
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
        OSHostReport("%s", error.c_str());
        std::fputs(kUsage, stderr);
        return gcProgramStatus_Usage;
    }
    if (options.m_bHelp) {
        std::fputs(kUsage, stdout);
        return gcProgramStatus_Complete;
    }
    if (!ApplyHostOptions(options, &error)) {
        // An empty text is the case where the service has printed its own line; printing here
        // would add a blank one.
        if (!error.empty())
            OSHostReport("%s", error.c_str());
        return gcProgramStatus_Usage;
    }
    return RunGame(options);
}

int gcProgram::RunGame(gcProgramOptions const& options)
{
    // These pointers refer to the strings in options, which Main keeps alive until the run
    // returns.
    std::vector<char const*> gameArgs;
    for (std::string const& arg : options.m_gameArgs)
        gameArgs.push_back(arg.c_str());
    // A folder without the configuration file is no disc at all: said before
    // anything starts.
    cStr configuration;
    gcConfiguration::GetFileName(&configuration);
    // The look-up uses the disc root that ApplyHostOptions set, so the options must be applied
    // first.
    if (DVDConvertPathToEntrynum(configuration.Get()) < 0) {
        if (options.m_sDisc.empty())
            OSHostReport("the current folder (%s) holds no disc: there is no configuration file %s in it; pass the "
                         "disc's folder with --disc=DIR",
                         DVDHostGetRoot().c_str(), configuration.Get());
        else
            OSHostReport("--disc=%s holds no disc: there is no configuration file %s in it; pass the disc's root "
                         "folder",
                         options.m_sDisc.c_str(), configuration.Get());
        return gcProgramStatus_StartUpFailed;
    }
    // False means that a service did not start, and s_pFailedService is read for the report. True
    // means that the services started, and how the game itself ended is in s_runEnd.
    if (!gcGameCore::Run(static_cast<int>(gameArgs.size()), gameArgs.data())) {
        ReportStartUpFailure(options);
        return gcProgramStatus_StartUpFailed;
    }
    // There is no default, so a run end that is not listed here would count as a complete run; a
    // new kind of failure needs its own case.
    switch (gcGame::s_runEnd) {
    case gcGame::RUN_END_NO_GAME:
    case gcGame::RUN_END_GAME_NOT_LOADED:
    case gcGame::RUN_END_START_MAP_FAILED: return gcProgramStatus_GameFailed;
    case gcGame::RUN_END_NONE:
    case gcGame::RUN_END_STOPPED: break;
    }
    return gcProgramStatus_Complete;
}
