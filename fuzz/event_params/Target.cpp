// The bit-stream form of an event's parameters, as messages and the entity
// message queue carry them: read into a frame and a text buffer of the
// reader's size, with two registered objects that streamed keys may name.
//
// The text is terminated inside its buffer and nothing past it is touched;
// a location is stored only into the receiver's frame; what read, written
// again and read back, gives the same objects and text, and a position that
// is stable after the stream's rounding.
#include "fuzz/event_params/FuzzEventParams.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "math/mOCS.h"
#include "script/gcEvent.h"

#include <cstring>

namespace {

constexpr char16_t kGuard = 0xFEFE;

struct Received {
    mOCS location = mOCS::Identity();
    char16_t text[gcEventParams::s_nTextCapacity + 4];
    gcEventParams params;

    Received()
    {
        for (char16_t& c : text)
            c = kGuard;
        params.m_pLocation = &location;
        params.m_pText = text;
    }
};

void CheckText(Received const& r)
{
    int n = 0;
    while (n < gcEventParams::s_nTextCapacity && r.text[n] != u'\0')
        ++n;
    FuzzCheck(n < gcEventParams::s_nTextCapacity, "the text is not terminated inside its buffer");
    for (int i = gcEventParams::s_nTextCapacity; i < gcEventParams::s_nTextCapacity + 4; ++i)
        FuzzCheck(r.text[i] == kGuard, "the reader wrote past the text buffer");
}

// Writes what from read and reads it into to.
void Relay(Received const& from, Received& to)
{
    uint8_t buffer[1024] = {};
    cOutStream out(buffer, sizeof buffer);
    from.params.Write(out);
    FuzzCheck(!out.m_bOverflow, "the parameters do not fit a message");
    cInStream in(buffer, sizeof buffer);
    to.params.Read(in);
}

bool IsObject(cBase const* p) { return !p || p == FuzzEventObject(0) || p == FuzzEventObject(1); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzEventObject(0);
    FuzzEventObject(1);
    Received first;
    cInStream in(pData, static_cast<int>(nSize));
    first.params.Read(in);
    CheckText(first);
    FuzzCheck(IsObject(first.params.m_pInitiator), "the initiator is no registered object");
    for (cBase const* p : first.params.m_pParticipants)
        FuzzCheck(IsObject(p), "a participant is no registered object");
    FuzzCheck(!first.params.m_pLocation || first.params.m_pLocation == &first.location,
              "the location is not the receiver's frame");

    // What read travels again with the same objects and text. The position
    // takes the stream's own rounding once (from 2^23 steps on, an odd step
    // moves one away from zero and may wrap), and is stable after it.
    Received second;
    Relay(first, second);
    CheckText(second);
    FuzzCheck(second.params.m_pInitiator == first.params.m_pInitiator, "the initiator changed");
    for (int i = 0; i < 3; ++i)
        FuzzCheck(second.params.m_pParticipants[i] == first.params.m_pParticipants[i], "a participant changed");
    FuzzCheck((second.params.m_pLocation != nullptr) == (first.params.m_pLocation != nullptr),
              "the location's presence changed");
    FuzzCheck(std::u16string_view(second.text) == std::u16string_view(first.text), "the text changed");
    Received third;
    Relay(second, third);
    if (second.params.m_pLocation)
        FuzzCheck(std::memcmp(&third.location.position, &second.location.position, sizeof second.location.position) ==
                      0,
                  "the position changes every time it travels");
    return 0;
}
