#pragma once
// What the physics-template target and its seeds share: the minimal
// controller templates the target reads the base and the simulated template
// blocks through, the minimal simulated configuration, the choice byte that
// ends every input, and the pool.
#include "physics/dynamics/ePhysicsControllerTemplate.h"
#include "physics/dynamics/eSimulatedControllerTemplate.h"

class cMemPool;

namespace fuzz_physics_template {

// The pool of everything the target and its seeds make.
cMemPool& Pool();

// The last byte of an input: what the file before it holds.
enum Choice : uint8_t {
    CHOICE_TEMPLATE = 0,            // a controller template block
    CHOICE_CONSTRAINT = 1,          // an eBodyWorldConstraintConfig block
    CHOICE_MOTOR = 2,               // an eSimpleMotorConfig block
    CHOICE_OBJECTS = 3,             // an eBodyWorldConstraint block, then an eSimpleMotor block
    CHOICE_SIMULATED_TEMPLATE = 4,  // a simulated controller template block (SimulatedTemplate)
    CHOICE_SIMULATED_CONFIG = 5,    // a simulated configuration block (SimulatedConfig)
    CHOICE_RIGID_TEMPLATE = 6,      // an eRigidBodyControllerTemplate block
    CHOICE_RIGID_CONFIG = 7,        // an eRigidBodyControllerConfig block
    CHOICE_BIPED_TEMPLATE = 8,      // an eBipedControllerTemplate block
    CHOICE_BIPED_CONFIG = 9,        // an eBipedControllerConfig block
    CHOICE_KEYFRAMED_TEMPLATE = 10, // an eKeyframedControllerTemplate block
    CHOICE_KEYFRAMED_CONFIG = 11,   // an eKeyframedControllerConfig block
    CHOICE_COUNT = 12,
};

// The base template block alone: it creates no controllers and is not
// copied.
class Template : public ePhysicsControllerTemplate {
public:
    explicit Template(cBase* pOwner = nullptr) : ePhysicsControllerTemplate(pOwner) {}
    void SetMesh(cHandleT<eMesh>) override {}
    cType const* GetInstanceType() const override { return nullptr; }
    void AssignCopy(cBase const*) override {}
};

// The simulated template block alone (the class is abstract): it creates
// no controllers and is copied by the simulated template's assignment.
class SimulatedTemplate : public eSimulatedControllerTemplate {
public:
    explicit SimulatedTemplate(cBase* pOwner = nullptr) : eSimulatedControllerTemplate(pOwner) {}
    cType const* GetInstanceType() const override { return nullptr; }
    void AssignCopy(cBase const*) override {}
};

// The simulated configuration block alone (the class is abstract); copied
// by the simulated configuration's assignment.
class SimulatedConfig : public eSimulatedControllerConfig {
public:
    explicit SimulatedConfig(cBase* pOwner = nullptr) : eSimulatedControllerConfig(pOwner) {}
    void AssignCopy(cBase const*) override {}
};

} // namespace fuzz_physics_template
