#pragma once
// A custom animation: a file holding one animation configuration, so that
// scripts and cinematics can make any entity play an animation none of its
// controller templates lists.
//
// File block, version 1 (only it is read, with a readable object record):
// the object record, then config as a polymorphic member (none when empty).
#include "core/cBasePtr.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "entity/gcEntityAnimationConfig.h"

class gcEntityCustomAnimation : public cObject {
    // Type id 406, parent cObject, folder "CustomAnimations", extension "can", flags 5.
    C_TYPE(gcEntityCustomAnimation)

public:
    // Holds an empty configuration of its own.
    explicit gcEntityCustomAnimation(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // An unnamed custom animation takes its animation's name ("( Unnamed )"
    // for an empty one) when the configuration's animation resolves; the
    // arguments are not used.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part and a deep copy of the configuration (another class
    // is refused).
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then the configuration.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cBasePtrT<gcEntityAnimationConfig> m_pConfig;
};

// Names an unnamed object after the animation of pConfig, when it resolves:
// its name as plain text, "( Unnamed )" for an empty one; then the object's
// name-changed notification. What custom animations and attacks share.
void gcNameAfterAnimation(cObject& object, gcEntityAnimationConfig const* pConfig);
