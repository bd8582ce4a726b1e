// Seeds of the event-parameter target, written by the parameters' own
// writer: empty parameters; registered objects in every slot with a
// location and a short text; a text longer than the reader keeps; a
// location at the ends of the fixed-point range.
#include "fuzz/event_params/FuzzEventParams.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cOutStream.h"
#include "math/mOCS.h"
#include "script/gcEvent.h"

#include <string>

namespace {

FuzzBytes Stream(gcEventParams const& params)
{
    uint8_t buffer[2048] = {};
    cOutStream out(buffer, sizeof buffer);
    params.Write(out);
    return FuzzBytes(buffer, buffer + (out.m_nBitPos + 7) / 8);
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    gcEventParams params;
    seeds.Add("empty", Stream(params));

    mOCS location = mOCS::Identity();
    location.position = {12.5f, -300.0f, 0.25f};
    location.SetHPR(45.0f, -10.0f, 1.0f);
    std::u16string text = u"hello";
    params.m_pInitiator = FuzzEventObject(0);
    params.m_pParticipants[0] = FuzzEventObject(1);
    params.m_pParticipants[2] = FuzzEventObject(0);
    params.m_pLocation = &location;
    params.m_pText = text.data();
    seeds.Add("objects", Stream(params));

    std::u16string longText(200, u'x');
    params.m_pText = longText.data();
    seeds.Add("long_text", Stream(params));

    location.position = {8191.999f, -8192.0f, 0.0f};
    location.SetHPR(179.0f, 0.0f, -179.0f);
    params.m_pText = nullptr;
    seeds.Add("far_location", Stream(params));
}
