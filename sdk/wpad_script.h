#pragma once
// The scripted input file: per-frame changes of the host's controllers, for
// reproducible runs and tests (docs/input.md).
//
// A text of lines, at most 512 bytes each; '#' starts a comment; blank lines
// are skipped. Every other line is one record:
//   <frame> <channel> <command> [values...]
// frame 0..2^31-1, never lower than the frame of the record before; channel
// 0..3. A record changes its controller from that frame on; what it does not
// name stays as it was. Commands:
//   connect <type>       connects, or changes the extension: "core",
//                        "nunchuk", "classic", or a device type 0..255
//   disconnect
//   hold <buttons>       the buttons held: names joined by '+' (left right
//                        down up plus 2 1 b a minus z c home), "none", or a
//                        number 0..0xFFFF (decimal or 0x hex; a lone 1 or
//                        2 is that button)
//   stick <x> <y>        nunchuk stick, -1..1 each, up positive
//   acc <x> <y> <z>      remote acceleration in g, -8..8 each
//   nacc <x> <y> <z>     nunchuk acceleration in g, -8..8 each
//   pointer <x> <y>      pointer position, -1..1 each, y down positive; the
//                        pointer sees the screen
//   pointer off          the pointer does not see the screen
//   dist <metres>        pointer distance, 0..10
//   error <code>         error code of the samples read, -4..0
//   busy <0|1>           probes report busy
//   battery <low|ok>
//   samples <n>          samples a read returns, 1..16
//   speaker <code>       result speaker commands complete with, -4..0
// Numbers are decimal (a sign, digits, a point, an exponent); NaN and
// infinities are refused.
//
// The reader is bounded: a longer line, more than 262,144 records, an unknown
// command, a missing, extra or out-of-range value, or a frame lower than the
// one before makes the whole text fail, with the line of the first bad record.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class WPADScriptCommand : uint8_t {
    Connect,
    Disconnect,
    Hold,
    Stick,
    Acc,
    NunchukAcc,
    Pointer,
    PointerOff,
    Distance,
    Error,
    Busy,
    Battery,
    Samples,
    Speaker,
};

struct WPADScriptRecord {
    uint32_t m_nFrame;
    uint8_t m_nChannel;
    WPADScriptCommand m_command;
    // The integer value (type, buttons, code, flag, count).
    int32_t m_nValue;
    // The float values (stick, accelerations, pointer, distance).
    float m_fValue[3];
};

constexpr size_t WPAD_SCRIPT_MAX_LINE = 512;
constexpr size_t WPAD_SCRIPT_MAX_RECORDS = 262144;

// Reads a whole script into pRecords (replaced). False, with pRecords empty,
// on the first bad record; *pLine (when given) is its line number from 1, or 0
// on success, and *ppWhy (when given) says what is wrong with it (null on
// success).
bool WPADScriptRead(char const* pText, size_t nSize, std::vector<WPADScriptRecord>* pRecords, uint32_t* pLine = nullptr,
                    char const** ppWhy = nullptr);
