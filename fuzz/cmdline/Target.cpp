// The command-line reader: the program's command line, as the start-up code
// hands it over, searched for the keys the game reads, the language key
// (through cLanguage::Initialize) and the keys the input names.
//
// Input: the command line, then (FuzzParts) up to seven keys of its own.
// Every answer is compared with a plain model of the search: a key counts
// after a slash that is not the line's first character and before the end,
// a blank or '='; its value follows one separator and any blanks, in double
// quotes or up to a blank; all of it on the first 255 characters, in lower
// case.
#include "fuzz/support/FuzzSupport.h"

#include "core/cCommandLine.h"
#include "core/cLanguage.h"
#include "core/cStr.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr size_t kWorkLength = 255;

// The keys the game and the core read.
constexpr char const* kGameKeys[] = {"map",       "connect",   "region0",         "region1",  "regionSetGroup",
                                     "regionSet", "cinematic", "max_connections", "net_mode", "server",
                                     "language"};

std::string Folded(std::string_view text)
{
    std::string s(text.substr(0, std::min(text.find('\0'), text.size())));
    s.resize(std::min(s.size(), kWorkLength));
    for (char& c : s)
        c = static_cast<char>(cFoldCase(static_cast<unsigned char>(c)));
    return s;
}

// The model: the value of the first counting match, or none.
std::optional<std::string> Model(std::string const& line, std::string const& key)
{
    for (size_t from = 0;;) {
        size_t const at = line.find(key, from);
        if (at == std::string::npos)
            return std::nullopt;
        size_t const after = at + key.size();
        char const cAfter = after < line.size() ? line[after] : '\0';
        if (at != from && line[at - 1] == '/' && (cAfter == '\0' || cAfter == ' ' || cAfter == '=')) {
            if (after >= line.size())
                return std::string();
            size_t p = after + 1;
            while (p < line.size() && line[p] == ' ')
                ++p;
            char const cEnd = p < line.size() && line[p] == '"' ? '"' : ' ';
            if (cEnd == '"')
                ++p;
            size_t const end = std::min(line.find(cEnd, p), line.size());
            return line.substr(std::min(p, line.size()), end - std::min(p, line.size()));
        }
        if (at >= line.size())
            return std::nullopt;
        // The rest of the line after the match's first character is searched
        // as a line of its own.
        from = at + 1;
    }
}

void CheckKey(std::string const& line, std::string_view key)
{
    std::string const keyText(key.substr(0, std::min(key.find('\0'), key.size())));
    cStr value("%s", "untouched");
    bool const bFound = cGetCommandLineValue(keyText.c_str(), &value);
    std::optional<std::string> const expected = Model(line, Folded(keyText));
    FuzzCheck(bFound == expected.has_value(), "the key's presence differs from the model");
    FuzzCheck(std::strlen(value.Get()) <= kWorkLength, "the value is longer than the working line");
    FuzzCheck(value.Get() == expected.value_or(std::string()), "the value differs from the model");
    FuzzCheck(cGetCommandLineValue(keyText.c_str(), nullptr) == bFound, "the answer without a value differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzParts const parts(pData, nSize, 8);
    std::string_view const raw = parts.Part(0);
    // The start-up code hands over one zero-terminated text.
    std::string const commandLine(raw.substr(0, std::min(raw.find('\0'), raw.size())));
    std::string const line = Folded(commandLine);
    s_sCommandLine = commandLine.c_str();

    for (char const* pKey : kGameKeys)
        CheckKey(line, pKey);
    for (int i = 1; i < parts.Count(); ++i)
        CheckKey(line, parts.Part(i));

    // The language key picks a language by its English name, any case.
    cLanguage::cLanguages const saved[2] = {cLanguage::s_languages[0], cLanguage::s_languages[1]};
    FuzzCheck(cLanguage::Initialize(), "the language service does not start");
    FuzzCheck(static_cast<uint32_t>(cLanguage::s_languages[0]) < cLanguage::cLanguages_Count,
              "the text language is out of range");
    cLanguage::Uninitialize();
    cLanguage::s_languages[0] = saved[0];
    cLanguage::s_languages[1] = saved[1];

    s_sCommandLine = nullptr;
    cStr value("%s", "kept");
    FuzzCheck(!cGetCommandLineValue("map", &value) && std::strcmp(value.Get(), "kept") == 0,
              "a key is found without a command line");
    return 0;
}
