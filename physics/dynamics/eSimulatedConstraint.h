#pragma once
// A constraint of a simulated controller: it limits how one sub-body may
// move and corrects the sub-body's velocity with impulses when applied. The
// controller creates one per constraint configuration of its template at
// every reset and calls Initialize right after; the world's step does not
// apply constraints.
//
// File block, version 1: nothing. Only version 1 is read.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"

class ePhysicsConstraintConfig;
class eSimulatedController;
class eSimulatedState;

// The sub-body nIndex of pController; null without a controller or for an
// index outside its sub-bodies (an index from data is checked nowhere
// else). Constraints and motors bind to their sub-body through it.
eSimulatedState* eFindSubBody(eSimulatedController* pController, int nIndex);

class eSimulatedConstraint : public cBase {
    // Type id 606, parent cBase, abstract.
    C_ABSTRACT_TYPE(eSimulatedConstraint)

public:
    explicit eSimulatedConstraint(cBase* pOwner);
    ~eSimulatedConstraint() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1.
    bool Read(cFile& file, cMemPool* pPool) override;

    // Corrects the sub-body's velocity for a step of length fStep (seconds);
    // false when the constraint did nothing.
    virtual bool Apply(float fStep) = 0;
    // Binds the constraint to its configuration and to the controller whose
    // sub-body it holds.
    virtual void Initialize(ePhysicsConstraintConfig* pConfig, eSimulatedController* pController) = 0;
    // The sub-body was placed anew: re-anchor what depends on its frame.
    virtual void OnPositionChanged() = 0;
};
