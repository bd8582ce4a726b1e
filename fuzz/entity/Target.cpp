// A placed entity (gcEntity::Read, versions 13 to 15) over the template it
// names, whose geometry, sound and rumble configurations, controller and
// partial controller templates are read by their stored type ids.
//
// Input: the template's file, a part separator, the entity's file. Checks:
// the reads stay inside the bytes; an entity that read holds its parts
// parallel to its template's lists, with a common controller state exactly
// when it has controllers; it takes pending switches, updates and moves,
// Send with each machine selector, a snap and node frames without fault;
// what read written and read back as the same bytes. Everything is
// destroyed, taken through the removal pass and deleted: the active list
// and the ring as they were, the pool as it was.
#include "fuzz/entity/EntityFuzz.h"

#include "core/cName.h"

#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcEntityControllerTemplate.h"
#include "entity/gcEntity.h"

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz entities", 8u << 20, 0);
    return s_pool;
}

void CheckParts(gcEntity const& entity)
{
    gcEntityTemplate const* const pTemplate = entity.GetTemplate().Get();
    if (!pTemplate) {
        FuzzCheck(entity.m_controllers.GetSize() == 0 && entity.m_sounds.GetSize() == 0 &&
                      entity.m_subGeoms.GetSize() == 0,
                  "an entity without template keeps parts");
        return;
    }
    FuzzCheck(entity.m_subGeoms.GetSize() == pTemplate->m_geomConfigs.GetSize() &&
                  entity.m_subGeomControllers.GetSize() == entity.m_subGeoms.GetSize(),
              "the sub-geometries are not parallel to the configurations");
    FuzzCheck(entity.m_sounds.GetSize() == pTemplate->m_soundConfigs.GetSize(), "the voices are not parallel");
    FuzzCheck(entity.m_controllers.GetSize() == pTemplate->m_controllers.GetSize(), "the controllers are not parallel");
    FuzzCheck(entity.m_partialControllers.GetSize() == pTemplate->m_partialControllers.GetSize(),
              "the partial controllers are not parallel");
    FuzzCheck((entity.GetCommonControllerState() != nullptr) == (pTemplate->m_controllers.GetSize() > 0),
              "the common state does not follow the controllers");
    for (int i = 0; i < entity.m_controllers.GetSize(); ++i)
        if (gcEntityController const* const pController = entity.m_controllers[i])
            FuzzCheck(pController->m_pControllerTemplate == pTemplate->m_controllers[i] &&
                          pController->GetOwner() == &entity,
                      "a controller is not its slot's");
}

void Exercise(gcEntity& entity)
{
    int const nControllers = entity.GetNumPrimaryControllers();
    gcEventParams params;
    gcEventStackData const stackData;
    for (int nStep = 0; nStep < 4; ++nStep) {
        // A switch applied at once, then one left pending for the update.
        entity.SetPrimaryController(nStep % (nControllers + 1) - (nStep & 1), (nStep & 1) == 0);
        entity.ApplyPrimaryControllerChange();
        if (gcEntityController* const pController = entity.GetCurrentController()) {
            pController->Update(20);
            entity.m_nFlags &= ~gcEntity::FLAG_SNAPPED;
            pController->Move(20);
            gcEntityControllerCommonState const* const pCommon = entity.GetCommonControllerState();
            if (pCommon && (pCommon->m_nFlags & gcEntityControllerCommonState::FLAG_FOLLOWING_PATH))
                pController->HandleFollowPath(20);
            pController->PostUpdateFinal();
        }
    }
    for (int nMachine = 0; nMachine < 4; ++nMachine)
        for (bool bHandlersFirst : {false, true})
            entity.Send(bHandlersFirst, static_cast<gcEntity::gcDesiredStateMachine>(nMachine),
                        gcStateMessages::gcSystemMessage_Update, params, stackData);
    mOCS frame;
    entity.GetNodeToWorld(cName(), true, &frame);
    frame.position.Set(1.0f, 2.0f, 3.0f);
    entity.SnapTo(frame, true);
    for (int i = -1; i <= entity.m_sounds.GetSize(); ++i) {
        entity.PlaySound(i, cHandleT<eSoundData>(), 1.0f, 1.0f, 0, (i & 1) != 0, static_cast<short>(i));
        entity.StopSound(i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzEntityGlobals();
    FuzzParts const parts(pData, nSize, 2);
    FuzzDisc::Put(kFuzzEntityTemplatePath, parts.Part(0));
    FuzzDisc::Put(kFuzzEntityPath, parts.Part(1));
    int const nActive = gcEntity::s_nActiveEntities;
    gcEntity* const pFirst = gcEntity::s_pFirstEntity;
    {
        FuzzPoolCheck check(pool);
        gcEntityTemplate* pTemplate = nullptr;
        TestFactory* pFactory = FuzzEntityFactory(&pool, &pTemplate);
        FuzzDisc::Read(kFuzzEntityTemplatePath, *pTemplate, &pool);
        auto* pEntity = static_cast<gcEntity*>(gcEntity::New(&pool, nullptr));
        FuzzCheck(pEntity != nullptr, "the entity cannot be made");
        if (FuzzDisc::Read(kFuzzEntityPath, *pEntity, &pool)) {
            CheckParts(*pEntity);
            FuzzCheckReadsBackAsNew(*pEntity, &pool);
            pEntity->Activate(true);
            Exercise(*pEntity);
            pEntity->Reset(&pool, false);
            CheckParts(*pEntity);
        }
        // Its owner's part: destroyed and through the removal pass, off
        // the active list and the attach tree, before it is freed.
        pEntity->Destroy(0);
        gcEntity::RemoveAllInactive();
        delete pEntity;
        FuzzCheck(gcEntity::s_nActiveEntities == nActive && gcEntity::s_pFirstEntity == pFirst,
                  "a deleted entity stays listed");
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kFuzzEntityTemplatePath);
    FuzzDisc::Remove(kFuzzEntityPath);
    return 0;
}
