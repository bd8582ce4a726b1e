#pragma once
// What the physics-template target and its seeds share: the minimal
// controller template the target reads the base template block through
// (its three configuration arrays and mask), and the choice byte that ends
// every input, and the pool.
#include "physics/dynamics/ePhysicsControllerTemplate.h"

class cMemPool;

namespace fuzz_physics_template {

// The pool of everything the target and its seeds make.
cMemPool& Pool();

// The last byte of an input: what the file before it holds.
enum Choice : uint8_t {
    CHOICE_TEMPLATE = 0,   // a controller template block
    CHOICE_CONSTRAINT = 1, // an eBodyWorldConstraintConfig block
    CHOICE_MOTOR = 2,      // an eSimpleMotorConfig block
    CHOICE_OBJECTS = 3,    // an eBodyWorldConstraint block, then an eSimpleMotor block
    CHOICE_COUNT = 4,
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

} // namespace fuzz_physics_template
