#pragma once
// The reference by which scripts choose a table template: the generic
// object reference bound to gcTableTemplate, with the generic primary form.
// A new one names the event's initiator. Its block is the generic reference
// block.
#include "script/gcDesiredObject.h"
#include "script/gcTableTemplate.h"

// The primary form of table references: the generic one.
class gcDesiredTableTemplateHelper : public gcDesiredObjectHelper {};

class gcDesiredTableTemplate
    : public gcDesiredObjectT<gcDesiredTableTemplate, gcDesiredTableTemplateHelper, gcTableTemplate> {
    // Type id 235, parent gcDesiredObject, created by New.
    C_TYPE(gcDesiredTableTemplate)

public:
    // The initiator primary, no handle.
    explicit gcDesiredTableTemplate(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryInitiator)
    {
    }
    // Reads the reference from the owner's block: its own block, or, from
    // an owner's block older than nOwnVersion, a bare handle record, which
    // names the stored table by the fixed handle primary.
    bool Read(cReadBlock& owner, unsigned int nOwnVersion);
    using gcDesiredObjectT::Read;
};
