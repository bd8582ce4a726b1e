// The object-loading streams of a saved game: the entity templates a map
// loaded at run time (gcMap::ReadDynamicallyLoadedObjects, which replaces
// the queue) and the request still queued with its requester
// (gcMap::ReadDynamicallyLoadedObjectsToLoad).
//
// Input: a byte whose bit 0 picks the form (set the queued request), then
// the stream's bits. Checks: the read stays inside the bytes; the queue
// holds at most its 100 records, each of a registered type, with no object
// and no record past the count touched; the requester is the map's entity
// or none and the request is resumed; the queue written and read back, in
// both forms, is the same queue and writes the same bytes; comparing the
// map's templates with the queue answers.
#include "fuzz/object_load/FuzzObjectLoad.h"

#include "core/cInStream.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "core/cType.h"

#include <cstring>

C_TYPE_DEFINE(gcFuzzRequester, gcEntity, .m_nTypeId = 956);

namespace {

// A full queue in the queued form: a key, the count, 100 records of at most
// 130 bits.
constexpr int kStreamBytes = 8 + 100 * 17 + 8;

// A marker record past any count the queue holds.
constexpr cGUID kUntouched{0xDEAD, 0xBEEF};

void CheckQueue()
{
    int const nCount = gcMap::s_nObjectsToLoad;
    FuzzCheck(nCount >= 0 && nCount <= gcMap::s_nMaxObjectsToLoad, "the queue count is out of range");
    for (int i = 0; i < nCount; ++i) {
        gcMap::cObjectLoad const& record = gcMap::s_objectsToLoad[i];
        cType const* pType = record.m_pType;
        FuzzCheck(pType && pType->GetTypeId() > 0 && pType->GetTypeId() < cType::s_nNumTypes &&
                      pType == &cType::s_types[pType->GetTypeId()],
                  "a queued record has no registered type");
        FuzzCheck(record.m_pObject == nullptr, "a queued record has an object");
    }
    if (nCount < gcMap::s_nMaxObjectsToLoad)
        FuzzCheck(gcMap::s_objectsToLoad[gcMap::s_nMaxObjectsToLoad - 1].m_guid == kUntouched,
                  "a record past the count was written");
}

struct Queue {
    int nCount;
    gcMap::cObjectLoad records[gcMap::s_nMaxObjectsToLoad];
};

bool Same(Queue const& a)
{
    if (a.nCount != gcMap::s_nObjectsToLoad)
        return false;
    for (int i = 0; i < a.nCount; ++i) {
        gcMap::cObjectLoad const& b = gcMap::s_objectsToLoad[i];
        if (a.records[i].m_pType != b.m_pType || a.records[i].m_guid != b.m_guid || a.records[i].m_nMarks != b.m_nMarks)
            return false;
    }
    return true;
}

int WriteQueued(gcMap& map, uint8_t* pBuffer)
{
    std::memset(pBuffer, 0, kStreamBytes);
    cOutStream out(pBuffer, kStreamBytes);
    map.WriteDynamicallyLoadedObjectsToLoad(out);
    FuzzCheck(!out.m_bOverflow, "a queue of at most 100 records overflows");
    return (out.m_nBitPos + 7) / 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    FuzzObjectLoadMap& fuzz = FuzzMap();
    gcMap& map = *fuzz.m_pMap;
    fuzz.Clear();
    // A stale queue the read must replace, and a marker in the last record.
    gcMap::LoadObjectBackgroundAdd(1, gcStateMachine::Type(), cGUID{7, 7});
    gcMap::s_objectsToLoad[gcMap::s_nMaxObjectsToLoad - 1].m_guid = kUntouched;

    bool const bQueued = pData[0] & 1;
    int const nBytes = static_cast<int>(nSize - 1 > 1u << 16 ? 1u << 16 : nSize - 1);
    cInStream in(pData + 1, nBytes);
    if (bQueued)
        map.ReadDynamicallyLoadedObjectsToLoad(in);
    else
        gcMap::ReadDynamicallyLoadedObjects(in);
    FuzzCheck(in.m_bOverflow == (in.m_nBitPos > nBytes * 8), "the read position and the overflow flag disagree");
    CheckQueue();
    if (bQueued) {
        FuzzCheck(map.GetState() & gcMap::STATE_OBJECT_LOAD_REQUESTED, "the queued request is not resumed");
        gcEntity* pRequester = map.m_objectLoadRequester.Get();
        FuzzCheck(!pRequester || pRequester == fuzz.m_pRequester, "the requester is not the map's entity");
    }
    map.DynamicallyLoadedObjectsSetToLoadDiffer();

    // Written and read back in the queued form: the same queue and bytes.
    Queue read;
    read.nCount = gcMap::s_nObjectsToLoad;
    std::memcpy(read.records, gcMap::s_objectsToLoad, sizeof read.records);
    cHandleT<gcEntity> const requester = map.m_objectLoadRequester;
    static uint8_t s_bytes[2][kStreamBytes];
    int const nFirst = WriteQueued(map, s_bytes[0]);
    fuzz.Clear();
    cInStream again(s_bytes[0], nFirst);
    map.ReadDynamicallyLoadedObjectsToLoad(again);
    FuzzCheck(!again.m_bOverflow, "a written queue reads past its end");
    FuzzCheck(Same(read), "a written queue reads back as another");
    FuzzCheck(map.m_objectLoadRequester == requester, "a written requester reads back as another");
    int const nSecond = WriteQueued(map, s_bytes[1]);
    FuzzCheck(nFirst == nSecond && std::memcmp(s_bytes[0], s_bytes[1], static_cast<size_t>(nFirst)) == 0,
              "a queue read back writes other bytes");

    // The records part is the run-time loaded form: read without the key.
    fuzz.Clear();
    cInStream records(s_bytes[0], nFirst);
    cObjectKey key;
    key.Read(records);
    gcMap::ReadDynamicallyLoadedObjects(records);
    FuzzCheck(Same(read), "the records of a written queue read back as another queue");
    fuzz.Clear();
    return 0;
}
