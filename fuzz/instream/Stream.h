#pragma once
// The read program of the bit-stream target, shared by the target and its
// seed writer: a list of three-byte steps (kind, two parameters) that says
// which reads to make, the way a message's reader knows its fields.
#include <cstdint>

enum class eStreamStep : uint8_t {
    Unsigned = 0, // width p1 % 33, shortcut p2 & 1
    Signed,       // the same
    Float,        // shortcut p1 & 1
    Fixed,        // integer bits p1 % 33, fraction bits (p2 & 31) % 31 (the
                  // integer bits give way to keep 32 in all), shortcut p2 >> 7
    Raw,          // p1 bytes
    Name,
    Guid,
    ObjectKey,
    Handle,
    TimeValue,
    WideText,
    CharArray,
    TextArray,
    CharArrayArray,
    HandleArray,
    CrcSection, // starts a CRC section here; the previous one is checked
    Count
};

struct sStreamStep {
    eStreamStep m_eKind;
    uint8_t m_nParam1;
    uint8_t m_nParam2;
};

// The widths a step's parameters give.
inline int StepWidth(sStreamStep const& step) { return step.m_nParam1 % 33; }
inline bool StepShortcut(sStreamStep const& step)
{
    return step.m_eKind == eStreamStep::Fixed ? (step.m_nParam2 >> 7) != 0
        : step.m_eKind == eStreamStep::Float  ? (step.m_nParam1 & 1) != 0
                                              : (step.m_nParam2 & 1) != 0;
}
inline int StepFracBits(sStreamStep const& step) { return (step.m_nParam2 & 31) % 31; }
inline int StepIntBits(sStreamStep const& step)
{
    int const nFrac = StepFracBits(step);
    int const nInt = step.m_nParam1 % 33;
    return nInt + nFrac > 32 ? 32 - nFrac : nInt;
}

// GUIDs of the objects that the target registers, so that handles and keys
// in a stream can resolve: the first two are loaded, the third is not.
inline constexpr uint32_t kStreamObjectGuids[3][2] = {
    {0x00000001, 0x00000000}, {0x12345678, 0x9ABCDEF0}, {0x0000BEEF, 0x00000001}};
