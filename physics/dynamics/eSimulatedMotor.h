#pragma once
// A motor of a simulated controller: while its controller is active it sits
// in the physics world's motor ring, and every step calls its Apply before
// the controllers add their forces. The controller creates one per motor
// configuration of its template at every reset and calls Initialize right
// after.
//
// File block, version 1: nothing. Only version 1 is read.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"

class ePhysicsMotorConfig;
class eSimulatedController;

class eSimulatedMotor : public cBase {
    // Type id 609, parent cBase, abstract.
    C_ABSTRACT_TYPE(eSimulatedMotor)

public:
    explicit eSimulatedMotor(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1.
    bool Read(cFile& file, cMemPool* pPool) override;

    // Adds the motor's forces or impulses for a step of length fStep. It
    // returns nothing: a motor always counts as applied, and the world's
    // step uses no result.
    virtual void Apply(float fStep) = 0;
    // Binds the motor to its configuration and to the controller whose
    // sub-body it drives; a motor that needs neither keeps this one, which
    // does nothing.
    virtual void Initialize(ePhysicsMotorConfig* pConfig, eSimulatedController* pController);

    // Links of the world's motor ring; both null while not in it.
    eSimulatedMotor* m_pUpdateNext = nullptr;
    eSimulatedMotor* m_pUpdatePrev = nullptr;
};
