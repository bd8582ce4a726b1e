// Cinematic data read from outside bytes: a cinematic, a cinematic event,
// an external cinematic, a voice-over, a streamed-cinematic configuration
// or a configuration group (the first byte picks), in a factory holding the
// groups they name. A cinematic that read (an external cinematic's own) is
// played for a few updates with scripts off, each instance's clock and
// next event checked; what read is walked, copied (the copy writing the
// same bytes) and written and read back as the same bytes. Everything is
// deleted: the pool must be as it was.
#include "fuzz/cinematic/CinematicWorld.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzTypedMember.h"

#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcVoiceOver.h"
#include "core/cFile.h"
#include "core/cType.h"
#include "script/gcEvent.h"

#include <vector>

namespace {

constexpr char const* kInputPath = "Cinematics/fuzz_cinematic.bin";
constexpr unsigned int kWalkMark = 0x4000;
constexpr int kUpdates = 6;
constexpr int kStep = 700;

void Play(gcCinematic& cinematic, cMemPool& pool)
{
    // Scripts are the script targets' concern: the timeline runs without.
    --gcEvent::s_nEnableEvents;
    for (bool bNotify : {true, false}) {
        auto* pInstance = new (&pool) gcCinematicInstance(&cinematic);
        FuzzCheck(pInstance != nullptr, "an instance cannot be made");
        bool bAlive = pInstance->Play(cHandle(), 1.0f, bNotify);
        FuzzCheck(bAlive == (cinematic.GetNumEvents() > 0), "Play answers other than the timeline says");
        for (int i = 0; i < kUpdates && bAlive; ++i) {
            bAlive = pInstance->Update(kStep);
            if (bAlive) {
                FuzzCheck(pInstance->m_nNextEvent >= 0 && pInstance->m_nNextEvent <= cinematic.GetNumEvents(),
                          "the next event lies outside the timeline");
                FuzzCheck(pInstance->GetElapsed().m_nTicks == (i + 1) * kStep, "the clock moved otherwise");
            }
        }
        if (bAlive) {
            FuzzCheck(cinematic.m_pFirstInstance == pInstance && gcCinematicInstance::s_pFirstActive == pInstance,
                      "a playing instance is not on both lists");
            FuzzCheck(!pInstance->Stop(false), "an instance without successor lives on");
        }
    }
    FuzzCheck(!cinematic.m_pFirstInstance && !gcCinematicInstance::s_pFirstActive, "an instance is left playing");
    ++gcEvent::s_nEnableEvents;
}

// The timeline of a cinematic, an external cinematic's or an event's own.
std::vector<int> Times(cBase const& object)
{
    gcCinematic const* pCinematic = dcast<gcCinematic const*>(&object);
    if (auto const* pExternal = dcast<gcExternalCinematic const*>(&object))
        pCinematic = &pExternal->m_cinematic;
    std::vector<int> times;
    if (auto const* pEvent = dcast<gcCinematicEvent const*>(&object))
        times.push_back(pEvent->m_time.m_nTicks);
    for (int i = 0; pCinematic && i < pCinematic->GetNumEvents(); ++i)
        times.push_back(pCinematic->GetEvent(i) ? pCinematic->GetEvent(i)->m_time.m_nTicks : -1);
    return times;
}

// Script events are copied without their GUIDs, and an object copy does not
// carry the not-editable flag of the object record, so such copies write
// other words: the copy is held to the same timeline and voice-over
// settings instead, and both read back as the bytes they write.
void CheckCopy(cBase& object, bool bRead, cMemPool& pool)
{
    object.VisitReferences(
        kWalkMark, nullptr, [](cBase*, cBase*, void*) {}, nullptr, 0);
    cBase* const pCopy = object.GetType()->GetNewFunc()(&pool, nullptr);
    FuzzCheck(pCopy != nullptr, "the class cannot be made");
    pCopy->AssignCopy(&object);
    FuzzCheck(Times(*pCopy) == Times(object), "a copy holds another timeline");
    if (auto const* pVoiceOver = dcast<gcVoiceOver const*>(&object)) {
        auto const* pCopied = dcast<gcVoiceOver const*>(pCopy);
        FuzzCheck(pCopied->m_subtitle == pVoiceOver->m_subtitle && pCopied->m_length == pVoiceOver->m_length &&
                      pCopied->m_fMaxDistance == pVoiceOver->m_fMaxDistance,
                  "a voice-over's copy differs");
    }
    if (bRead) {
        FuzzCheckReadsBackAsNew(object, &pool);
        FuzzCheckReadsBackAsNew(*pCopy, &pool);
    }
    delete pCopy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    FuzzDisc::Put(kInputPath, pData + 1, nSize - 1);
    static cDynamicMemPool s_pool("Fuzz cinematics", 1u << 21, 0);
    cMemPool& pool = s_pool;
    {
        // Handles read may leave placeholders in the factory's groups: the
        // pool is checked once the factory has gone.
        FuzzPoolCheck check(pool);
        CinematicWorld world(pool);
        cBase* const pObject = CinematicClass(pData[0])->GetNewFunc()(&pool, nullptr);
        FuzzCheck(pObject != nullptr, "the class cannot be made");
        bool bRead = false;
        cFile file;
        if (file.Open(kInputPath)) {
            bRead = pObject->Read(file, &pool) && !file.HasFailed();
            file.Close(false);
        }
        gcCinematic* pCinematic = dcast<gcCinematic*>(pObject);
        if (auto* pExternal = dcast<gcExternalCinematic*>(pObject))
            pCinematic = &pExternal->m_cinematic;
        if (pCinematic && bRead)
            Play(*pCinematic, pool);
        if (pCinematic || dcast<gcCinematicEvent*>(pObject) || dcast<gcVoiceOver*>(pObject))
            CheckCopy(*pObject, bRead, pool);
        else
            FuzzCheckCopyAndReadBack(*pObject, bRead, pool, kWalkMark);
        delete pObject;
    }
    return 0;
}
