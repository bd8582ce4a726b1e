#include "camera/gcCinematicInstance.h"

#include "camera/gcStreamedCinematic.h"

constinit gcCinematicInstance* gcCinematicInstance::s_pFirstActive = nullptr;

C_TYPE_DEFINE(gcCinematicInstance, cBase, .m_nTypeId = 361);

namespace {

// The streamed cinematic whose cinematic pCinematic is, or null.
gcStreamedCinematic* PackageOf(cBase const* pCinematic)
{
    return pCinematic ? dcast<gcStreamedCinematic*>(pCinematic->GetOwner()) : nullptr;
}

} // namespace

gcCinematicInstance::gcCinematicInstance(cBase* pCinematic) : cBase(pCinematic)
{
    if (gcStreamedCinematic* pPackage = PackageOf(pCinematic))
        pPackage->m_pInstance = this;
}

gcCinematicInstance::~gcCinematicInstance()
{
    Unlink();
    if (gcStreamedCinematic* pPackage = PackageOf(GetOwner()); pPackage && pPackage->m_pInstance == this) {
        pPackage->m_pInstance = nullptr;
        pPackage->NeedsDelete();
    }
}

bool gcCinematicInstance::Play(cHandle const& initiator, float fParameter, bool bNotify)
{
    Link();
    m_initiator = initiator;
    m_fParameter = fParameter;
    m_elapsed = 0;
    m_lineEnd = 0;
    m_nNextEvent = 0;
    m_nextCinematic = {};
    m_nextInitiator = {};
    // No cinematic has events yet.
    return Stop(bNotify);
}

bool gcCinematicInstance::Stop(bool)
{
    if (m_bStopping)
        return false;
    m_bStopping = true;
    Unlink();
    m_lineEnd = 0;
    delete this;
    return false;
}

bool gcCinematicInstance::Update(cTimeValue step)
{
    if (step.m_nTicks == 0)
        return true;
    // Every event has fired (there are none) once the line has ended.
    if (m_elapsed.m_nTicks >= m_lineEnd.m_nTicks)
        return Stop(true);
    m_elapsed.m_nTicks += step.m_nTicks;
    return true;
}

void gcCinematicInstance::MemCardReplicate(gcReplicationVisitor&) {}

void gcCinematicInstance::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcCinematicInstance const*>(pSource);
    if (!pOther || pOther == this)
        return;
    m_initiator = pOther->m_initiator;
    m_fParameter = pOther->m_fParameter;
    m_elapsed = pOther->m_elapsed;
    m_lineEnd = pOther->m_lineEnd;
    m_nNextEvent = pOther->m_nNextEvent;
    m_pUI = pOther->m_pUI;
    m_speaker = pOther->m_speaker;
    m_bVoicePlaying = pOther->m_bVoicePlaying;
    m_nVoiceChannel = pOther->m_nVoiceChannel;
    m_nVoiceSlot = pOther->m_nVoiceSlot;
    m_pSubtitleControl = pOther->m_pSubtitleControl;
    m_pSpeakerNameControl = pOther->m_pSpeakerNameControl;
    m_bStopping = pOther->m_bStopping;
    m_bChained = pOther->m_bChained;
    m_nextCinematic = pOther->m_nextCinematic;
    m_nextInitiator = pOther->m_nextInitiator;
    m_fNextParameter = pOther->m_fNextParameter;
}

void gcCinematicInstance::Link()
{
    if (m_pNextActive)
        return;
    if (!s_pFirstActive) {
        s_pFirstActive = m_pNextActive = m_pPrevActive = this;
        return;
    }
    m_pNextActive = s_pFirstActive;
    m_pPrevActive = s_pFirstActive->m_pPrevActive;
    m_pPrevActive->m_pNextActive = this;
    s_pFirstActive->m_pPrevActive = this;
}

void gcCinematicInstance::Unlink()
{
    if (!m_pNextActive)
        return;
    if (m_pNextActive == this) {
        s_pFirstActive = nullptr;
    } else {
        m_pPrevActive->m_pNextActive = m_pNextActive;
        m_pNextActive->m_pPrevActive = m_pPrevActive;
        if (s_pFirstActive == this)
            s_pFirstActive = m_pNextActive;
    }
    m_pNextActive = m_pPrevActive = nullptr;
}
