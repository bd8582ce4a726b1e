// The bit-stream form of an event's parameters, as messages and the entity
// message queue carry them: read into a frame and a text buffer of the
// reader's size, with two registered objects that streamed keys may name.
//
// The text is terminated inside its buffer and nothing past it is touched;
// a location is stored only into the receiver's frame; what read, written
// again and read back, gives the same objects, text and location.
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

    // What read travels again unchanged, once its numbers are those of the
    // stream's fixed-point steps (a NaN or an infinity read as a number).
    uint8_t buffer[1024] = {};
    cOutStream out(buffer, sizeof buffer);
    first.params.Write(out);
    FuzzCheck(!out.m_bOverflow, "the parameters do not fit a message");
    Received second;
    cInStream again(buffer, sizeof buffer);
    second.params.Read(again);
    CheckText(second);
    FuzzCheck(second.params.m_pInitiator == first.params.m_pInitiator, "the initiator changed");
    for (int i = 0; i < 3; ++i)
        FuzzCheck(second.params.m_pParticipants[i] == first.params.m_pParticipants[i], "a participant changed");
    FuzzCheck((second.params.m_pLocation != nullptr) == (first.params.m_pLocation != nullptr),
              "the location's presence changed");
    if (first.params.m_pLocation)
        FuzzCheck(std::memcmp(&second.location.position, &first.location.position, sizeof first.location.position) == 0,
                  "the position changed");
    FuzzCheck(std::u16string_view(second.text) == std::u16string_view(first.text), "the text changed");
    return 0;
}
