/*
 * Holds four console settings as atomic bytes and fills them from text. A table ties each
 * setting's key, environment variable and value names to its byte, so the file, the environment
 * and the command line share one look-up (FindSetting) and one parser (Apply). SCHostLoad runs the
 * sources in that order, and a later one simply overwrites what an earlier one stored. A bad entry
 * is reported and turns the result false, but loading goes on with the rest. The SCHostSet
 * functions skip the text and check a number against the same table.
 */
#include "sdk/sc.h"

#include "sdk/os.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// Read from any thread (the video and audio set-up ask at start-up).
std::atomic<uint8_t> s_nLanguage{SC_LANG_ENGLISH};
std::atomic<uint8_t> s_nAspectRatio{SC_ASPECT_RATIO_4x3};
std::atomic<uint8_t> s_nProgressiveMode{SC_PROGRESSIVE_MODE_OFF};
std::atomic<uint8_t> s_nSoundMode{SC_SOUND_MODE_STEREO};

// One setting: its key, the names of its values (index = value) and where it
// is stored.
struct Setting {
    char const* pKey;
    char const* pEnv;
    char const* const* ppNames;
    uint8_t nCount;
    // Points at one of the atomics above, so storing through a const Setting still changes the
    // value.
    std::atomic<uint8_t>* pValue;
};

// The order is the meaning: a name's index is the number stored, so it must follow the SC_LANG_
// codes in sc.h. The three tables below follow their constants in the same way.
constexpr char const* kLanguageNames[] = {"japanese",
                                          "english",
                                          "german",
                                          "french",
                                          "spanish",
                                          "italian",
                                          "dutch",
                                          "simplified-chinese",
                                          "traditional-chinese",
                                          "korean"};
constexpr char const* kAspectNames[] = {"4:3", "16:9"};
constexpr char const* kProgressiveNames[] = {"off", "on"};
constexpr char const* kSoundNames[] = {"mono", "stereo", "surround"};

// Indices into kSettings; both lists must keep the same order, or the SCHostSet functions would
// write the wrong setting.
enum { kLanguage, kAspect, kProgressive, kSound };
Setting const kSettings[] = {
    {"language", "ENGINE_SC_LANGUAGE", kLanguageNames, std::size(kLanguageNames), &s_nLanguage},
    {"aspect", "ENGINE_SC_ASPECT", kAspectNames, std::size(kAspectNames), &s_nAspectRatio},
    {"progressive", "ENGINE_SC_PROGRESSIVE", kProgressiveNames, std::size(kProgressiveNames), &s_nProgressiveMode},
    {"sound", "ENGINE_SC_SOUND", kSoundNames, std::size(kSoundNames), &s_nSoundMode},
};

// Shares the "--sc-" prefix with the settings' own options, so the option loop in SCHostLoad has
// to pass over it.
constexpr std::string_view kFileArg = "--sc-file=";

std::string_view Trim(std::string_view s)
{
    // The cast matters: isspace is undefined for negative values, which a plain char can hold.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Stores a value given by name or by number; false (storing nothing) when the
// text is neither.
bool Apply(Setting const& setting, std::string_view text)
{
    text = Trim(text);
    for (uint8_t i = 0; i < setting.nCount; ++i) {
        // The number must be written just as to_string prints it: "1" is taken, "01" and "+1" are
        // not.
        if (EqualNoCase(text, setting.ppNames[i]) || text == std::to_string(i)) {
            *setting.pValue = i;
            return true;
        }
    }
    return false;
}

Setting const* FindSetting(std::string_view key)
{
    for (Setting const& s : kSettings) {
        if (EqualNoCase(key, s.pKey))
            return &s;
    }
    return nullptr;
}

// Reports a value Apply refused: where it came from (an option, a variable or
// a file's line, as the person wrote it) and the values the setting takes.
void ReportBadValue(std::string const& source, Setting const& setting)
{
    std::string names;
    for (uint8_t i = 0; i < setting.nCount; ++i)
        names += std::string(i ? ", " : "") + setting.ppNames[i];
    OSHostReport("%s: the %s is one of %s, or its number 0 to %u", source.c_str(), setting.pKey, names.c_str(),
                 setting.nCount - 1u);
}

bool SetChecked(Setting const& setting, uint8_t n)
{
    if (n >= setting.nCount)
        return false;
    *setting.pValue = n;
    return true;
}

} // namespace

uint8_t SCGetLanguage() { return s_nLanguage; }
uint8_t SCGetAspectRatio() { return s_nAspectRatio; }
uint8_t SCGetProgressiveMode() { return s_nProgressiveMode; }
uint8_t SCGetSoundMode() { return s_nSoundMode; }

bool SCHostLoadFile(char const* pHostPath)
{
    std::string const path = pHostPath ? pHostPath : "";
    std::ifstream in(path);
    if (!in) {
        OSHostReport("cannot read the console settings file %s: check the path given by --sc-file or ENGINE_SC_FILE",
                     path.c_str());
        return false;
    }
    bool bOk = true;
    std::string line;
    for (unsigned int nLine = 1; std::getline(in, line); ++nLine) {
        std::string_view s(line);
        // Cuts the comment before trimming; with no '#', find returns npos and substr keeps the
        // whole line. "sound = mono # quiet" becomes "sound = mono".
        s = Trim(s.substr(0, s.find('#')));
        if (s.empty())
            continue;
        std::string const source = path + " line " + std::to_string(nLine);
        size_t nEq = s.find('=');
        // A line without '=' counts as an unknown setting. The spaces round the value are left to
        // Apply, which trims them.
        Setting const* pSetting = nEq == std::string_view::npos ? nullptr : FindSetting(Trim(s.substr(0, nEq)));
        if (!pSetting) {
            OSHostReport("%s: \"%.*s\" is no setting: a line is language=, aspect=, progressive= or sound= and a value",
                         source.c_str(), static_cast<int>(s.size()), s.data());
            bOk = false;
        } else if (!Apply(*pSetting, s.substr(nEq + 1))) {
            ReportBadValue(source, *pSetting);
            bOk = false;
        }
    }
    return bOk;
}

bool SCHostLoad(int argc, char const* const* argv)
{
    constexpr std::string_view kPrefix = "--sc-";
    bool bOk = true;

    // The settings file first: the command line's, else the environment's.
    char const* pFile = std::getenv("ENGINE_SC_FILE");
    // The last --sc-file= on the line wins, and it replaces ENGINE_SC_FILE rather than adding to
    // it. An empty path means no file is read.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i] ? argv[i] : "");
        if (arg.starts_with(kFileArg))
            pFile = argv[i] + kFileArg.size();
    }
    if (pFile && *pFile && !SCHostLoadFile(pFile))
        bOk = false;

    for (Setting const& s : kSettings) {
        char const* pValue = std::getenv(s.pEnv);
        if (pValue && !Apply(s, pValue)) {
            ReportBadValue(std::string(s.pEnv) + "=" + pValue, s);
            bOk = false;
        }
    }

    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i] ? argv[i] : "");
        if (!arg.starts_with(kPrefix) || arg.starts_with(kFileArg))
            continue;
        // Copied before the prefix is cut off, so that a message shows the option as it was typed.
        std::string const option(arg);
        arg.remove_prefix(kPrefix.size());
        size_t nEq = arg.find('=');
        // With no '=', nEq is npos and the whole rest is the key: "--sc-sound" alone finds its
        // setting and is then reported as lacking a good value.
        Setting const* pSetting = FindSetting(arg.substr(0, nEq));
        if (!pSetting) {
            OSHostReport("%s: no such console setting: the settings are --sc-language, --sc-aspect, "
                         "--sc-progressive and --sc-sound",
                         option.c_str());
            bOk = false;
        } else if (nEq == std::string_view::npos || !Apply(*pSetting, arg.substr(nEq + 1))) {
            ReportBadValue(option, *pSetting);
            bOk = false;
        }
    }
    return bOk;
}

bool SCHostSetLanguage(uint8_t nLanguage) { return SetChecked(kSettings[kLanguage], nLanguage); }
bool SCHostSetAspectRatio(uint8_t nAspectRatio) { return SetChecked(kSettings[kAspect], nAspectRatio); }
bool SCHostSetProgressiveMode(uint8_t nMode) { return SetChecked(kSettings[kProgressive], nMode); }
bool SCHostSetSoundMode(uint8_t nMode) { return SetChecked(kSettings[kSound], nMode); }

void SCHostReset()
{
    s_nLanguage = SC_LANG_ENGLISH;
    s_nAspectRatio = SC_ASPECT_RATIO_4x3;
    s_nProgressiveMode = SC_PROGRESSIVE_MODE_OFF;
    s_nSoundMode = SC_SOUND_MODE_STEREO;
}
