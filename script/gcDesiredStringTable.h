#pragma once
// The reference by which scripts and the game settings choose a whole
// string table: the generic object reference bound to gcStringTable, with
// the generic primary form. A new one names the event's initiator. Its block
// is the generic reference block.
#include "script/gcDesiredObject.h"
#include "script/gcStringTable.h"

// The primary form of string-table references: the generic one.
class gcDesiredStringTableHelper : public gcDesiredObjectHelper {};

class gcDesiredStringTable : public gcDesiredObjectT<gcDesiredStringTable, gcDesiredStringTableHelper, gcStringTable> {
    // Type id 464, parent gcDesiredObject, created by New.
    C_TYPE(gcDesiredStringTable)

public:
    // The initiator primary, no handle.
    explicit gcDesiredStringTable(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryInitiator) {}
};
