#pragma once
// The abstract template of the physics controllers: the configurations of
// the sub-bodies, constraints and motors, and the collision mask. A
// template is shared by every model made from one model template and never
// changed by a controller; a model reset makes or keeps one controller per
// template (CreateAndResetInstance).
//
// File block, version 5 written, versions 1 to 5 read: the controller
// configurations, constraint configurations and motor configurations (each
// an owned-object array: count, then one typed object record per element),
// then the collision mask (u32). Version 1 holds one name instead of the
// arrays, which goes to the first controller configuration (one the
// derived reader created); the constraint configurations come with version
// 3, the motor configurations with 4, the mask with 5. What an older block
// lacks keeps its value.
#include "core/cBase.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "physics/dynamics/ePhysicsControllerConfig.h"

#include <cstdint>

class eDynamicModel;
class eMesh;
class ePhysicsController;

class ePhysicsControllerTemplate : public cBase {
    // Type id 559, parent cBase, abstract.
    C_ABSTRACT_TYPE(ePhysicsControllerTemplate)

public:
    explicit ePhysicsControllerTemplate(cBase* pOwner);
    // Deletes every configuration of the three arrays.
    ~ePhysicsControllerTemplate() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version outside 1 to 5 (the values
    // kept) or a member that fails (of another class than its array's, or
    // damaged: the three arrays are then emptied).
    bool Read(cFile& file, cMemPool* pPool) override;

    // The three arrays (deep, each element through its Copy) and the mask.
    ePhysicsControllerTemplate& operator=(ePhysicsControllerTemplate const& source);

    // Hands the template its model template's mesh, so that it can derive
    // per-sub-body data from the mesh's collision shapes.
    virtual void SetMesh(cHandleT<eMesh> mesh) = 0;
    // The class of the controllers this template creates.
    virtual cType const* GetInstanceType() const = 0;

    // Makes *ppController match pTemplate: a null template destroys the
    // controller in the slot; a controller made from this very template is
    // kept; otherwise the old one is destroyed and one of the template's
    // instance class is created in pPool, owned by the model, with its
    // template and model set. The controller in the slot is then reset
    // (Reset(pPool, true)).
    static void CreateAndResetInstance(cMemPool* pPool, eDynamicModel* pModel,
                                       ePhysicsControllerTemplate const* pTemplate, ePhysicsController** ppController);

    // One per sub-body, in sub-body order.
    cBaseArrayT<ePhysicsControllerConfig*> m_controllerConfigs{this};
    // An element may be null.
    cBaseArrayT<ePhysicsConstraintConfig*> m_constraintConfigs{this};
    cBaseArrayT<ePhysicsMotorConfig*> m_motorConfigs{this};
    // Copied to every sub-body's collision mask when a simulated controller
    // resets.
    uint32_t m_nCollisionMask = 1;
};
