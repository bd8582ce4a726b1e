#pragma once
// A partial controller: a layer that runs beside the entity's current
// primary controller and owns one part of its behaviour, with a state
// machine of its own. Only the record the entity holds, resets and
// searches is here; the class's registration, update and activation come
// with the partial controllers.
#include "core/cBase.h"
#include "net/gcReplicationGroup.h"
#include "script/gcStateInfo.h"

#include <cstdint>

class gcPartialEntityControllerTemplate;

class gcPartialEntityController : public cBase {
public:
    // Bits of m_nPartialFlags.
    static constexpr uint16_t PARTIAL_INACTIVE = 0x1;
    static constexpr uint16_t PARTIAL_NOT_ACTIVATED = 0x2;

    explicit gcPartialEntityController(cBase* pOwner) : cBase(pOwner) {}

    gcPartialEntityControllerTemplate const* m_pPartialTemplate = nullptr;
    gcStateInfo m_stateInfo;
    uint16_t m_nPartialFlags = PARTIAL_INACTIVE | PARTIAL_NOT_ACTIVATED;
    gcReplicationGroup m_replicationGroup = {};
};
