#pragma once
// A motor of a simulated controller: while its controller is active it sits
// in the physics world's motor ring, and every step calls its Apply before
// the controllers add their forces. Declared here with what the world uses
// (the ring links and Apply); the motors themselves come with the
// constraints and motors of simulated controllers.
#include "core/cBase.h"

class eSimulatedMotor : public cBase {
public:
    explicit eSimulatedMotor(cBase* pOwner) : cBase(pOwner) {}

    // Adds the motor's forces or impulses for a step of length fStep.
    virtual void Apply(float fStep) = 0;

    // Links of the world's motor ring; both null while not in it.
    eSimulatedMotor* m_pUpdateNext = nullptr;
    eSimulatedMotor* m_pUpdatePrev = nullptr;
};
