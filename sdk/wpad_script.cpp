/*
 * Turns the text of an input script into a list of records, all of it or none. WPADScriptRead
 * walks the text line by line, cuts off the comment, splits the rest into words and hands them to
 * small parsers that check spelling and range together. A parser that refuses returns false; the
 * reader then empties the list and passes on the line number and a reason. Between lines it
 * carries its place in the text, the line count, the last frame and the records so far, so frame
 * order is checked as the records arrive.
 */
#include "sdk/wpad_script.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t kMaxFrame = 0x7FFFFFFF;
// Frame, channel, command and at most three values, as in "0 1 acc 0 -1 0". A command with more
// values needs this raised, and WPADScriptRecord::m_fValue too.
constexpr int kMaxTokens = 6;

// The '\r' counts as a blank because the reader cuts lines at '\n' alone; without it the last word
// of a CRLF line would end in '\r' and be refused.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into at most kMaxTokens blank-separated tokens; false when
// there are more.
bool Split(std::string_view line, std::string_view* pTokens, int* pCount)
{
    int n = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        // Blanks at the end of the line lead here; going on would store an empty token.
        if (i == line.size())
            break;
        size_t const start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        // Tested before the store, so a seventh word is refused rather than written past the
        // array.
        if (n == kMaxTokens)
            return false;
        pTokens[n++] = line.substr(start, i - start);
    }
    *pCount = n;
    return true;
}

// Takes decimal or 0x hex and must use up the whole word. from_chars knows no "0x", so the prefix
// is taken off first; a bare "0x" is too short for that, stays decimal and fails at the 'x'.
bool ParseUnsigned(std::string_view s, uint32_t nMax, uint32_t* pValue)
{
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty() || s[0] == '+' || s[0] == '-')
        return false;
    // Wider than the result, so 4294967296 is compared with nMax as it is and does not wrap to 0.
    // What overflows even 64 bits comes back as an error in ec.
    uint64_t v = 0;
    auto const [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size() || v > nMax)
        return false;
    *pValue = static_cast<uint32_t>(v);
    return true;
}

// Decimal only: "0x1" stops at the 'x' and is refused. A minus sign is read by from_chars itself.
bool ParseSigned(std::string_view s, int32_t nMin, int32_t nMax, int32_t* pValue)
{
    if (s.empty() || s[0] == '+')
        return false;
    int64_t v = 0;
    auto const [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < nMin || v > nMax)
        return false;
    *pValue = static_cast<int32_t>(v);
    return true;
}

bool ParseFloat(std::string_view s, float fMin, float fMax, float* pValue)
{
    if (s.empty() || s[0] == '+')
        return false;
    // Only plain decimal numbers: from_chars would also take "nan" and "inf".
    for (char c : s) {
        if (!(c >= '0' && c <= '9') && c != '-' && c != '.' && c != 'e' && c != 'E')
            return false;
    }
    float v = 0.0f;
    auto const [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The end test refuses words that pass the character check but are no number as a whole: "1e"
    // is read as 1 and stops at the 'e', "1-2" stops at the '-'.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || v < fMin || v > fMax)
        return false;
    *pValue = v;
    return true;
}

struct ButtonName {
    char const* m_pName;
    uint32_t m_nBit;
};
// The hold bits (sdk/wpad.h), by their names in the script.
constexpr ButtonName kButtons[] = {
    {"left", 0x0001}, {"right", 0x0002}, {"down", 0x0004}, {"up", 0x0008}, {"plus", 0x0010},
    {"2", 0x0100},    {"1", 0x0200},     {"b", 0x0400},    {"a", 0x0800},  {"minus", 0x1000},
    {"z", 0x2000},    {"c", 0x4000},     {"home", 0x8000},
};

// Names joined by '+' first (so that a lone "1" or "2" is that button), then
// a number.
bool ParseButtons(std::string_view s, int32_t* pValue)
{
    if (s == "none") {
        *pValue = 0;
        return true;
    }
    uint32_t n = 0;
    bool bNames = true;
    // Each round takes the name up to the next '+'. "left+a" gives 0x0001 | 0x0800 = 0x0801. The
    // first unknown name ends the loop, and so does the empty one after the '+' of "a+".
    for (std::string_view rest = s; bNames;) {
        size_t const end = std::min(rest.find('+'), rest.size());
        std::string_view const name = rest.substr(0, end);
        bool bFound = false;
        for (ButtonName const& b : kButtons) {
            if (name == b.m_pName) {
                n |= b.m_nBit;
                bFound = true;
            }
        }
        bNames = bFound;
        if (end == rest.size())
            break;
        rest.remove_prefix(end + 1);
    }
    // A number is tried only when the word holds no '+', so "a+4" is refused. "1" has already
    // matched the button 0x0200, while "0x1" matches no name and becomes bit 0x0001.
    if (!bNames && (s.find('+') != std::string_view::npos || !ParseUnsigned(s, 0xFFFF, &n)))
        return false;
    *pValue = static_cast<int32_t>(n);
    return true;
}

bool ParseDeviceType(std::string_view s, int32_t* pValue)
{
    if (s == "core")
        *pValue = 0;
    else if (s == "nunchuk")
        *pValue = 1;
    else if (s == "classic")
        *pValue = 2;
    else {
        // Numbers without a name are taken too: "connect 251" stores 251.
        uint32_t n = 0;
        if (!ParseUnsigned(s, 255, &n))
            return false;
        *pValue = static_cast<int32_t>(n);
    }
    return true;
}

struct CommandForm {
    char const* m_pName;
    WPADScriptCommand m_command;
    // Float values and their range; 0 values for the integer commands.
    int m_nFloats;
    float m_fMin;
    float m_fMax;
};

// These commands differ only in the number and range of their values, so one loop in ParseCommand
// serves them. A new one needs a row here, an enumerator, a text in CommandUsage and at most three
// values.
constexpr CommandForm kFloatCommands[] = {
    {"stick", WPADScriptCommand::Stick, 2, -1.0f, 1.0f},     {"acc", WPADScriptCommand::Acc, 3, -8.0f, 8.0f},
    {"nacc", WPADScriptCommand::NunchukAcc, 3, -8.0f, 8.0f}, {"pointer", WPADScriptCommand::Pointer, 2, -1.0f, 1.0f},
    {"dist", WPADScriptCommand::Distance, 1, 0.0f, 10.0f},
};

// The command and its values (tokens after the channel); false when they are
// not one of the forms above.
bool ParseCommand(std::string_view const* pArgs, int nArgs, WPADScriptRecord* pRecord)
{
    std::string_view const name = pArgs[0];
    int const nValues = nArgs - 1;
    pRecord->m_nValue = 0;
    pRecord->m_fValue[0] = pRecord->m_fValue[1] = pRecord->m_fValue[2] = 0.0f;

    // Must come before the table: its pointer row wants two values and would refuse "off".
    if (name == "pointer" && nValues == 1 && pArgs[1] == "off") {
        pRecord->m_command = WPADScriptCommand::PointerOff;
        return true;
    }
    for (CommandForm const& form : kFloatCommands) {
        if (name != form.m_pName)
            continue;
        // The name is settled by now, so a wrong count refuses the record without trying other
        // commands.
        if (nValues != form.m_nFloats)
            return false;
        pRecord->m_command = form.m_command;
        for (int i = 0; i < form.m_nFloats; ++i) {
            if (!ParseFloat(pArgs[1 + i], form.m_fMin, form.m_fMax, &pRecord->m_fValue[i]))
                return false;
        }
        return true;
    }
    // The one command without a value, so it is handled before the check that exactly one is
    // there.
    if (name == "disconnect") {
        pRecord->m_command = WPADScriptCommand::Disconnect;
        return nValues == 0;
    }
    if (nValues != 1)
        return false;
    std::string_view const value = pArgs[1];
    if (name == "connect") {
        pRecord->m_command = WPADScriptCommand::Connect;
        return ParseDeviceType(value, &pRecord->m_nValue);
    }
    if (name == "hold") {
        pRecord->m_command = WPADScriptCommand::Hold;
        return ParseButtons(value, &pRecord->m_nValue);
    }
    if (name == "error") {
        pRecord->m_command = WPADScriptCommand::Error;
        return ParseSigned(value, -4, 0, &pRecord->m_nValue);
    }
    if (name == "speaker") {
        pRecord->m_command = WPADScriptCommand::Speaker;
        return ParseSigned(value, -4, 0, &pRecord->m_nValue);
    }
    if (name == "busy") {
        pRecord->m_command = WPADScriptCommand::Busy;
        return ParseSigned(value, 0, 1, &pRecord->m_nValue);
    }
    if (name == "samples") {
        pRecord->m_command = WPADScriptCommand::Samples;
        return ParseSigned(value, 1, 16, &pRecord->m_nValue);
    }
    if (name == "battery") {
        pRecord->m_command = WPADScriptCommand::Battery;
        pRecord->m_nValue = value == "low" ? 1 : 0;
        return value == "low" || value == "ok";
    }
    return false;
}

// What a command's values are, for a record whose values its form refused.
char const* CommandUsage(std::string_view name)
{
    struct Usage {
        char const* m_pName;
        char const* m_pText;
    };
    // The texts are literals, so the pointer the reader hands out through ppWhy stays valid after
    // it returns.
    static constexpr Usage kUsages[] = {
        {"connect", "connect takes core, nunchuk, classic or a device type 0 to 255"},
        {"disconnect", "disconnect takes no value"},
        {"hold",
         "hold takes button names joined by + (left right down up plus 2 1 b a minus z c home), none, or "
         "bits 0 to 0xFFFF"},
        {"stick", "stick takes x y, each -1 to 1"},
        {"acc", "acc takes x y z, each -8 to 8"},
        {"nacc", "nacc takes x y z, each -8 to 8"},
        {"pointer", "pointer takes x y, each -1 to 1, or off"},
        {"dist", "dist takes metres, 0 to 10"},
        {"error", "error takes -4 to 0"},
        {"busy", "busy takes 0 or 1"},
        {"battery", "battery takes low or ok"},
        {"samples", "samples takes 1 to 16"},
        {"speaker", "speaker takes -4 to 0"},
    };
    for (Usage const& usage : kUsages)
        if (name == usage.m_pName)
            return usage.m_pText;
    return "the command is none of connect, disconnect, hold, stick, acc, nacc, pointer, dist, error, busy, "
           "battery, samples, speaker";
}

} // namespace

bool WPADScriptRead(char const* pText, size_t nSize, std::vector<WPADScriptRecord>* pRecords, uint32_t* pLine,
                    char const** ppWhy)
{
    pRecords->clear();
    // A null text reads as an empty one whatever nSize says: success with no records.
    std::string_view const text(pText ? pText : "", pText ? nSize : 0);
    uint32_t nLine = 0;
    uint32_t nLastFrame = 0;
    // Captures by reference, so it reports nLine as it stands when a check fails.
    auto const fail = [&](char const* pWhy) {
        pRecords->clear();
        if (pLine)
            *pLine = nLine;
        if (ppWhy)
            *ppWhy = pWhy;
        return false;
    };

    size_t pos = 0;
    while (pos < text.size()) {
        ++nLine;
        // A last line without '\n' runs to the end of the text; pos then lies past the end and the
        // loop stops.
        size_t const end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Measured before the comment is cut off, so comment text and a '\r' count towards the 512
        // bytes.
        if (line.size() > WPAD_SCRIPT_MAX_LINE)
            return fail("the line is longer than 512 bytes");
        if (line.find('\0') != std::string_view::npos)
            return fail("the line holds a NUL byte");
        line = line.substr(0, std::min(line.find('#'), line.size()));

        std::string_view tokens[kMaxTokens];
        int nTokens = 0;
        if (!Split(line, tokens, &nTokens))
            return fail("a record has at most six words: <frame> <channel> <command> [values]");
        // Blank and comment lines were counted in nLine already, so a reported number matches the
        // line in the file.
        if (nTokens == 0)
            continue;
        if (nTokens < 3)
            return fail("a record is <frame> <channel> <command> [values]");
        if (pRecords->size() == WPAD_SCRIPT_MAX_RECORDS)
            return fail("a script holds at most 262,144 records");

        WPADScriptRecord record{};
        uint32_t nChannel = 0;
        if (!ParseUnsigned(tokens[0], kMaxFrame, &record.m_nFrame))
            return fail("the frame is not a whole number from 0 to 2147483647");
        // Equal frames pass, so one frame can hold several records, kept in file order: 5, 5, 9 is
        // accepted, 5, 9, 8 fails at the third.
        if (record.m_nFrame < nLastFrame)
            return fail("the frame comes before the previous record's: frames never go back");
        if (!ParseUnsigned(tokens[1], 3, &nChannel))
            return fail("the channel is not 0 to 3");
        if (!ParseCommand(tokens + 2, nTokens - 2, &record))
            return fail(CommandUsage(tokens[2]));
        record.m_nChannel = static_cast<uint8_t>(nChannel);
        nLastFrame = record.m_nFrame;
        pRecords->push_back(record);
    }
    if (pLine)
        *pLine = 0;
    if (ppWhy)
        *ppWhy = nullptr;
    return true;
}
