// The program's arguments: the options parsed as the program parses them
// (gcProgram::ParseOptions), and the game's arguments joined into the
// command line that the file system keeps (gcGameCore::JoinArguments).
//
// Input: the arguments, separated by zero bytes (argv[0] first). A parse
// that fails must say why. A parse that succeeds must leave every argument
// in exactly one place (a host option, its value, or the game's line); the
// line must be no longer than the arguments joined, start with the
// program's file name (no folder), and no key may come from a host option:
// a key that cGetCommandLineValue finds must be spelled in the game's
// arguments.
#include "fuzz/support/FuzzSupport.h"

#include "core/cCommandLine.h"
#include "core/cStr.h"
#include "game/gcGameCore.h"
#include "game/gcProgram.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The words after each slash of a text: what the command line could take
// for keys.
std::vector<std::string> SlashWords(std::string const& text)
{
    std::vector<std::string> words;
    for (size_t i = text.find('/'); i != std::string::npos; i = text.find('/', i + 1)) {
        size_t const nEnd = text.find_first_of(" =/\"", i + 1);
        std::string word = text.substr(i + 1, nEnd == std::string::npos ? std::string::npos : nEnd - i - 1);
        if (!word.empty() && word.size() < 64)
            words.push_back(word);
    }
    return words;
}

std::string Folded(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < nSize; ++i) {
        if (pData[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(pData[i]);
        }
    }
    args.push_back(current);
    if (args.size() > 64)
        return 0;
    std::vector<char const*> argv;
    size_t nArgBytes = 0;
    for (std::string const& arg : args) {
        argv.push_back(arg.c_str());
        nArgBytes += arg.size() + 1;
    }

    gcProgramOptions options;
    std::string error;
    if (!gcProgram::ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) {
        FuzzCheck(!error.empty(), "a refused command line without a reason");
        return 0;
    }
    FuzzCheck(!options.m_gameArgs.empty(), "no program name on the game's line");
    FuzzCheck(options.m_gameArgs[0].find('/') == std::string::npos, "the program's folder on the game's line");
    size_t const nHostArgs = options.m_kitOptions.size() + !options.m_sDisc.empty() + !options.m_sStorage.empty() +
        !options.m_sInput.empty();
    FuzzCheck(options.m_gameArgs.size() + nHostArgs <= args.size(), "an argument counted twice");

    std::vector<char const*> gameArgv;
    std::string gameText;
    for (std::string const& arg : options.m_gameArgs) {
        gameArgv.push_back(arg.c_str());
        gameText += arg + ' ';
    }
    char const* pLine = gcGameCore::JoinArguments(static_cast<int>(gameArgv.size()), gameArgv.data());
    FuzzCheck(pLine != nullptr, "no line for the game's arguments");
    FuzzCheck(std::strlen(pLine) < nArgBytes, "the line is longer than the arguments");

    // Keys spelled only in host options must not be found on the line.
    std::string const gameFolded = Folded(gameText);
    s_sCommandLine = pLine;
    std::vector<std::string> hostTexts = options.m_kitOptions;
    hostTexts.insert(hostTexts.end(), {options.m_sDisc, options.m_sStorage, options.m_sInput});
    for (std::string const& text : hostTexts)
        for (std::string const& word : SlashWords(text)) {
            if (gameFolded.find(Folded(word)) != std::string::npos)
                continue;
            cStr value;
            FuzzCheck(!cGetCommandLineValue(word.c_str(), &value), "a key from a host option");
        }
    s_sCommandLine = nullptr;
    return 0;
}
