#pragma once
// A custom attack: a file holding one attack, so that any entity can
// perform it.
//
// File block, version 1 (only it is read, with a readable object record):
// the object record, then attack as a polymorphic member (none when empty).
#include "core/cBasePtr.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "entity/gcEntityAttack.h"

class gcEntityCustomAttack : public cObject {
    // Type id 461, parent cObject, folder "CustomAttacks", extension "cat", flags 5.
    C_TYPE(gcEntityCustomAttack)

public:
    // Holds an empty attack of its own.
    explicit gcEntityCustomAttack(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // An unnamed custom attack takes the name of its attack's animation
    // (gcNameAfterAnimation); the arguments are not used.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part and a deep copy of the attack (another class is
    // refused).
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then the attack.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cBasePtrT<gcEntityAttack> m_pAttack;
};
