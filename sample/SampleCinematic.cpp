#include "sample/SampleCinematic.h"

#include "sample/SampleParts.h"

#include "actions/gcDoCameraMode.h"
#include "actions/gcDoPlayCinematic.h"
#include "camera/gcCinematic.h"
#include "camera/gcVoiceOver.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "platform/eInputJoystick.h"
#include "script/gcDoEvaluation.h"
#include "script/gcStringTable.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "values/gcValControllerState.h"
#include "world/ePoint.h"

#include <cmath>

namespace sample_game {
namespace {

constexpr uint32_t kFirstWord = 0x5A4D0000;
constexpr cGUID kDoorLines{kFirstWord, 0xE03};
constexpr cGUID kDoorClose{kFirstWord, 0xE04};
constexpr float kDoorCloseHeading = 180.0f;
constexpr float kDoorClosePitch = -10.0f;
// How often the skip watch starts over; it watches every frame between.
constexpr int kSkipWatchTicks = 600;
// The voice-over's sound data version, as the chime's.
constexpr unsigned int kSoundDataVersion = 5;
constexpr unsigned int kVoiceOverVersion = 4;

gcStringTable* WriteLines(gcMap& map)
{
    auto* pTable = Create<gcStringTable>(map, kDoorLines, "DoorLines");
    if (!pTable || !pTable->m_strings.SetSize(1))
        return nullptr;
    pTable->Set(0, kDoorLine);
    return pTable->m_strings[0] && pTable->Save() ? pTable : nullptr;
}

// The voice-over's file as the asset tools write it: its block with the
// sound data's block holding the platform block of its ADPCM frames, then
// its subtitle.
gcVoiceOver* WriteVoice(gcMap& map, gcStringTable& lines)
{
    auto* pVoice = Create<gcVoiceOver>(map, kDoorVoice, "DoorVoice");
    if (!pVoice)
        return nullptr;
    pVoice->m_length = kVoiceTicks;
    pVoice->m_subtitle = lines.GetSubObjectHandle(lines.m_strings[0]->GetHandle(), 0);
    TestSoundPlatform const platform = AdpcmPlatform(VoiceSamples());
    bool const bWritten = WriteObjectFile(*pVoice, [&](cFile& file) {
        cWriteBlock block(file, kVoiceOverVersion);
        WriteTestSoundDataBlock(file, *pVoice, kSoundDataVersion, &platform);
        pVoice->m_subtitle.Write(block);
        block.End();
    });
    return bWritten ? pVoice : nullptr;
}

ePoint* AddDoorClose(gcMap& map)
{
    auto* pPoint = Create<ePoint>(map, kDoorClose, "DoorClose");
    if (!pPoint)
        return nullptr;
    pPoint->m_frame.SetHPR(kDoorCloseHeading, kDoorClosePitch, 0.0f);
    pPoint->m_frame.position = kDoorCloseEye;
    return pPoint->Save() ? pPoint : nullptr;
}

// The event's camera move: viewport 0's camera looks from the point the
// way it faces, blending in from where it looks from now.
bool AppendCameraMove(gcEvent& event, ePoint& point, cMemPool& pool)
{
    auto* pLook = new (&pool) gcDoCameraLookFromPoint(&event);
    auto* pBlend = pLook ? new (&pool) gcValNumber(pLook) : nullptr;
    if (!pBlend)
        return false;
    pLook->m_camera.m_nMode = gcDesiredCamera::ModeMain;
    pLook->m_point.m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
    pLook->m_point.m_handle = cHandleT<ePoint>(&point);
    pBlend->SetValue(kCameraMoveSeconds);
    pLook->m_blendTime.Set(pBlend);
    AppendStatement(event.GetActions(), pLook);
    return true;
}

// The cinematic statement of op (play or stop) on the door's cinematic,
// appended to actions.
bool AppendCinematicOp(gcExpressionList& actions, cBase* pOwner, int32_t nOp, gcCinematic& cinematic, cMemPool& pool)
{
    auto* pOp = new (&pool) gcDoPlayCinematic(pOwner);
    if (!pOp)
        return false;
    pOp->m_nOp = nOp;
    pOp->m_cinematic = cHandleT<gcCinematic>(&cinematic);
    AppendStatement(actions, pOp);
    return true;
}

// Appends to event the statement that stops the cinematic when a remote's
// A went down in this frame.
bool AppendAStops(gcEvent& event, gcCinematic& cinematic, cMemPool& pool)
{
    auto* pIf = new (&pool) gcDoEvaluation(&event);
    auto* pA = pIf ? new (&pool) gcValControllerState(pIf) : nullptr;
    if (!pA)
        return false;
    pA->m_nSource = gcValControllerState::All;
    pA->m_nState = gcValControllerState::Pressed;
    pA->m_nButton = eInputJoystick::BUTTON_COPY_A;
    pIf->SetChild(0, pA);
    if (!AppendCinematicOp(pIf->GetThen(), pIf, gcDoPlayCinematic::Stop, cinematic, pool))
        return false;
    AppendStatement(event.GetActions(), pIf);
    return true;
}

} // namespace

std::vector<int16_t> VoiceSamples()
{
    std::vector<int16_t> samples(static_cast<size_t>(kVoiceNotes) * kVoiceNoteSamples);
    for (size_t i = 0; i < samples.size(); ++i) {
        size_t const nNote = i / kVoiceNoteSamples, nAt = i % kVoiceNoteSamples;
        double const fHertz = kVoiceFirstHertz * std::pow(2.0, static_cast<double>(nNote) / 6.0);
        double const t = static_cast<double>(nAt) / kVoiceRate;
        double const fall = 1.0 - static_cast<double>(nAt) / kVoiceNoteSamples;
        samples[i] = static_cast<int16_t>(std::lround(kVoicePeak * fall * std::sin(2.0 * M_PI * fHertz * t)));
    }
    return samples;
}

bool AddCinematicToMap(gcMap& map, cMemPool& pool)
{
    gcStringTable* pLines = WriteLines(map);
    gcVoiceOver* pVoice = pLines ? WriteVoice(map, *pLines) : nullptr;
    ePoint* pClose = pVoice ? AddDoorClose(map) : nullptr;
    auto* pCinematic = pClose ? Create<gcCinematic>(map, kDoorCinematic, "DoorCinematic") : nullptr;
    auto* pEvent = pCinematic ? new (&pool) gcCinematicEvent(pCinematic) : nullptr;
    if (!pEvent || !pCinematic->m_events.Add(pEvent))
        return false;
    pEvent->m_time = static_cast<int>(std::lround(kLineSeconds * cTimeValue::TICKS_PER_SECOND));
    pEvent->m_voiceOver = cHandleT<gcVoiceOver>(pVoice);
    pEvent->m_bUnattached = true;
    return AppendCameraMove(pEvent->m_onCinematicEvent, *pClose, pool) && pCinematic->Save();
}

bool AddCinematicToSouth(gcRegion& south, gcTrigger& trigger, gcMap& map, cMemPool& pool)
{
    auto* pCinematic = static_cast<gcCinematic*>(map.FindObject(gcCinematic::Type(), kDoorCinematic, false));
    auto* pWatch = pCinematic ? Create<gcTimer>(south, kSkipWatch, "SkipWatch") : nullptr;
    if (!pWatch ||
        !AppendCinematicOp(trigger.m_onEnter.GetActions(), &trigger.m_onEnter, gcDoPlayCinematic::Play, *pCinematic,
                           pool))
        return false;
    pWatch->m_nFlags = gcTimer::FLAG_START_WITH_REGION | gcTimer::FLAG_REPEAT;
    pWatch->m_duration = kSkipWatchTicks;
    // A repeating timer runs "OnCompleted" instead of "OnUpdated" on the
    // update that starts it over: both watch, so that no frame goes unseen.
    return AppendAStops(pWatch->m_onUpdated, *pCinematic, pool) &&
        AppendAStops(pWatch->m_onCompleted, *pCinematic, pool);
}

} // namespace sample_game
