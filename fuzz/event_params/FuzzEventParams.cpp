/*
 * Builds gcVariable objects in one static pool and registers each under its own GUID, caching the
 * pointer by index.
 */
#include "fuzz/event_params/FuzzEventParams.h"

#include "core/cManager.h"
#include "core/cMemPool.h"
#include "fuzz/support/FuzzSupport.h"

// nIndex must be 0 or 1, as it indexes the two-entry cache directly.
gcVariable* FuzzEventObject(int nIndex)
{
    static gcVariable* s_pObjects[2] = {};
    if (!s_pObjects[nIndex]) {
        static cDynamicMemPool s_pool("Fuzz event objects", 64 * 1024, 0);
        auto* p = static_cast<gcVariable*>(gcVariable::New(&s_pool, nullptr));
        FuzzCheck(p != nullptr, "an object cannot be made");
        // Index 1 gives 0x4E7E0001 as the first word, so the two GUIDs differ.
        p->SetGUID(cGUID{0x4E7E0000u + static_cast<unsigned int>(nIndex), 0x0B1EC7u});
        FuzzCheck(cManager::Add(p), "an object cannot be registered");
        s_pObjects[nIndex] = p;
    }
    return s_pObjects[nIndex];
}
