// Objects a map loads and deletes while it runs: the request queue, the
// frame's loading and deletion steps, the announcement of objects loaded
// with the map, and the saved-game streams of both.
//
// A request travels whole: everything queued after BeginObjectLoad goes to
// the loader thread in one job at the next HandleObjectLoading, and the
// requester hears of it in the first frame the loader is idle again. The
// queue and the map's fields are the main thread's; the loader works on its
// own copy of the records.
#include "game/gcMap.h"

#include "core/cGroup.h"
#include "core/cInStream.h"
#include "core/cLock.h"
#include "core/cOutStream.h"
#include "core/cThread.h"
#include "core/cType.h"
#include "core/cTypedGroup.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "script/gcEvent.h"

constinit gcMap::cObjectLoad gcMap::s_objectsToLoad[s_nMaxObjectsToLoad] = {};
constinit int32_t gcMap::s_nObjectsToLoad = 0;
constinit int32_t gcMap::s_nObjectDeleteGroup = 0;

namespace {

// The event fired for each object loaded with the map.
constexpr int kOnObjectLoaded = 2;

// The marks of a group to delete: its own, or both groups' for a negative one.
uint32_t DeleteMarks(int nGroup)
{
    return nGroup < 0 ? gcMap::s_nObjectGroupMarks : gcMap::s_nObjectGroupMark << nGroup;
}

// The registered type of a stored id, or null: ids come from saved games.
cType const* RegisteredType(unsigned int nTypeId)
{
    if (nTypeId == 0 || nTypeId >= cType::s_nNumTypes || !cType::s_types)
        return nullptr;
    cType const& type = cType::s_types[nTypeId];
    return type.GetTypeId() == nTypeId ? &type : nullptr;
}

void WriteRecord(cOutStream& stream, cType const* pType, cGUID const& guid, uint32_t nMarks)
{
    stream.Write(pType ? pType->GetTypeId() : 0u, 32, false);
    guid.Write(stream);
    stream.Write(static_cast<unsigned int>(nMarks), 32, false);
}

// Reads a count and its records into the queue, replacing it. The writers
// never store more than the queue holds: of a larger count the first
// s_nMaxObjectsToLoad records are kept and the rest read and dropped, so
// that what follows in the stream is read where it stands; a negative count
// reads as none. A record whose type id is not registered is dropped. The
// reading stops where the stream runs out.
void ReadRecords(cInStream& stream)
{
    int nStored = 0;
    stream.Read(nStored, 32, false);
    gcMap::s_nObjectsToLoad = 0;
    for (int i = 0; i < nStored && !stream.m_bOverflow; ++i) {
        unsigned int nTypeId = 0;
        cGUID guid;
        unsigned int nMarks = 0;
        stream.Read(nTypeId, 32, false);
        guid.Read(stream);
        stream.Read(nMarks, 32, false);
        cType const* const pType = RegisteredType(nTypeId);
        if (!pType || stream.m_bOverflow || gcMap::s_nObjectsToLoad >= gcMap::s_nMaxObjectsToLoad)
            continue;
        gcMap::s_objectsToLoad[gcMap::s_nObjectsToLoad++] = gcMap::cObjectLoad{pType, nullptr, guid, nMarks};
    }
}

void ClearQueue()
{
    for (gcMap::cObjectLoad& record : gcMap::s_objectsToLoad)
        record = gcMap::cObjectLoad();
    gcMap::s_nObjectsToLoad = 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Requests

void gcMap::BeginObjectLoad(gcEntity const* pRequester)
{
    if (m_nState & STATE_OBJECT_LOAD_REQUESTED)
        return;
    m_objectLoadRequester = cHandleT<gcEntity>(pRequester);
    s_nObjectsToLoad = 0;
    m_nState |= STATE_OBJECT_LOAD_REQUESTED;
}

void gcMap::LoadObjectBackgroundAdd(int nGroup, cType const* pType, cGUID const& guid)
{
    if (guid.IsNull() || s_nObjectsToLoad >= s_nMaxObjectsToLoad || (nGroup != 0 && nGroup != 1))
        return;
    s_objectsToLoad[s_nObjectsToLoad++] = cObjectLoad{pType, nullptr, guid, s_nObjectGroupMark << nGroup};
}

void gcMap::CancelObjectLoad()
{
    if ((m_nState & STATE_OBJECT_LOAD_REQUESTED) && s_nObjectsToLoad == 0)
        m_nState &= ~STATE_OBJECT_LOAD_REQUESTED;
}

void gcMap::DeleteDynamicLoadedObjects(int nGroup, cHandleT<gcEntity> requester)
{
    if (m_nState & (STATE_OBJECT_DELETE_REQUESTED | STATE_OBJECT_DELETE_SECOND_STEP))
        return;
    m_nState |= STATE_OBJECT_DELETE_REQUESTED;
    m_objectDeleteRequester = requester;
    s_nObjectDeleteGroup = nGroup;
}

// ---------------------------------------------------------------------------
// The frame's steps

bool gcMap::HandleObjectDelete()
{
    if (m_nState & STATE_OBJECTS_LOADING)
        return false;
    uint32_t const nMarks = DeleteMarks(s_nObjectDeleteGroup);
    if (m_nState & STATE_OBJECT_DELETE_REQUESTED) {
        gcEntity::CleanDynamic(nMarks);
        m_nState = (m_nState & ~STATE_OBJECT_DELETE_REQUESTED) | STATE_OBJECT_DELETE_SECOND_STEP;
        return true;
    }
    if (m_nState & STATE_OBJECT_DELETE_SECOND_STEP) {
        gcEntity::CleanDynamic(nMarks);
        OnMemPoolReset(nullptr, nMarks);
        CleanGroups(nMarks, false);
        m_nState &= ~STATE_OBJECT_DELETE_SECOND_STEP;
        if (gcEntity* const pRequester = m_objectDeleteRequester.Get()) {
            m_objectDeleteRequester = {};
            gcEventParams params;
            gcEventStackData const data;
            pRequester->Send(true, gcEntity::DesiredStateMachineSecondThenFirst,
                             gcStateMessages::gcSystemMessage_Destroyed, params, data);
        }
    }
    return false;
}

void gcMap::HandleObjectLoading()
{
    if (HandleObjectDelete())
        return;
    if ((m_nState & (STATE_REGION_LOADING | STATE_CINEMATIC_LOADING)) || !(m_nState & STATE_OBJECT_LOAD_REQUESTED))
        return;
    m_nState |= STATE_OBJECTS_LOADING;
    gcBackgroundLoader* const pLoader = gcBackgroundLoader::Get();
    if (pLoader->IsRunning()) {
        ++pLoader->m_nPollCount;
        return;
    }
    if (s_nObjectsToLoad > 0) {
        pLoader->PreLoad();
        for (int i = 0; i < s_nObjectsToLoad; ++i)
            pLoader->m_objectJobs[i] = s_objectsToLoad[i];
        pLoader->m_nObjectCount = s_nObjectsToLoad;
        pLoader->Start();
        ClearQueue();
        return;
    }

    // The loader has done the request (or there was nothing to load).
    m_nState &= ~(STATE_OBJECT_LOAD_REQUESTED | STATE_OBJECTS_LOADING);
    pLoader->m_nPollCount = 0;
    gcEntity* const pRequester = m_objectLoadRequester.Get();
    m_objectLoadRequester = {};
    if (pRequester) {
        for (int i = 0; i < pLoader->m_nObjectCount; ++i) {
            cObject* const pObject = pLoader->m_objectJobs[i].m_pObject;
            if (!pObject)
                continue;
            gcEventParams params;
            params.m_pInitiator = pRequester;
            params.m_pParticipants[0] = pObject;
            gcEventStackData data;
            data.m_fParams[0] = static_cast<float>(i);
            pRequester->Send(true, gcEntity::DesiredStateMachineSecondThenFirst,
                             gcStateMessages::gcSystemMessage_ObjectLoaded, params, data);
        }
        gcEventParams params;
        params.m_pInitiator = pRequester;
        gcEventStackData const data;
        pRequester->Send(true, gcEntity::DesiredStateMachineSecondThenFirst,
                         gcStateMessages::gcSystemMessage_ObjectLoaded, params, data);
    }
    for (cObjectLoad& job : pLoader->m_objectJobs)
        job = cObjectLoad();
    pLoader->m_nObjectCount = 0;
    pLoader->m_bFailed = false;
}

void gcMap::HandleObjectLoadingForeground()
{
    if (s_nObjectsToLoad == 0)
        return;
    gcBackgroundLoader::Get()->WaitForFinish();
    m_nState |= STATE_OBJECT_LOAD_REQUESTED;
    HandleObjectLoading();
    while (s_nObjectsToLoad > 0 || (m_nState & STATE_OBJECTS_LOADING)) {
        HandleObjectLoading();
        cThread::Yield();
    }
}

void gcMap::OnObjectsLoaded()
{
    if (s_nObjectsToLoad == 0)
        return;
    gcEvent const& event = m_events[kOnObjectLoaded];
    for (int i = 0; i < s_nObjectsToLoad; ++i) {
        if (!s_objectsToLoad[i].m_pObject)
            continue;
        gcEventParams params;
        params.m_pParticipants[0] = s_objectsToLoad[i].m_pObject;
        gcEventStackData data;
        data.m_fParams[0] = static_cast<float>(i);
        event.Run(&params, data);
    }
    FireEvent(event);
    ClearQueue();
}

// ---------------------------------------------------------------------------
// Saved games

namespace {

// Calls fn on each entity template of the map that was loaded at run time
// (it carries a group mark and is a stored object), in group order.
template <class Fn>
void ForEachDynamicTemplate(gcMap& map, Fn fn)
{
    int nGroups = 0;
    cGroup** const ppGroups = map.GetGroups(&nGroups);
    for (int g = 0; g < nGroups; ++g) {
        cGroup const* const pGroup = dcast<gcEntityTemplateGroup const*>(ppGroups[g]);
        if (!pGroup)
            continue;
        cLockRef lock(map.GetGroupLock(), true);
        cObject* const pFirst = pGroup->GetMembers();
        for (cObject* pObject = pFirst; pObject;) {
            if ((pObject->GetFlags() & gcMap::s_nObjectGroupMarks) && (pObject->GetFlags() & cObject::FLAG_MAP_RECORD))
                fn(*pObject);
            cObject* const pNext = pObject->GetGroupLinks().m_pNext;
            pObject = pNext == pFirst ? nullptr : pNext;
        }
        return;
    }
}

} // namespace

void gcMap::WriteDynamicallyLoadedObjects(cOutStream& stream)
{
    cObject const* templates[s_nMaxObjectsToLoad];
    int nCount = 0;
    ForEachDynamicTemplate(*this, [&](cObject const& object) {
        if (nCount < s_nMaxObjectsToLoad)
            templates[nCount++] = &object;
    });
    stream.Write(nCount, 32, false);
    for (int i = 0; i < nCount; ++i)
        WriteRecord(stream, templates[i]->GetType(), templates[i]->GetGUID(),
                    templates[i]->GetFlags() & s_nObjectGroupMarks);
}

void gcMap::ReadDynamicallyLoadedObjects(cInStream& stream) { ReadRecords(stream); }

void gcMap::WriteDynamicallyLoadedObjectsToLoad(cOutStream& stream) const
{
    m_objectLoadRequester.Write(stream);
    stream.Write(s_nObjectsToLoad, 32, false);
    for (int i = 0; i < s_nObjectsToLoad; ++i)
        WriteRecord(stream, s_objectsToLoad[i].m_pType, s_objectsToLoad[i].m_guid, s_objectsToLoad[i].m_nMarks);
}

void gcMap::ReadDynamicallyLoadedObjectsToLoad(cInStream& stream)
{
    m_objectLoadRequester.Read(stream);
    ReadRecords(stream);
    m_nState |= STATE_OBJECT_LOAD_REQUESTED;
}

bool gcMap::DynamicallyLoadedObjectsSetToLoadDiffer()
{
    bool bDiffer = false;
    int nCount = 0;
    ForEachDynamicTemplate(*this, [&](cObject const& object) {
        ++nCount;
        bool bQueued = false;
        for (int i = 0; i < s_nObjectsToLoad && !bQueued; ++i)
            bQueued = s_objectsToLoad[i].m_guid == object.GetGUID();
        bDiffer = bDiffer || !bQueued;
    });
    return bDiffer || nCount != s_nObjectsToLoad;
}
