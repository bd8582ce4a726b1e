#pragma once
// An entity: a placed, scripted object of the world. Only what triggers
// and run-time object loading need is here so far: the type record, the
// active-entity list, the walk that tells the listed entities a trigger was
// enabled or disabled, sending a system message and the clean-up of dynamic
// entities. The entity's own code (its placement, its movement and the
// trigger query that runs the events) supplies the two operations declared
// abstract; until entities have templates and controllers, a system message
// reaches nothing and there are no dynamic entities to clean up.
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "game/gcStateMessages.h"
#include "math/mVec3.h"

#include <cstdint>

class gcTrigger;
struct gcEventParams;
struct gcEventStackData;

class gcEntity : public cObject {
    // Type id 140, parent cObject, folder "Entities", extension "ent",
    // flags 0; never created by type id.
    C_ABSTRACT_TYPE(gcEntity)

public:
    // Bits of m_nFlags.
    static constexpr uint32_t FLAG_ACTIVE = 0x1;

    // The slots of the active-entity list.
    static constexpr int s_nMaxActiveEntities = 1000;

    // The trigger query modes: a step from one point to another, appearing
    // at a point (being inside counts as entering), disappearing from it
    // (being inside counts as leaving).
    enum gcTriggerQueryMode : unsigned int {
        TriggerQueryMove = 0,
        TriggerQueryAppear = 1,
        TriggerQueryDisappear = 2,
    };

    // The state machines of the current primary controller a message goes
    // to: the first, the second, both (first, then second) or both (second,
    // then first).
    enum gcDesiredStateMachine : int32_t {
        DesiredStateMachineFirst = 0,
        DesiredStateMachineSecond = 1,
        DesiredStateMachineFirstThenSecond = 2,
        DesiredStateMachineSecondThenFirst = 3,
    };

    explicit gcEntity(cBase* pOwner) : cObject(pOwner) {}

    bool IsActive() const { return (m_nFlags & FLAG_ACTIVE) != 0; }

    // Brings the entity's world frame up to date and gives its position.
    virtual mVec3 UpdatePosition() = 0;
    // Runs the trigger events of the step from from to to in nMode, against
    // pOnly alone when it is given.
    virtual void QueryTriggers(mVec3 const& from, mVec3 const& to, unsigned int nMode, gcTrigger const* pOnly) = 0;

    // A trigger was enabled (bOn) or disabled: every listed entity that is
    // active, in list order, queries that trigger alone at its position,
    // appearing when bOn, else disappearing. The walk stops as soon as the
    // trigger's enabled state no longer equals bOn (an event switched it
    // back). The count is read before every slot.
    static void HandleTriggerActivation(gcTrigger const* pTrigger, bool bOn);

    // Delivers system message nMessage at once, to the entity's message
    // handlers first when bHandlersFirst, then to the chosen state machines;
    // the result of the one that took it, 0.0 otherwise. A message to an
    // entity without a template is dropped (0.0), which every entity is
    // until templates and controllers exist.
    virtual float Send(bool bHandlersFirst, gcDesiredStateMachine nMachine, gcStateMessages::gcSystemMessage nMessage,
                       gcEventParams const& params, gcEventStackData const& stackData);
    // Destroys the entities spawned at run time whose template goes away
    // with the owner marks nMarks (0: whose template is gone). Nothing spawns
    // entities at run time yet, so there are none to destroy.
    static void CleanDynamic(unsigned int nMarks);

    uint32_t m_nFlags = 0;

    // The entities taking part in the frame update, in slots 0 to
    // s_nActiveEntities - 1, in no order.
    static gcEntity* s_pActiveEntities[s_nMaxActiveEntities];
    static int s_nActiveEntities;
};
