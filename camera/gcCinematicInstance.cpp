#include "camera/gcCinematicInstance.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcGame.h"
#include "net/gcReplicationVisitor.h"

constinit gcCinematicInstance* gcCinematicInstance::s_pFirstActive = nullptr;

C_TYPE_DEFINE(gcCinematicInstance, cBase, .m_nTypeId = 361);

namespace {

// The streamed cinematic whose cinematic pCinematic is, or null.
gcStreamedCinematic* PackageOf(cBase const* pCinematic)
{
    return pCinematic ? dcast<gcStreamedCinematic*>(pCinematic->GetOwner()) : nullptr;
}

// The fields of a saved-game record after the cinematic's handle, in stream
// order.
struct cRecordFields {
    cHandle m_initiator;
    float m_fParameter = 0.0f;
    cTimeValue m_elapsed = 0;
    cTimeValue m_lineEnd = 0;
    int m_nNextEvent = 0;
    cHandle m_nextCinematic;
    cHandle m_nextInitiator;
    float m_fNextParameter = 0.0f;

    void Write(cOutStream& out) const
    {
        m_initiator.Write(out);
        out.Write(m_fParameter, true);
        m_elapsed.Write(out);
        m_lineEnd.Write(out);
        out.Write(m_nNextEvent, 32, true);
        m_nextCinematic.Write(out);
        m_nextInitiator.Write(out);
        out.Write(m_fNextParameter, true);
    }
    void Read(cInStream& in)
    {
        m_initiator.Read(in);
        in.Read(m_fParameter, true);
        m_elapsed.Read(in);
        m_lineEnd.Read(in);
        in.Read(m_nNextEvent, 32, true);
        m_nextCinematic.Read(in);
        m_nextInitiator.Read(in);
        in.Read(m_fNextParameter, true);
    }
};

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

void gcCinematicInstance::MemCardReplicate(gcReplicationVisitor& visitor)
{
    if (visitor.GetMode() & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* pOut = visitor.GetOutStream();
        if (!pOut)
            return;
        // Streamed instances are saved with their packages.
        if (gcCinematicInstance* const pFirst = s_pFirstActive) {
            gcCinematicInstance* pInstance = pFirst;
            do {
                if (!PackageOf(pInstance->GetOwner())) {
                    pOut->Write(1u, 1, false);
                    cHandle(dcast<cObject*>(pInstance->GetOwner())).Write(*pOut);
                    cRecordFields const fields{pInstance->m_initiator,     pInstance->m_fParameter,
                                               pInstance->m_elapsed,       pInstance->m_lineEnd,
                                               pInstance->m_nNextEvent,    pInstance->m_nextCinematic,
                                               pInstance->m_nextInitiator, pInstance->m_fNextParameter};
                    fields.Write(*pOut);
                }
                pInstance = pInstance->m_pNextActive;
            } while (pInstance != pFirst);
        }
        pOut->Write(0u, 1, false);
        return;
    }
    if (!(visitor.GetMode() & gcReplicationVisitor::MODE_READ))
        return;
    cInStream* pIn = visitor.GetInStream();
    if (!pIn)
        return;
    // Each playing instance once, without notices: count first, since a
    // stopped instance leaves the list (or goes on to its successor at its
    // tail).
    int nPlaying = 0;
    if (gcCinematicInstance* const pFirst = s_pFirstActive)
        for (gcCinematicInstance* p = pFirst; nPlaying == 0 || p != pFirst; p = p->m_pNextActive)
            ++nPlaying;
    gcCinematicInstance* pInstance = s_pFirstActive;
    for (int i = 0; i < nPlaying && pInstance; ++i) {
        gcCinematicInstance* const pNext = pInstance->m_pNextActive == pInstance ? nullptr : pInstance->m_pNextActive;
        if (!PackageOf(pInstance->GetOwner()))
            pInstance->Stop(false);
        pInstance = pNext;
    }
    for (;;) {
        unsigned int nPresent = 0;
        pIn->Read(nPresent, 1, false);
        if (!nPresent || pIn->m_bOverflow)
            return;
        cHandle cinematic;
        cinematic.Read(*pIn);
        // The record is read whole even when no instance comes of it (its
        // cinematic is gone, or ends at once), so the rest stays in step.
        cRecordFields fields;
        fields.Read(*pIn);
        gcGame* const pGame = gcGame::s_pGame;
        cObject* const pCinematic = cinematic.Get();
        if (!pGame || !pCinematic)
            continue;
        cMemPool* const pPool = &pGame->m_dynamicInstancesPool;
        auto* pRestored = new (pPool) gcCinematicInstance(pCinematic);
        if (!pRestored)
            continue;
        pRestored->Reset(pPool, true);
        if (!pRestored->Play(cHandle(), 0.0f, false))
            continue;
        pRestored->m_initiator = fields.m_initiator;
        pRestored->m_fParameter = fields.m_fParameter;
        pRestored->m_elapsed = fields.m_elapsed;
        pRestored->m_lineEnd = fields.m_lineEnd;
        pRestored->m_nNextEvent = fields.m_nNextEvent;
        pRestored->m_nextCinematic = fields.m_nextCinematic;
        pRestored->m_nextInitiator = fields.m_nextInitiator;
        pRestored->m_fNextParameter = fields.m_fNextParameter;
    }
}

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
