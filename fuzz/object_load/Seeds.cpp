// Seeds of the object-loading target, written by the map's own writers: the
// run-time loaded templates of the map, and queued requests with and
// without their requester: empty, one object of each group, the ids of
// several classes, and a full queue.
#include "fuzz/object_load/FuzzObjectLoad.h"

#include "core/cOutStream.h"
#include "script/gcTrigger.h"

#include <functional>

namespace {

FuzzBytes Written(uint8_t nForm, std::function<void(gcMap&, cOutStream&)> const& write)
{
    FuzzBytes bytes(1 + 8 + 100 * 17 + 8);
    bytes[0] = nForm;
    cOutStream out(bytes.data() + 1, static_cast<int>(bytes.size() - 1));
    write(*FuzzMap().m_pMap, out);
    FuzzCheck(!out.m_bOverflow, "a seed overflows");
    bytes.resize(1 + static_cast<size_t>((out.m_nBitPos + 7) / 8));
    return bytes;
}

// The queued form of a request by the requester (or none) holding nCount
// objects of alternating groups and classes.
FuzzBytes Queued(bool bRequester, int nCount)
{
    FuzzObjectLoadMap& fuzz = FuzzMap();
    fuzz.Clear();
    fuzz.m_pMap->BeginObjectLoad(bRequester ? fuzz.m_pRequester : nullptr);
    cType const* const types[] = {gcStateMachine::Type(), gcTrigger::Type(), gcFuzzRequester::Type()};
    for (int i = 0; i < nCount; ++i)
        gcMap::LoadObjectBackgroundAdd(i % 2, types[i % 3], cGUID{uint32_t(i / 2), uint32_t(i + 1)});
    FuzzBytes const bytes =
        Written(kFuzzObjectsToLoad, [](gcMap& map, cOutStream& out) { map.WriteDynamicallyLoadedObjectsToLoad(out); });
    fuzz.Clear();
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("loaded_templates",
              Written(kFuzzLoadedObjects, [](gcMap& map, cOutStream& out) { map.WriteDynamicallyLoadedObjects(out); }));
    seeds.Add("queued_empty", Queued(true, 0));
    seeds.Add("queued_two", Queued(true, 2));
    seeds.Add("queued_no_requester", Queued(false, 3));
    seeds.Add("queued_full", Queued(true, 100));
    // The records of a queue in the loaded form: its first byte picks it.
    FuzzBytes records = Queued(false, 7);
    records[0] = kFuzzLoadedObjects;
    seeds.Add("loaded_with_key", records);
}
