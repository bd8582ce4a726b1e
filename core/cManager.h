#pragma once
// The object manager: every member of a factory's groups is registered here
// and gets a 32-bit handle, by which the rest of the system refers to it.
//
// Handle value: bits 0-15 the slot index (0 to 8,191), bits 16-31 a tag,
// the low 16 bits of a random draw with bit 0 forced to 1, so a tag is odd
// and a registered object's handle is never 0 (the null handle). A handle
// whose object is gone, or whose slot a newer object holds, resolves to
// nothing.
//
// Objects are also filed by key (GUID first word XOR second word) in 256
// bins, bin = key AND 0xFF; each bin is a ring through the objects' key
// links, walked from its head in the order of registration.
//
// Threads: the loader thread registers objects while the main thread
// resolves handles. Add, Remove and Find hold the manager's lock; handle
// resolution (cHandle) and the walk take none. Each slot keeps its
// occupant's handle beside the pointer, so a resolution compares handles
// without touching the object: Add publishes the pointer before the handle,
// Remove clears the handle before the pointer, and a reader checks the
// handle before and after it takes the pointer, so it sees the old occupant,
// the new one, or nothing, never another object under an old handle and
// never freed memory.
#include "core/cObjectKey.h"

#include <atomic>
#include <cstdint>

class cHandle;
class cLock;
class cObject;

class cManager {
public:
    static constexpr int s_nNumSlots = 8192;
    static constexpr int s_nNumBins = 256;
    static constexpr uint32_t s_nSlotMask = 0xFFFF;

    // Registers the object (not null, GUID set): the first free slot from
    // the search position upward, then from 0; a new handle; the key bin.
    // False, changing nothing, when all 8,192 slots are in use.
    static bool Add(cObject* pObject);
    // Frees the object's slot and takes it out of its bin. The object keeps
    // its handle value; the search position stays.
    static void Remove(cObject* pObject);
    // The first registered object with the key; null for key 0 or none.
    static cObject* Find(cObjectKey const& key);
    // The occupant of the lowest occupied slot, or null.
    static cObject* GetFirst();
    // The occupant of the lowest occupied slot above pObject's, or null.
    static cObject* GetNext(cObject const* pObject);

    // The map's dynamic point light and three-way light, recorded at map
    // load.
    static void SetLight(cObject* pObject) { s_pLight = pObject; }
    static void Set3WayLight(cObject* pObject) { s_p3WayLight = pObject; }
    static cObject* GetLight() { return s_pLight; }
    static cObject* Get3WayLight() { return s_p3WayLight; }

private:
    friend class cHandle;

    // The manager's lock, created on first use.
    static cLock& GetLock();
    // The occupant of slot nSlot, or null from nSlot to the last slot.
    static cObject* FirstFrom(int nSlot);

    // The slot table: null for a free slot.
    static std::atomic<cObject*> s_pInstances[s_nNumSlots];
    // The handle of each slot's occupant, 0 for a free slot.
    static std::atomic<uint32_t> s_nHandles[s_nNumSlots];
    // Where the next search for a free slot starts, 0 to 8,192.
    static int32_t s_nNextAvailable;
    // Heads of the key rings.
    static cObject* s_bins[s_nNumBins];
    static cObject* s_p3WayLight;
    static cObject* s_pLight;
};
