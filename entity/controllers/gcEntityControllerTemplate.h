#pragma once
// The abstract base of the primary controller templates an entity template
// lists: the animation configuration sets, the two state machines, the
// attack sets and the orientation tuning every primary controller shares.
// Only what the template's own block, reset, copy and walk need is here;
// the instances and their creation come with the controllers.
//
// Block, version 6 (exactly 6 is read; else the block is skipped and the
// read fails): animationConfigSets (owned array), the two state machines
// (handles), attackSets (owned array), turnDamping (three floats; the
// fourth is neither stored nor read), moveTurnDamping (two floats),
// speedSmoothing (float). controllerFlags is not stored: the concrete
// template's constructor gives it. Each concrete template writes its own
// block around this one.
#include "core/cBase.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "entity/gcEntityAnimationConfig.h"
#include "entity/gcEntityAttack.h"

#include <cstdint>

class cType;
class gcEntity;
class gcEntityController;

class gcEntityControllerTemplate : public cBase {
    // Type id 154, parent cBase, abstract.
    C_ABSTRACT_TYPE(gcEntityControllerTemplate)

public:
    // Bit of m_nControllerFlags: triggers are queried when the entity moves.
    static constexpr uint32_t CONTROLLER_QUERY_TRIGGERS = 0x1;

    explicit gcEntityControllerTemplate(cBase* pOwner) : cBase(pOwner), m_animationConfigSets(this), m_attackSets(this)
    {
    }
    // Empties both arrays.
    ~gcEntityControllerTemplate() override = default;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Resets both arrays' sets with pPool.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The name of stateMachines[1] when it resolves, else of
    // stateMachines[0] as its handle names it.
    void GetName(char* pBuffer) const override;
    // The arrays' elements and the state machines.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    void AssignCopy(cBase const* pSource) override = 0;
    // The controller class the template creates.
    virtual cType const* GetInstanceType() const = 0;

    // Keeps *ppSlot matched to pTemplate: emptied for no template, a new
    // instance of pTemplate's class (owned by pEntity, from pPool) when it
    // is empty or was made from another template, then reset with pPool.
    // A class without a creation function, or a pool without room, leaves
    // the slot empty.
    static void CreateAndResetInstance(cMemPool* pPool, gcEntity* pEntity, gcEntityControllerTemplate const* pTemplate,
                                       gcEntityController** ppSlot);

protected:
    // The fields of this class, member by member (the arrays deep).
    void CopyTemplate(gcEntityControllerTemplate const& source);

public:
    cBaseArrayT<gcEntityAnimationConfigSet*> m_animationConfigSets;
    // State machines 0 and 1, run while the controller is current.
    cHandle m_stateMachines[2];
    uint32_t m_nControllerFlags = 0;
    cBaseArrayT<gcEntityAttackSet*> m_attackSets;
    // Heading, pitch, roll; the fourth is only copied along.
    float m_turnDamping[4] = {0.85f, 0.85f, 0.85f, 0.0f};
    // Heading, pitch.
    float m_moveTurnDamping[2] = {0.85f, 0.85f};
    float m_fSpeedSmoothing = 0.0f;
};
