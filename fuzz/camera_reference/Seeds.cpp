// Seeds of the camera-reference target, written by the reference's own
// writer: each mode with the initiator selector, the entity rule naming the
// followed and the override entity by handle, and a mode outside the table.
#include "fuzz/camera_reference/CameraReferenceWorld.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"

#include "camera/gcDesiredCamera.h"
#include "entity/gcEntity.h"

#include <string>

namespace {

cMemPool& SeedPool()
{
    static cDynamicMemPool s_pool("Fuzz camera reference seeds", 1u << 20, 0);
    return s_pool;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cMemPool& pool = SeedPool();
    CameraReferenceWorld world(pool);
    gcDesiredCamera reference(nullptr);
    for (int32_t nMode : {0, 1, 6, 7, 9}) {
        reference.m_nMode = nMode;
        seeds.Add("mode" + std::to_string(nMode), FuzzDisc::Written(reference));
    }
    reference.m_nMode = gcDesiredCamera::ModeEntity;
    reference.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityHandle;
    reference.m_entity.m_entity.m_handle = cHandleT<gcEntity>(world.m_pFollowed);
    seeds.Add("followed", FuzzDisc::Written(reference));
    reference.m_entity.m_entity.m_handle = cHandleT<gcEntity>(world.m_pOverride);
    seeds.Add("override", FuzzDisc::Written(reference));
}
