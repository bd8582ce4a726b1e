#pragma once
// The reference to an enumeration object itself (gcDesiredEnumeration, type
// 705): the generic object reference bound to gcEnumeration.
// Its block is the generic reference block.
#include "script/gcDesiredObject.h"
#include "script/gcEnumeration.h"

class gcDesiredEnumeration : public gcDesiredObjectT<gcDesiredEnumeration, gcDesiredObjectHelper, gcEnumeration> {
    // Type id 705, parent gcDesiredObject, created by New.
    C_TYPE(gcDesiredEnumeration)

public:
    // The fixed handle primary, no handle.
    explicit gcDesiredEnumeration(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryHandle) {}
};
