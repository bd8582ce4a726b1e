#pragma once
// The reference to an enumeration object itself (gcDesiredEnumeration, type
// 705): the generic object reference bound to gcEnumeration.
//
// Block, version 1 (read: exactly 1, with a readable reference base block):
// the reference base block, then the primary block (primary and handle).
#include "script/gcDesiredObject.h"
#include "script/gcEnumeration.h"

class gcDesiredEnumeration : public gcDesiredObjectT<gcDesiredEnumeration, gcDesiredObjectHelper, gcEnumeration> {
    // Type id 705, parent gcDesiredObject, created by New.
    C_TYPE(gcDesiredEnumeration)

public:
    // The fixed handle primary, no handle.
    explicit gcDesiredEnumeration(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryHandle) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
};
