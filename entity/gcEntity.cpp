#include "entity/gcEntity.h"

#include "script/gcTrigger.h"

C_TYPE_DEFINE(gcEntity, cObject, .m_nTypeId = 140, .m_pDataDir = "Entities", .m_pFileExt = "ent");

constinit gcEntity* gcEntity::s_pActiveEntities[s_nMaxActiveEntities] = {};
constinit int gcEntity::s_nActiveEntities = 0;

void gcEntity::HandleTriggerActivation(gcTrigger const* pTrigger, bool bOn)
{
    unsigned int const nMode = bOn ? TriggerQueryAppear : TriggerQueryDisappear;
    for (int i = 0; i < s_nActiveEntities; ++i) {
        if (pTrigger->IsEnabled() != bOn)
            return;
        gcEntity* const pEntity = s_pActiveEntities[i];
        if (!pEntity->IsActive())
            continue;
        mVec3 const position = pEntity->UpdatePosition();
        pEntity->QueryTriggers(position, position, nMode, pTrigger);
    }
}

float gcEntity::Send(bool, gcDesiredStateMachine, gcStateMessages::gcSystemMessage, gcEventParams const&,
                     gcEventStackData const&)
{
    return 0.0f;
}

void gcEntity::CleanDynamic(unsigned int) {}
