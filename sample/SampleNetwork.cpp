/*
 * Builds what a host and its client need in the map, and the input text that drives each of them.
 * Both Add functions make their statements and values from the pool first, each under its parent,
 * and append to the event only when the last one exists, so a failed allocation leaves the event's
 * list as it was. The two scripts share one start, so both press "Play" on the same frame, and
 * only the host's goes on to walk.
 */
#include "sample/SampleNetwork.h"

#include "sample/SampleParts.h"

#include "actions/gcDoCameraMode.h"
#include "actions/gcDoEntitySpawn.h"
#include "actions/gcDoPlayerAssignController.h"
#include "core/cMemPool.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "script/gcDoEvaluation.h"
#include "script/gcTimer.h"
#include "script/values/gcValVariable.h"
#include "values/gcValNetworkState.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "world/ePoint.h"

#include <cstdio>

namespace sample_game {

namespace {

// The map's player event (gcMap::s_eventNames) that a joining player runs.
constexpr int kOnPlayerJoining = 4;
// The client's view timer, and its ticks: a frame.
constexpr cGUID kClientViewTimer{0x5A4D0000, 0xB02};
constexpr int kClientViewTicks = 10;

// The start of both scripts: remote 0 connects, A ends the safety screen
// and A on "Play" leaves the front end, as in the run's script.
constexpr char kScriptStart[] = "0 0 connect core\n"
                                "46 0 hold a\n"
                                "48 0 hold none\n"
                                "# \"Play\": the host hosts, the client joins the host.\n"
                                "90 0 hold a\n"
                                "92 0 hold none\n";

} // namespace

std::string HostInputScript()
{
    std::string script = "# The sample game's host: it hosts when \"Play\" is pressed, then the character\n"
                         "# walks south and back north, over and over.\n";
    script += kScriptStart;
    // The walk's stick is the nunchuk's, so it is connected well before kHostWalkFrame.
    script += "100 0 connect nunchuk\n";
    for (int i = 0; i < kHostWalks; ++i) {
        char line[64];
        // Even walks go south and odd ones north: "240 0 stick 0 -1", then "330 0 stick 0 1", up
        // to walk 39 at frame 3750. An even kHostWalks gives as many walks north as south.
        std::snprintf(line, sizeof line, "%d 0 stick 0 %d\n", kHostWalkFrame + i * kHostWalkFrames,
                      i % 2 == 0 ? -1 : 1);
        script += line;
    }
    char last[64];
    // The stick keeps its last value until another line changes it, so this one lets it go at 240
    // + 40 * 90 = 3840.
    std::snprintf(last, sizeof last, "%d 0 stick 0 0\n", kHostWalkFrame + kHostWalks * kHostWalkFrames);
    return script + last;
}

std::string ClientInputScript()
{
    return std::string("# The sample game's client: it joins the host when \"Play\" is pressed.\n") + kScriptStart;
}

bool AddNetworkPlay(gcMap& map, cMemPool& pool, gcEntityTemplate& character)
{
    auto* pStart = Create<ePoint>(map, kVisitorStart, "VisitorStart");
    if (!pStart)
        return false;
    pStart->m_frame.SetHPR(0.0f, 0.0f, 0.0f);
    pStart->m_frame.position = kVisitorPoint;
    if (!pStart->Save())
        return false;

    // A joining player other than player 0 (the host's own, which has the
    // character) gets a visitor of its own: the spawn keeps it in the
    // frame's first temporary object, the player number is the event's
    // first parameter.
    gcEvent& joining = map.m_events[kOnPlayerJoining];
    // Each part is made only if the one before it was, so a null pPlayer stands for a failure
    // anywhere in the chain.
    auto* pIf = new (&pool) gcDoEvaluation(&joining);
    auto* pJoiner = pIf ? new (&pool) gcValEventVar(pIf) : nullptr;
    auto* pSpawn = pJoiner ? new (&pool) gcDoEntitySpawn(pIf) : nullptr;
    auto* pBind = pSpawn ? new (&pool) gcDoPlayerSetEntity(pIf) : nullptr;
    auto* pPlayer = pBind ? new (&pool) gcValEventVar(pBind) : nullptr;
    if (!pPlayer)
        return false;
    for (gcValEventVar* pParameter : {pJoiner, pPlayer}) {
        // Both values read the joining player's number: pJoiner as the condition, where player 0
        // counts as false and gets no visitor, and pPlayer as the player to whom the entity goes.
        pParameter->m_nSlotKind = gcValEventVar::SLOT_PARAM;
        pParameter->m_nSlotIndex = 0;
    }
    pIf->SetChild(0, pJoiner);
    AppendStatement(joining.GetActions(), pIf);
    pSpawn->m_template.m_handle = cHandleT<gcEntityTemplate>(&character);
    pSpawn->m_nSourceMode = gcDoEntitySpawn::SourcePoint;
    pSpawn->m_sourcePoint.m_handle = cHandleT<ePoint>(pStart);
    pSpawn->m_bStoreResult = true;
    // Slot 0 is the temporary object that pBind reads below as EntityTempObject1. The two must
    // agree, and the spawn must stand before the bind in the list.
    pSpawn->m_nResultSlot = 0;
    AppendStatement(pIf->GetThen(), pSpawn);
    pBind->m_player.Set(pPlayer);
    pBind->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject1;
    AppendStatement(pIf->GetThen(), pBind);

    return true;
}

bool AddClientView(gcRegion& north, cMemPool& pool, ePoint& view)
{
    auto* pTimer = Create<gcTimer>(north, kClientViewTimer, "ClientView");
    auto* pOnClient = pTimer ? new (&pool) gcDoEvaluation(&pTimer->m_onCompleted) : nullptr;
    auto* pClient = pOnClient ? new (&pool) gcValNetworkState(pOnClient) : nullptr;
    auto* pLook = pClient ? new (&pool) gcDoCameraLookFromPoint(pOnClient) : nullptr;
    if (!pLook)
        return false;
    pTimer->m_nFlags = gcTimer::FLAG_START_WITH_REGION;
    pTimer->m_duration = kClientViewTicks;
    pClient->m_nSelector = gcValNetworkState::IsClient;
    // The network state is the condition and there is no else branch, so on the host the timer
    // runs out without effect.
    pOnClient->SetChild(0, pClient);
    AppendStatement(pTimer->m_onCompleted.GetActions(), pOnClient);
    pLook->m_camera.m_nMode = gcDesiredCamera::ModeMain;
    pLook->m_point.m_handle = cHandleT<ePoint>(&view);
    AppendStatement(pOnClient->GetThen(), pLook);
    return true;
}

} // namespace sample_game
