#include "sdk/sc.h"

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
    std::atomic<uint8_t>* pValue;
};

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

enum { kLanguage, kAspect, kProgressive, kSound };
Setting const kSettings[] = {
    {"language", "ENGINE_SC_LANGUAGE", kLanguageNames, std::size(kLanguageNames), &s_nLanguage},
    {"aspect", "ENGINE_SC_ASPECT", kAspectNames, std::size(kAspectNames), &s_nAspectRatio},
    {"progressive", "ENGINE_SC_PROGRESSIVE", kProgressiveNames, std::size(kProgressiveNames), &s_nProgressiveMode},
    {"sound", "ENGINE_SC_SOUND", kSoundNames, std::size(kSoundNames), &s_nSoundMode},
};

constexpr std::string_view kFileArg = "--sc-file=";

std::string_view Trim(std::string_view s)
{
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
    std::ifstream in(pHostPath ? pHostPath : "");
    if (!in)
        return false;
    bool bOk = true;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view s(line);
        s = Trim(s.substr(0, s.find('#')));
        if (s.empty())
            continue;
        size_t nEq = s.find('=');
        Setting const* pSetting = nEq == std::string_view::npos ? nullptr : FindSetting(Trim(s.substr(0, nEq)));
        if (!pSetting || !Apply(*pSetting, s.substr(nEq + 1)))
            bOk = false;
    }
    return bOk;
}

bool SCHostLoad(int argc, char const* const* argv)
{
    constexpr std::string_view kPrefix = "--sc-";
    bool bOk = true;

    // The settings file first: the command line's, else the environment's.
    char const* pFile = std::getenv("ENGINE_SC_FILE");
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i] ? argv[i] : "");
        if (arg.starts_with(kFileArg))
            pFile = argv[i] + kFileArg.size();
    }
    if (pFile && *pFile && !SCHostLoadFile(pFile))
        bOk = false;

    for (Setting const& s : kSettings) {
        char const* pValue = std::getenv(s.pEnv);
        if (pValue && !Apply(s, pValue))
            bOk = false;
    }

    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i] ? argv[i] : "");
        if (!arg.starts_with(kPrefix) || arg.starts_with(kFileArg))
            continue;
        arg.remove_prefix(kPrefix.size());
        size_t nEq = arg.find('=');
        Setting const* pSetting = nEq == std::string_view::npos ? nullptr : FindSetting(arg.substr(0, nEq));
        if (!pSetting || !Apply(*pSetting, arg.substr(nEq + 1)))
            bOk = false;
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
